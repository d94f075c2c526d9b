#pragma once
// The texts of the event codes that panel sterilizers and washers log, as written into the events
// sections. Texts come from the text table in the current language; a code without an entry gives
// "???" in every language.

#include <QString>
#include <cstdint>

// A panel sterilizer's event (the event word \ 100). Codes 200 to 299 are changes of phase:
// Text 479.5 & " --> " & the phase (201 to 207) or "???".
QString Sterilizer_Event_Text(int32_t code);

// A washer's event; some codes add a fixed suffix such as " (2)" to their text.
QString Washer_Event_Text(int32_t code);
