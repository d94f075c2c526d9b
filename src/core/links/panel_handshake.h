#pragma once
// The work-order handshake of a panel sterilizer or a washer, served by its poll after a good
// live-block read while Panel_Link_Busy is set: the accepted and refused notices, the notices of
// events raised without a work-order code, and the hand-over of a finished cycle (the panel's word
// or the operator's download request) to the download, each event acknowledged by writing 0 to
// its word, a finished one also to word 32 of area 2.

#include <cstdint>

#include "core/links/panel_live.h"

// Serves `events` and the machine's download requests, in the order accepted, finished OK,
// finished failed, refused. A code beginning with "ZZ" (sterilizers) or "MM" (washers) is a cycle
// without a work order: its accepted and refused events are reset without a notice, and its file
// holds only the last cycle (the store replaces it whole). A cycle stored already (its reset was
// lost) is only reset again; an empty store is reset and prints nothing.
void Serve_Hakko_Sterilizer_Handshake(int16_t machine, const Panel_Handshake_Events& events);
void Serve_Hakko_Washer_Handshake(int16_t machine, const Panel_Handshake_Events& events);
