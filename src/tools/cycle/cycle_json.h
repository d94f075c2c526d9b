#pragma once
// A cycle file as the viewers read it, as JSON: how anyone checks an archived cycle from outside.

#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/viewers/cycle_files.h"

// Reads `path` with the viewers' readers (a ".LAV" file as a washer cycle, any other as a
// sterilizer cycle) and describes the cycle: the kind, the outcome, the header values,
// Sample_Count, the first and last stored sample of each channel, for sterilizers the plateau and
// the report record, the number of event lines and the consumption rows.
QJsonObject Cycle_Json(const QString& path, Cycle_Choice which);

// Why the JSON of `path` shows no cycle, in the current language: one line naming the file, and
// whether the file held a cycle's header (its JSON is then worth reading). Nothing for a cycle read.
struct Cycle_Read_Failure {
    QString Line;
    bool Header_Read = false;
};
std::optional<Cycle_Read_Failure> Cycle_Failure(const QString& path, const QJsonObject& json);
