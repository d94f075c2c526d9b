#pragma once
// The work-order handshake of a PCD sterilizer, served by its poll after a good register read:
// the accepted and refused notices, and the hand-over of a finished cycle (the controller's flag
// or the operator's download request) to the download, each event acknowledged by resetting its
// flag on the controller.

#include <QtGlobal>
#include <cstdint>

#include "core/links/pcd_poll.h"

// How long a finished flag raised over a record with no proof of what it offers waits before the
// record is read whole and decided.
inline constexpr qint64 kPCD_Stale_Bound_Ms = 600'000;

// Serves the events of `flags` and the machine's download requests, in the order accepted,
// finished OK, finished failed, refused. `evidence` tells what the poll's reads showed of the
// finished flags: a cycle waiting for its machine is forgotten only when they were known clear.
//
// A finished cycle goes into the file of the work-order code its record holds (values 5 to 7),
// whatever the live code shows. A record that holds no code (and some values) is a cycle run
// without a work order: one notice names the machine and the live code, the cycle is not
// archived, its flag is reset and the serving ends (the later events wait for the next turn); the
// record's header, count and last block, read twice alike, tell it, with no whole read.
//
// Each finished flag's last handled record (its header, how its cycle ended, how far its reset
// got, its count, a digest and marks of its values where it was read whole, whether its flag was
// read clear since its reset) is kept across restarts, one record per flag: handling one flag's
// cycle never erases the other's. The record and "reset begun" go to disk in one write before the
// reset; a record about to be stored is named there before its store begins. A record either flag's
// memory names is named for both. A flag raised again over its own record is a repeat, only
// acknowledged again, while every poll since the reset was begun read it raised on a line in step,
// none far apart and no restart between; a read that told nothing keeps that proof after a reset
// without an answer, or between two raised reads after the reset. A stop before any byte of the
// reset left (it stays "handled") is a repeat after the restart too. Otherwise a flag raised over
// a named record is stale: not acknowledged, its header read again at most once a minute. It ends
// when the record changes (the next cycle, downloaded), when the operator asks for the download,
// or ten minutes after the first raised read over it: the record is then read whole and compared
// with what was recorded of it; one kept without a digest is downloaded, and the archive tells
// whether it is stored already. A different record is a new cycle, downloaded. The same record:
// a flag never read clear since its own reset still offers its own cycle, whatever record stands,
// and is reset again (logged); any other flag is left raised with one notice naming the flag and
// the record. A flag raised over a record the archive holds but neither memory names waits the
// same way, and is acknowledged after the ten minutes unless this run read it clear since its last
// reset (then told). With nothing recorded for either flag, a record without a code waits as long
// once before it is given up. A record whose dates do not show one cycle waits as
// pcd_rewrite_wait.h tells. Five polls in a row whose finished flag was not confirmed, or whose
// download ended out of step, bring one notice naming the machine. An accepted work order is shown
// once: F901 raised again for it is only reset again.
void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags, PCD_Flag_Evidence evidence);

// The poll of `machine` could not read its flags, or its registers, on a line in step: a flag
// raised again later cannot be proved the same offer.
void PCD_Flags_Not_Read(int16_t machine);

// Whether the handshake still wants to know that the finished flags of `machine` are clear: a
// cycle may wait for it, or its last stored record has not yet been seen acknowledged.
bool PCD_Wants_Clear_Flags(int16_t machine);

// The clock of the stale-record retries, in milliseconds; a test moves it by hand. Null: the
// steady clock.
void Set_PCD_Handshake_Clock(qint64 (*now_ms)());

// Nothing known of any machine's flags or records, as at program start.
void Reset_PCD_Handshakes();
