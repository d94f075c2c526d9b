#pragma once
// The printed report of a statistics window: title, the criteria box as the window shows them, the
// number of work orders found and, when there are any, the statistics grids as ruled tables.

#include <QList>
#include <QString>

#include "core/stats/statistics_grids.h"
#include "gui/printing/page_layout.h"

// What the report prints, read from the window at printing time.
struct Statistics_Report {
    Statistics_Family Family = Statistics_Family::Sterilizers;
    QString Machine;
    QString Cycle;
    QString Result;
    QString Operator;
    QString Start_Date;  // the date boxes' texts, printed as they stand
    QString End_Date;
    QString Temperature;   // washers
    QString Results_Count; // printed verbatim; grids follow only when its value is above 0
    QList<Statistics_Grid> Grids;
};

// A grid as the page layout prints it: its control's name, the column widths, right alignment where
// the header stands right, and its total rows marked by their kind.
Print_Grid_Source Grid_Print_Source(const Statistics_Grid& grid);

// Prints on the text printer. No printer: Text 230. A failure on the way: Text 232 with its
// description, and the document abandoned. 0 printed, 1 not.
int Print_Statistics_Report(const Statistics_Report& report);
