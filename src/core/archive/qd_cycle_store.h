#pragma once
// Writing the files of a network-attached sterilizer's cycle whole, where a file of the same name may
// already stand. A machine's cycle counter wraps, or is reset, so a later cycle can come under the
// number, and so the file names, of an earlier one: the earlier file is then kept beside the new one
// (Kept_Aside_Path), never replaced by it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/archive/archive_writer.h"

// Writes `bytes` whole at `path` (Replace_File_Whole: a link, a folder, a FIFO or a device at the
// name is refused, naming it). A regular file already there is left as it is when `same` says it
// holds the same thing (nothing is written, and true), and otherwise first moved to the first free
// Kept_Aside_Path beside it. A failed write leaves the earlier file at `path` as it was. false with
// `error` set. `was_same`, when given, tells whether the file there held the same thing.
bool Replace_Keeping_Other(const QString& path, const QByteArray& bytes,
                           const std::function<bool(const QByteArray& earlier)>& same, QString& error,
                           bool* was_same = nullptr);

// Writes a network-attached sterilizer's cycle file (its blocks, in one write) at `path`, in the
// archive or in UNSAVED, with Replace_Keeping_Other: a file of the same cycle (Same_QD_Cycle, the
// new lines taken as a reader gets them back once stored) is kept as it is, one of any other cycle
// kept beside it. `was_same` as above: the cycle was stored already.
bool Store_QD_Cycle_File(const QString& path, const QList<Archive_Block>& blocks, QString& error,
                         bool* was_same = nullptr);

// The file that holds the cycle of `blocks` already (Same_QD_Cycle), under its base name or any name
// an earlier file was kept aside under ("~<n>"), in the archive or in UNSAVED; nothing when none
// does. A file that cannot be read holds nothing known.
std::optional<QString> Find_Held_QD_Cycle(const QString& base_name, const QList<Archive_Block>& blocks);
// The same from a report alone (`blocks` hold its header): a file of the same serial, start and end.
std::optional<QString> Find_Held_QD_Report(const QString& base_name, const QList<Archive_Block>& blocks);
