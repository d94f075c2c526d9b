/*
 * Lays out the program's own printouts on a Print_Surface in millimetres: a centred title header,
 * a ruled footer with the page number, and page breaks that print the footer, start a page, print
 * the header and put the caller's font back. Print_Grid builds on these. It derives column edges
 * from the screen widths, prints a title and a grey-boxed header row taken from row 0, then each
 * data row with vertical rules, thin rules under total rows, and a page-break check between rows.
 * A failed surface ends the table and gives 1.
 */
#include "gui/printing/page_layout.h"

#include <cmath>
#include <cstdint>

#include "core/common/texts.h"

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kCourier = QStringLiteral("Courier New");
const QColor kHeader_Grey(0xE0, 0xE0, 0xE0);
// How far above each row's new line position the vertical column rules start, in millimetres.
constexpr double kRow_Rule_Height = 4.2;

// Whole millimetres, halves to the even neighbour.
double Whole_Mm(double value) { return std::nearbyint(value); }

// The x of a cell's text: against the right edge for right-aligned columns, else after the left.
double Cell_X(Print_Surface& page, const std::vector<double>& edges, int column, bool right, const QString& text) {
    // A right-aligned text ends 1 mm inside the column's right edge, and any other starts 1 mm
    // after its left edge; column must be below edges.size() - 1.
    return right ? edges[column + 1] - page.Text_Width(text) - 1 : edges[column] + 1;
}

// Explicit Total_Rows flags win, and rows past their end are not totals. Without flags, the second
// column is compared case-insensitively to Text 394.5, and an empty Text 394.5 never matches.
bool Is_Total_Row(const Print_Grid_Source& grid, int row) {
    if (!grid.Total_Rows.empty())
        return row >= 0 && row < static_cast<int>(grid.Total_Rows.size()) && grid.Total_Rows[row];
    const QString total = Get_Text(394.5);
    return !total.isEmpty() && grid.Text(row, 1).toUpper() == total.toUpper();
}

// Draws a width-1 rule at the current y and restores the caller's line width.
void Thin_Rule(Print_Surface& page, double left, double right) {
    const int width = page.Draw_Width;
    page.Draw_Width = 1;
    page.Line(left, page.CurrentY, right, page.CurrentY);
    page.Draw_Width = width;
}

}  // namespace

