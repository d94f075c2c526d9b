#pragma once
// The statistics grids as texts: header row, entry rows and one total row after each group of
// entries with the same Key1. Every row carries its kind, so total rows are found by kind and never
// by their text (a machine may well be named "TOTAL").

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/stats/statistics_tables.h"

enum class Statistics_Family { Sterilizers, Washers };

enum class Statistics_Grid_Kind { Cycles, Alarms, Results, Consumptions };  // Cicli, Allarmi, Risultati, Consumi

enum class Grid_Row_Kind { Empty, Entry, Total };

struct Grid_Row {
    Grid_Row_Kind Kind = Grid_Row_Kind::Empty;
    QStringList Cells;  // from column 0; cells beyond them are empty
};

struct Grid_Column {
    QString Header;
    int Width = 0;  // twips
    bool Header_Right = false;
};

struct Statistics_Grid {
    Statistics_Grid_Kind Kind = Statistics_Grid_Kind::Cycles;
    QList<Grid_Column> Columns;  // row 0
    QList<Grid_Row> Rows;        // data rows, from row 1

    QString Cell(qsizetype row, qsizetype column) const;
};

// The background of total rows: C0FFFF as a BGR value (pale yellow).
inline constexpr uint32_t kTotal_Row_Colour = 0xC0FFFF;

// A grid in its empty form: the header row in the current language and one empty row.
Statistics_Grid Init_Statistics_Grid(Statistics_Grid_Kind kind, Statistics_Family family);

// The grids of a family, in the order Cicli, Allarmi, Risultati and (washers) Consumi.
QList<Statistics_Grid_Kind> Statistics_Grid_Kinds(Statistics_Family family);

// Text 394.5 in upper case, in the current language.
QString Total_Word();

// Appends the rows of a sorted table; `work_orders` is W, the divisor of "%" and average cells.
void Fill_Statistics_Grid(const Statistics_Table& table, Statistics_Grid& grid, int32_t work_orders);

// Puts the groups in descending order of the number their total row shows in `column` (read with
// the program's decimal separator); equal numbers keep their order.
void Sort_Grid_Groups(Statistics_Grid& grid, int column);

// The column whose number orders a grid's groups, or -1 when its groups keep the table's order.
int Group_Order_Column(Statistics_Grid_Kind kind);

// " l" after the total and average of every water row, " ml" after those of every product row.
void Add_Unit_Suffixes(Statistics_Grid& grid);
