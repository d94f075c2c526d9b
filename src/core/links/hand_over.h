#pragma once
// What the work-order handshakes of the polls share: the notices of an accepted or refused work
// order and of an event without a work-order code, the retry question around a download, and the
// rule that a downloaded cycle is acknowledged to its machine only once it is stored somewhere.

#include <QString>
#include <cstdint>
#include <functional>

#include "core/archive/archive_paths.h"
#include "core/links/polling_window.h"

// Text `title` ("WORK ORDER ACCEPTED" or "REFUSED"), then the work-order code and the machine's
// name, each on a line of its own, with the information icon.
void Show_Work_Order_Notice(double title, const QString& code, const QString& machine_name);

// "Errors on status switching of the work order" and an empty work-order code, with the critical
// icon: a panel raised an event while it reported no work order.
void Show_Empty_Code_Notice();

// Calls `download` (0 done, else failed) until it succeeds or the operator, asked Text 245 & " " &
// Text 244 after each failure, answers No. True when it succeeded.
bool Download_With_Retry(const std::function<int()>& download);

// How a finished cycle's hand-over ended, and so what the poll tells its machine.
enum class Hand_Over_End {
    Archived,      // in the archive: acknowledge it, print it as the settings ask
    Given_Up,      // kept in UNSAVED, or never delivered by the machine: acknowledge it, print nothing
    Kept_Offered,  // neither the archive nor UNSAVED took it: leave the handshake as it is
};

// The machine whose cycle is handed over: its table, 1-based index and name (for the trace log).
struct Handing_Machine {
    Machine_Family Family;
    int16_t Index;
    QString Name;
};

// Download_With_Retry for a finished cycle. When the operator gives up, a download the archive
// refused meanwhile is saved in UNSAVED and the operator told where, all before the caller
// acknowledges the cycle. When UNSAVED refuses it too, the machine keeps offering the cycle; its
// later hand-overs ask nothing and download nothing until UNSAVED or the archive takes a test
// write of the cycle's size, and then take the normal road again. The trace log records each step.
// `before_download` runs right before the first download (the deletion of a "ZZ" or "MM" file).
Hand_Over_End Hand_Over_Finished_Cycle(const Handing_Machine& machine, const std::function<int()>& download,
                                       const std::function<void()>& before_download = {});

// No machine has a cycle waiting for writes, as at program start.
void Reset_Hand_Overs();
