#pragma once
// What the work-order handshakes of the polls share: the notices of an accepted or refused work
// order and of an event without a work-order code, and the retry question around a download.

#include <QString>
#include <functional>

#include "core/archive/archive_paths.h"

// Text `title` ("WORK ORDER ACCEPTED" or "REFUSED"), then the work-order code and the machine's
// name, each on a line of its own, with the information icon.
void Show_Work_Order_Notice(double title, const QString& code, const QString& machine_name);

// "Errors on status switching of the work order" and an empty work-order code, with the critical
// icon: a panel raised an event while it reported no work order.
void Show_Empty_Code_Notice();

// Calls `download` (0 done, else failed) until it succeeds or the operator, asked Text 245 & " " &
// Text 244 after each failure, answers No. True when it succeeded.
bool Download_With_Retry(const std::function<int()>& download);

// Download_With_Retry for a cycle of a PCD or panel sterilizer or a washer. When the operator gives
// up, a download the archive refused meanwhile is saved in UNSAVED and the operator told where,
// all before the caller resets the machine's handshake. True when the cycle went into the archive.
bool Download_Finished_Cycle(const std::function<int()>& download);

// Whether the automatic printing after a hand-over has a file to open: after a download, always;
// after one given up, only when the work order's file exists, so that nobody is told of a file
// that was never written.
bool Has_File_To_Print(bool downloaded, Archive_Kind kind, const QString& code);
