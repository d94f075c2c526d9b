#pragma once
// The text a statistics run prints for checking it from outside: one tab-separated line per row,
// its first field the row's kind: "J" a job row, then per grid "G" and its name, "H" the header
// row, "E" an entry row, "T" a total row, "-" the empty row of an empty grid.

#include <QString>
#include <QStringList>

#include "core/stats/statistics_run.h"

QStringList Statistics_Report_Lines(Statistics_Family family, const Statistics_Results& results);

// "Cicli_Grid", "Allarmi_Grid", "Risultati_Grid", "Consumi_Grid".
QString Grid_Name(Statistics_Grid_Kind kind);
