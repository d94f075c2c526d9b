#pragma once
// The work-order handshake of a panel sterilizer or a washer, served by its poll after a good
// live-block read while Panel_Link_Busy is set: the accepted and refused notices, the notices of
// events raised without a work-order code, and the hand-over of a finished cycle (the panel's word
// or the operator's download request) to the download, each event acknowledged by writing 0 to
// its word, a finished one also to word 32 of area 2.

#include <cstdint>

#include "core/links/panel_live.h"
#include "core/links/polling_window.h"

// Serves `events` and the machine's download requests, in the order accepted, finished OK,
// finished failed, refused. A code beginning with "ZZ" (sterilizers) or "MM" (washers) is a cycle
// without a work order: its accepted and refused events are reset without a notice, and its file
// holds only the last cycle (the store replaces it whole). A cycle stored already (its reset was
// lost) is only reset again; an empty store is reset and prints nothing.
//
// A panel whose writes fail raises the same events at every poll. An accepted or refused notice, and
// the notice of an event without a work-order code (told with Tell_Operator, after the poll), come
// once per word and code while the word stays raised; a word read clear ends that. A finished word
// read raised at every poll since the reset of the cycle it offered was begun, with no failed read
// and none more than two minutes apart (Repeat_Window, on the hand-over's clock), is that cycle
// again: only its reset is tried again, without a download. Otherwise (a gap, a restart) the cycle
// is downloaded and compared with the archive as any other.
void Serve_Hakko_Sterilizer_Handshake(int16_t machine, const Panel_Handshake_Events& events);
void Serve_Hakko_Washer_Handshake(int16_t machine, const Panel_Handshake_Events& events);

// The poll of a panel with the handshake on could not read its live block: its words are not served,
// and no repeat window of the machine stays open.
void Note_Panel_Handshake_Unread(Machine_Family family, int16_t machine);

// Nothing told and no window open, as at program start.
void Reset_Panel_Handshakes();
