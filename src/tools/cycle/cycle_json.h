#pragma once
// A cycle file as the viewers read it, as JSON: how anyone checks an archived cycle from outside.

#include <QJsonObject>
#include <QString>

#include "core/viewers/cycle_files.h"

// Reads `path` with the viewers' readers (a ".LAV" file as a washer cycle, any other as a
// sterilizer cycle) and describes the cycle: the kind, the outcome, the header values,
// Sample_Count, the first and last stored sample of each channel, for sterilizers the plateau and
// the report record, the number of event lines and the consumption rows.
QJsonObject Cycle_Json(const QString& path, Cycle_Choice which);
