#pragma once
// The caption grid above the washer consumption grid: three header rows over the step column, the
// temperature and time columns, and the programmed and measured products and waters, in which
// equal neighbouring captions show as one cell.

#include <QString>
#include <QStringList>
#include <vector>

// A block of cells shown as one, from its top-left cell.
struct Grid_Span {
    int Row = 0;
    int Column = 0;
    int Rows = 1;
    int Columns = 1;
    bool operator==(const Grid_Span&) const = default;
};

// The blocks of equal neighbouring cells of a table of rows: runs of equal texts along a row, then
// runs of identical such runs (same columns, same text) down the rows. Blocks of one cell are left
// out.
std::vector<Grid_Span> Equal_Neighbour_Spans(const std::vector<QStringList>& rows);

// The captions of the three header rows (21 columns: the step, 19 values and one blank column over
// the grid's scroll bar) in the current language.
std::vector<QStringList> Consumption_Header_Rows();
