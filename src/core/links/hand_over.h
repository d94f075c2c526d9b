#pragma once
// What the work-order handshakes of the polls share: the notices of an accepted or refused work
// order and of an event without a work-order code, the retry question around a download, and the
// rule that a downloaded cycle is acknowledged to its machine only once it is stored somewhere.

#include <QString>
#include <cstdint>
#include <functional>

#include "core/archive/archive_paths.h"
#include "core/common/cycle_question.h"
#include "core/links/polling_window.h"

// Text `title` ("WORK ORDER ACCEPTED" or "REFUSED"), then the work-order code and the machine's
// name, each on a line of its own, with the information icon.
void Show_Work_Order_Notice(double title, const QString& code, const QString& machine_name);

// "Errors on status switching of the work order" and an empty work-order code, with the critical
// icon: a panel raised an event while it reported no work order.
void Show_Empty_Code_Notice();

// The same notice, then Text 402 & ": " & the machine's name, for Tell_Operator: logged now, shown
// after the poll that reset the event.
void Tell_Empty_Code_Event(const QString& machine_name);

// How a finished cycle's hand-over ended, and so what the poll tells its machine.
enum class Hand_Over_End {
    Archived,           // in the archive: acknowledge it, print it as the settings ask
    Given_Up,           // acknowledge it, print nothing: kept in UNSAVED, stored already (its
                        // acknowledgement was lost), or nothing in the machine's store
    Kept_Offered,       // not stored: leave the handshake as it is, so that the machine offers it again
    Given_Up_For_Good,  // the operator gave it up with nothing stored: acknowledge it as for Given_Up,
                        // then call Record_Given_Up
};

// The machine whose cycle is handed over: its table, 1-based index and name (for the trace log),
// what tells the cycle it offers from the next one (the work-order code and the event or record
// that offers it), whether every read of the poll that hands it over succeeded, and whether the
// operator's own download request, rather than the machine, asks for the cycle.
struct Handing_Machine {
    Machine_Family Family;
    int16_t Index;
    QString Name;
    QString Offered = {};
    bool Reads_Succeeded = true;
    bool Operator_Request = false;
    // What the questions about the cycle name beside the machine: Work_Order_Line of its code, or
    // Cycle_Number_Line of a network-attached sterilizer's cycle.
    QString Cycle_Line = {};
    // Whether a cycle found stored already is acknowledged; else the caller waits and says why.
    bool Acknowledges_Stored_Already = true;
};

// What tells a cycle offered under `code` by the event `event` (a flag or word number) from the next.
QString Offered_Cycle(const QString& code, int event);

// Hands a finished cycle to `download` (a Download_Result) and tells how it ended. The cycle is
// acknowledged only once it is stored somewhere, and printed only when it went into the archive now.
// - Stored in the archive: Archived. Already stored, or the store empty: Given_Up (an empty store
//   is written to QUENVAR.LOG whatever Debug says); an operator's own request that meets a cycle
//   stored already is told so in one notice.
// - Given up by the operator in the download's own question: Given_Up_For_Good, put on record by
//   Record_Given_Up alone.
// - Out of step: Kept_Offered, nothing asked: the next poll starts again.
// Every question asked meanwhile names the machine and Cycle_Line (Ask_About_Cycle).
// - Failed, or a link fault: Text 245 & " " & Text 244 is asked, and Yes downloads again. After No,
//   a download the archive refused meanwhile is saved in UNSAVED and the operator told where, with
//   Tell_Operator and not announced as lost before (Given_Up); when UNSAVED refuses it too,
//   Kept_Offered. A cycle the machine cannot deliver is given up (Given_Up_For_Good).
// - A link fault answered No: the operator is told that the machine keeps the cycle and asked
//   Text 647 & CR LF & Text 647.5, whether to wait for the link. No gives the cycle up for good
//   (Given_Up_For_Good); Yes keeps it offered.
// The operator is asked about a cycle once. While its machine goes on offering a cycle left on it
// (after link faults, or refused by both folders), its later hand-overs are silent tries of the
// real store, at most once a minute and only after a poll whose reads all succeeded: a download
// with every question answered No and nothing shown, the archive's refusal saved in UNSAVED. A
// given-up cycle offered again because its acknowledgement failed is only acknowledged again
// (Given_Up_For_Good). A different cycle offered by the machine drops what was waiting. The trace
// log records each step.
Hand_Over_End Hand_Over_Finished_Cycle(const Handing_Machine& machine, const std::function<int()>& download);

// Puts a cycle given up for good (Given_Up_For_Good) on record in QUENVAR.LOG whatever the Debug
// setting says, once its machine has been told: acknowledged, or, when `reset_done` is false, left
// on the machine, which goes on offering it. Called after the acknowledgement. `unwritten`: dealt
// with without telling the machine (its register left as it is on purpose), which the line says.
void Record_Given_Up(const Handing_Machine& machine, bool reset_done, bool unwritten = false);

// The machine's poll read its handshake and found no finished cycle offered: nothing waits for it.
void Forget_Offered_Cycle(Machine_Family family, int16_t index);

// The clock of the silent retries and of the repeat windows of the panel handshakes, in
// milliseconds; a test moves it by hand. Null: the steady clock.
void Set_Hand_Over_Clock(qint64 (*now_ms)());
qint64 Hand_Over_Clock_Ms();

// No machine has a cycle waiting, as at program start.
void Reset_Hand_Overs();
