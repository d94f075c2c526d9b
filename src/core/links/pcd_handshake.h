#pragma once
// The work-order handshake of a PCD sterilizer, served by its poll after a good register read:
// the accepted and refused notices, and the hand-over of a finished cycle (the controller's flag
// or the operator's download request) to the download, each event acknowledged by resetting its
// flag on the controller.

#include <QtGlobal>
#include <cstdint>

#include "core/links/pcd_poll.h"

// Serves the events of `flags` and the machine's download requests, in the order accepted,
// finished OK, finished failed, refused. `evidence` tells what the poll's reads showed of the
// finished flags: a cycle waiting for its machine is forgotten only when they were known clear.
//
// A finished cycle goes into the file of the work-order code its record holds (values 5 to 7),
// or of the live code when the record holds none; when neither holds one, the empty-code notice
// is shown, the requests and the flag are cleared and the serving ends (the later events wait for
// the next turn). A record the machine offers again is a repeat, only acknowledged, until its flag
// has been seen clear; seen clear and raised again over the same record, it is a stale record the
// controller has not yet replaced: not acknowledged, and downloaded again at most once a minute.
// Five polls in a row whose finished flag was not confirmed, or whose download ended out of step
// or stale, bring one notice naming the machine.
void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags, PCD_Flag_Evidence evidence);

// Whether the handshake still wants to know that the finished flags of `machine` are clear: a
// cycle may wait for it, or its last stored record has not yet been seen acknowledged.
bool PCD_Wants_Clear_Flags(int16_t machine);

// The clock of the stale-record retries, in milliseconds; a test moves it by hand. Null: the
// steady clock.
void Set_PCD_Handshake_Clock(qint64 (*now_ms)());

// Nothing known of any machine's flags or records, as at program start.
void Reset_PCD_Handshakes();