QString Print_Grid_Source::Text(int row, int column) const {
    if (row < 0 || row >= Row_Count()) return QString();
    const QStringList& cells = Rows[row];
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

bool Print_Grid_Source::Right_Aligned(int column) const {
    return column >= 0 && column < static_cast<int>(Column_Alignments.size()) &&
           Column_Alignments[column] == kAlign_Right;
}

double Center_Text_X(const Print_Surface& page, double x1, double x2, const QString& text) {
    return x1 + ((x2 - x1) - page.Text_Width(text)) / 2;
}

void Print_Page_Header(Print_Surface& page) {
    page.Set_Font_Name(kArial);
    page.Set_Font_Size(10);
    page.Set_Font_Bold(true);
    page.Set_Font_Italic(true);
    page.Set_Font_Underline(true);
    const QString title = Get_Text(4);
    page.CurrentX = Center_Text_X(page, 10, page.Paper_Width - 10, title);
    page.CurrentY = 15;
    page.Print(title);
    // Printing an empty line at 18 points moves the position down by one line of that size under
    // the title.
    page.Set_Font_Size(18);
    page.Print(QString());
    page.Set_Font_Italic(false);
    page.Set_Font_Bold(false);
    page.Set_Font_Underline(false);
}

void Print_Page_Footer(Print_Surface& page, int left, int right) {
    // The rule's y is rounded to whole millimetres, and the page number goes 5 mm below it.
    const double y = Whole_Mm(page.Bottom() - 15);
    const int width = page.Draw_Width;
    page.Draw_Width = 2;
    page.Line(left, y, page.Paper_Width - right, y);
    page.Draw_Width = width;
    page.Set_Font_Name(kCourier);
    page.Set_Font_Size(10);
    page.Set_Font_Bold(false);
    // Page() is still the page being finished, because New_Page has not been called yet.
    const QString text = QStringLiteral("Pag. %1").arg(page.Page());
    page.CurrentX = Center_Text_X(page, 10, page.Paper_Width - 10, text);
    page.CurrentY = y + 5;
    page.Print(text);
}

bool Check_Page_Break(Print_Surface& page, int reserve, int left, int right) {
    // The test is made in float precision; with Bottom 280 and reserve 15 a break happens once
    // CurrentY passes 255.
    if (!(static_cast<float>(page.CurrentY) > static_cast<float>(page.Bottom() - reserve - 10))) return false;
    // The caller's font name, size and bold are saved because the footer and header change them;
    // italic and underline are not saved, and the header leaves both off.
    const QString name = page.Font_Name();
    const double size = std::nearbyint(page.Font_Size());
    const bool bold = page.Font_Bold();
    Print_Page_Footer(page, left, right);
    // A refused page returns false with the footer already printed; the surface is failed then.
    if (!page.New_Page()) return false;
    Print_Page_Header(page);
    page.Set_Font_Name(name);
    page.Set_Font_Size(size);
    page.Set_Font_Bold(bold);
    return true;
}

// Example: widths {1000, 3000}, paper 210, left 10 and right 10 give a room of 190 and shares of
// 47.5 and 142.5; the edges are 10, 58 (57.5 rounds to even) and 200 (200.5 rounds to even). Each
// edge rounds from the edge before it, so the last one can drift from paper_width - right.
std::vector<double> Grid_Column_Edges(double paper_width, const std::vector<int>& widths, int left, int right) {
    // Summed wide and tested for 0: neither wide grids nor empty ones may stop a printout.
    int64_t total = 0;
    for (int width : widths) total += std::max(width, 0);
    const double room = paper_width - left - right;
    std::vector<double> edges{static_cast<double>(left)};
    for (int width : widths) {
        const double share = total > 0 ? room * std::max(width, 0) / static_cast<double>(total)
                                       : room / static_cast<double>(widths.size());
        edges.push_back(Whole_Mm(edges.back() + share));
    }
    return edges;
}

int Print_Grid(Print_Surface& page, const Print_Grid_Source& grid, const QString& title, int left, int right) {
    const int columns = grid.Columns();
    const std::vector<double> edges = Grid_Column_Edges(page.Paper_Width, grid.Column_Widths, left, right);
    const double table_right = edges.back();
    // The grid named Cicli_Grid gets a two-line header, with "(min)" moved to the second line.
    const bool cycles_grid = grid.Name == QLatin1String("Cicli_Grid");

    // A table that would start within 40 mm of the bottom starts on a new page; this footer uses
    // fixed 10 mm margins, not left and right.
    if (page.CurrentY > page.Bottom() - 40) {
        Print_Page_Footer(page, 10, 10);
        if (!page.New_Page()) return 1;
        Print_Page_Header(page);
    }

    page.CurrentX = left;
    page.Set_Font_Name(kArial);
    page.Set_Font_Size(14);
    page.Set_Font_Bold(true);
    page.Print(title);
    const double y0 = page.CurrentY + 3;
    page.Line(left, y0, table_right, y0);

    page.Set_Font_Size(10);
    page.Set_Font_Bold(true);
    const double line = page.Text_Height(QStringLiteral("I"));
    // Header boxes are one 10-point bold line high plus 2 mm, or two lines for the cycles grid.
    const double box_height = (cycles_grid ? 2 * line : line) + 2;
    page.Fill_Color = kHeader_Grey;
    page.Fill = Fill_Style::Solid;
    for (int k = 0; k < columns; ++k) page.Box(edges[k], y0, edges[k + 1], y0 + box_height);
    page.Fill = Fill_Style::Transparent;

    page.CurrentY = y0 + 1;
    for (int i = 0; i < columns; ++i) {
        QString text = grid.Text(0, i);
        // A header containing "(min)" loses its last six characters, so "Time (min)" becomes
        // "Time"; this counts on the tag and its space being at the end.
        if (text.contains(QLatin1String("(min)"))) text.chop(std::min<qsizetype>(6, text.size()));
        page.CurrentX = Cell_X(page, edges, i, grid.Right_Aligned(i), text);
        page.Print(text, false);
    }
    page.Print(QString());
    if (cycles_grid) {
        const QString minutes = QStringLiteral("(min)");
        // "(min)" is printed right-aligned against edges 4 to 6, that is at the right of columns 3
        // to 5, as far as the grid has those columns.
        for (int edge = 4; edge <= 6 && edge <= columns; ++edge) {
            page.CurrentX = edges[edge] - page.Text_Width(minutes) - 1;
            page.Print(minutes, false);
        }
        page.Print(QString());
    }
    page.CurrentY += 1;
    page.Set_Font_Bold(false);

    const int rows = grid.Row_Count();
    // Row 0 is the header, so data rows start at 1.
    for (int row = 1; row < rows; ++row) {
        for (int i = 0; i < columns; ++i) {
            const QString text = grid.Text(row, i);
            page.CurrentX = Cell_X(page, edges, i, grid.Right_Aligned(i), text);
            page.Print(text, false);
        }
        page.Print(QString());
        const double y = page.CurrentY;
        // One vertical rule at every column edge, from kRow_Rule_Height above the new position
        // down to it.
        for (double edge : edges) page.Line(edge, y - kRow_Rule_Height, edge, y);
        const bool total = Is_Total_Row(grid, row);
        if (total) Thin_Rule(page, left, table_right);
        // No break check after the last row. When a break follows a total row, its thin rule is
        // drawn again on the new page, under the header.
        if (row < rows - 1 && Check_Page_Break(page, 15, 10, 10) && total) Thin_Rule(page, left, table_right);
        if (page.Failed()) return 1;
    }
    // Closing rule under the last row; 1 when any earlier step failed the surface.
    page.Line(left, page.CurrentY, table_right, page.CurrentY);
    return page.Failed() ? 1 : 0;
}
