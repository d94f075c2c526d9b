#pragma once
// The page layout shared by the printouts the program lays out itself: page header and footer,
// page breaks near the bottom, ruled tables and centred texts, all in millimetres on a
// Print_Surface opened by Setup_Printer_Page.

#include <QString>
#include <QStringList>
#include <vector>

#include "gui/printing/print_surface.h"

inline constexpr int kAlign_Right = 7;  // column alignment code of right-aligned columns

// A table to print: its grid's name, per column the width on screen (twips) and the alignment code,
// and the rows of cell texts (row 0 is the header row).
struct Print_Grid_Source {
    QString Name;
    std::vector<int> Column_Widths;
    std::vector<int> Column_Alignments;
    std::vector<QStringList> Rows;
    // Which rows are total rows, as the grid that made them knows; when empty, a row whose second
    // column reads Text 394.5 (any case) counts as one.
    std::vector<bool> Total_Rows;

    int Columns() const { return static_cast<int>(Column_Widths.size()); }
    int Row_Count() const { return static_cast<int>(Rows.size()); }
    // The cell's text, "" outside the table.
    QString Text(int row, int column) const;
    bool Right_Aligned(int column) const;
};

// The x at which `text`, in the surface's current font, is centred between x1 and x2.
double Center_Text_X(const Print_Surface& page, double x1, double x2, const QString& text);

// The program title (Text 4) centred at y = 15 in "Arial" 10 bold, italic and underlined, then an
// empty 18-point line; the font is left "Arial" 18 plain.
void Print_Page_Header(Print_Surface& page);

// A rule `left` mm from the paper's left edge to `right` mm from its right edge, 15 mm above the
// bottom, and «Pag. N» centred under it in "Courier New" 10.
void Print_Page_Footer(Print_Surface& page, int left, int right);

// When the position is lower than `reserve` + 10 mm above the bottom: footer, new page, header, and
// the font's name, size and bold back as they were; true then. A page the printer refuses leaves
// the surface failed (page.Failed()) and gives false.
bool Check_Page_Break(Print_Surface& page, int reserve, int left, int right);

// Column edges in whole millimetres from `left` to about paper_width - right, in proportion to the
// screen widths (negative widths count as 0; all widths 0 share the room equally).
std::vector<double> Grid_Column_Edges(double paper_width, const std::vector<int>& widths, int left, int right);

// The grid as a ruled table under its title at the current position, breaking pages between rows.
// 0 printed; 1 the surface failed (a refused page ends the table there).
int Print_Grid(Print_Surface& page, const Print_Grid_Source& grid, const QString& title, int left, int right);
