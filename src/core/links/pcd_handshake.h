#pragma once
// The work-order handshake of a PCD sterilizer, served by its poll after a good register read:
// the accepted and refused notices, and the hand-over of a finished cycle (the controller's flag
// or the operator's download request) to the download, each event acknowledged by resetting its
// flag on the controller.

#include <cstdint>

#include "core/links/pcd_poll.h"

// Serves the events of `flags` and the machine's download requests, in the order accepted,
// finished OK, finished failed, refused. A finished event met with an empty work-order code clears
// the requests and its flag and ends the serving: the later events wait for the next turn.
void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags);
