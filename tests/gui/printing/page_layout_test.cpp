/*
 * Checks the printed page layout. Measure_Page turns device capabilities into millimetre geometry,
 * and Grid_Column_Edges maps grid column widths to paper positions. Print_Grid, Print_Page_Header,
 * Print_Page_Footer and Check_Page_Break draw onto a Print_Surface bound to a PDF printer. Each
 * drawing test sets the surface up with Setup_Printer_Page, places CurrentY, draws and calls
 * End_Document. It then reads the PDF back as words with a page and millimetre positions, or
 * renders a page and looks for ink. Expected x positions add 0.5 mm, the shift between a drawn
 * point and where it lands on the paper.
 */
#include <QPrinter>
#include <QtTest>
#include <cmath>

#include "core/common/texts.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace page_layout_test {

namespace {

// Default allowed difference for Near and QVERIFY_NEAR; the geometry checks of Measure_Page pass a
// tighter 0.01 mm instead.
constexpr double kTolerance = 0.3;  // millimetres

// Three columns: a header row, then data_rows rows named R001, R002, and so on, with cycles equal
// to row × 7, so row 2 reads R002, 14, OK. Widths 1000:2000:1000 make the right-aligned middle
// column twice as wide as the others; with 0 rows only the header is left.
Print_Grid_Source Results_Grid(int data_rows) {
    Print_Grid_Source grid;
    grid.Name = QStringLiteral("Risultati_Grid");
    grid.Column_Widths = {1000, 2000, 1000};
    grid.Column_Alignments = {0, kAlign_Right, 0};
    grid.Rows.push_back({QStringLiteral("Machine"), QStringLiteral("Cycles"), QStringLiteral("Result")});
    for (int row = 1; row <= data_rows; ++row)
        grid.Rows.push_back({QStringLiteral("R%1").arg(row, 3, 10, QChar(u'0')), QString::number(row * 7),
                             QStringLiteral("OK")});
    return grid;
}

// Inclusive comparison: a difference of exactly the tolerance passes.
bool Near(double actual, double expected, double tolerance = kTolerance) {
    return std::abs(actual - expected) <= tolerance;
}

// Works like QVERIFY2 over Near, but the failure message names the expression and shows both
// values; actual is evaluated more than once, so pass no expression with side effects.
#define QVERIFY_NEAR(actual, expected)                                                                   \
    QVERIFY2(Near((actual), (expected)),                                                                 \
             qPrintable(QStringLiteral("%1 is %2, expected %3").arg(#actual).arg(actual).arg(expected)))

}  // namespace

// Each private slot is one Qt Test case, run in declaration order once the class is registered at
// the end of the file.
class PageLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void a_600_dpi_a4_page_measures_in_millimetres();
    void the_resolution_falls_back_to_the_size_then_the_quality_then_300();
    void column_edges_follow_the_screen_widths_in_whole_millimetres();
    void column_widths_never_overflow_nor_divide_by_zero();
    void a_pdf_printer_measures_as_its_paper_and_margins();
    void a_printed_grid_reads_back_at_its_column_edges();
    void the_page_header_and_footer_read_back_centred();
    void rows_break_to_a_new_page_at_the_bottom_margin();
    void a_total_row_before_a_page_break_has_its_rule_again_at_the_top_of_the_new_page();
    void a_page_break_restores_the_body_font();
    void the_cycles_grid_puts_minutes_on_a_second_header_line();
    void a_grid_without_data_rows_prints_title_and_header();
    void a_total_row_is_followed_by_a_thin_rule();
};

// Dots convert as dots / 600 × 25.4: 4960 wide gives 209.97 mm and 4760 printable gives 201.51 mm.
// The 100-dot offsets are 4.23 mm each, yet the left offset is expected 0.5 mm less and the right
// margin (4960 − 4760 − 100 = 100 dots) 0.5 mm more, while top and bottom stay at 4.23.
void PageLayoutTest::a_600_dpi_a4_page_measures_in_millimetres() {
    Device_Caps caps;
    caps.Logical_Dpi_X = 600;
    caps.Horizontal_Res = 4760;
    caps.Vertical_Res = 6816;
    caps.Physical_Width = 4960;
    caps.Physical_Height = 7016;
    caps.Physical_Offset_X = 100;
    caps.Physical_Offset_Y = 100;
    const Page_Geometry page = Measure_Page(caps);
    QVERIFY_NEAR(page.Paper_Width, 209.97);
    QVERIFY(Near(page.Paper_Width, 209.97, 0.01));
    QVERIFY(Near(page.Printable_Width, 201.51, 0.01));
    QVERIFY(Near(page.Left_Offset, 3.73, 0.01));
    QVERIFY(Near(page.Top_Offset, 4.23, 0.01));
    QVERIFY(Near(page.Right_Margin, 4.73, 0.01));
    QVERIFY(Near(page.Bottom_Margin, 4.23, 0.01));
}

// Each case sets only the fields the fallback reads; QCOMPARE on a double means the size-derived
// 600.59 must come back rounded to a whole 601.
void PageLayoutTest::the_resolution_falls_back_to_the_size_then_the_quality_then_300() {
    const struct {
        int dpi, size_mm, dots, quality;
        double resolution;
    } cases[] = {
        {600, 203, 4800, 300, 600},  // the logical resolution first
        {0, 203, 4800, 300, 601},    // 4800 x 25.4 / 203 = 600.59
        {0, 0, 4800, 1200, 1200},    // no size: the print quality
        {0, 0, 0, -3, 300},          // a quality code, not a resolution
    };
    for (const auto& c : cases) {
        Device_Caps caps;
        caps.Logical_Dpi_X = c.dpi;
        caps.Horizontal_Size_Mm = c.size_mm;
        caps.Horizontal_Res = c.dots;
        caps.Print_Quality = c.quality;
        QCOMPARE(Measure_Page(caps).Resolution, c.resolution);
    }
}

// Edges run from the left margin to the paper width less the right margin. The 190 mm between
// them, split 1:2:1, gives 47.5, 95 and 47.5 mm, and the expected 58 and 153 show each inner edge
// landing on a whole millimetre.
void PageLayoutTest::column_edges_follow_the_screen_widths_in_whole_millimetres() {
    QCOMPARE(Grid_Column_Edges(210, {1000, 2000, 1000}, 10, 10), (std::vector<double>{10, 58, 153, 200}));
    QCOMPARE(Grid_Column_Edges(210, {1900}, 10, 10), (std::vector<double>{10, 200}));
}

// Three equal thirds of 190 mm are 63.33 mm each, and the expected edges 73, 136 and 199 stop
// short of the 200 mm margin.
void PageLayoutTest::column_widths_never_overflow_nor_divide_by_zero() {
    // Widths beyond a 16-bit sum, all widths 0, a negative width, and no column at all.
    QCOMPARE(Grid_Column_Edges(210, {30000, 30000, 30000}, 10, 10), (std::vector<double>{10, 73, 136, 199}));
    // With every width 0 the columns share the 190 mm equally, 95 mm each, instead of dividing by
    // a zero sum.
    QCOMPARE(Grid_Column_Edges(210, {0, 0}, 10, 10), (std::vector<double>{10, 105, 200}));
    // A negative width counts as an empty column, so the second column takes all 190 mm.
    QCOMPARE(Grid_Column_Edges(210, {-500, 1000}, 10, 10), (std::vector<double>{10, 10, 200}));
    // No columns leaves only the left edge.
    QCOMPARE(Grid_Column_Edges(210, {}, 10, 10), (std::vector<double>{10}));

    // Print_Grid must also get through all-zero widths while drawing: the last data row still has
    // to reach page 1 of the PDF.
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("zero.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Grid_Source grid = Results_Grid(2);
    grid.Column_Widths = {0, 0, 0};
    page.CurrentY = 40;
    Print_Grid(page, grid, QStringLiteral("Zero"), 10, 10);
    QCOMPARE(page.End_Document(), 0);
    // Find_Word yields a word with Page 0 when nothing matches, so checking Page == 1 proves the
    // row was printed.
    QVERIFY(Find_Word(Read_Pdf_Words(pdf.path), QStringLiteral("R002")).Page == 1);
}

void PageLayoutTest::a_pdf_printer_measures_as_its_paper_and_margins() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("page.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    QCOMPARE(page.Resolution, 96.0);
    QVERIFY_NEAR(page.Paper_Width, 210);
    QVERIFY_NEAR(page.Paper_Height, 297);
    QVERIFY_NEAR(page.Left_Offset, 6.35 - 0.5);
    QVERIFY_NEAR(page.Top_Offset, 6.35);
    QVERIFY_NEAR(page.Bottom(), 297 - 6.35);
    QCOMPARE(page.Page(), 1);
    // Nothing was drawn, so the document is abandoned rather than ended.
    page.Abort_Document();
}

void PageLayoutTest::a_printed_grid_reads_back_at_its_column_edges() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("grid.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Page_Header(page);
    // The header moves CurrentY, so the grid start is set after it, to a fixed 40 mm.
    page.CurrentY = 40;
    Print_Grid(page, Results_Grid(2), QStringLiteral("Results"), 10, 10);
    Print_Page_Footer(page, 10, 10);
    QCOMPARE(page.End_Document(), 0);

    // Recomputed from the same inputs Print_Grid used, so the expected positions follow any change
    // to how edges are derived.
    const std::vector<double> x = Grid_Column_Edges(page.Paper_Width, {1000, 2000, 1000}, 10, 10);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    QCOMPARE(Pdf_Page_Count(pdf.path), 1);
    // A point drawn at x lands 0.5 mm further right on the paper.
    QVERIFY_NEAR(Find_Word(words, QStringLiteral("Results")).Left, 10 + 0.5);
    // Left-aligned cells start 1 mm inside their left edge and right-aligned cells end 1 mm inside
    // their right edge, each plus the 0.5 mm paper shift.
    QVERIFY_NEAR(Find_Word(words, QStringLiteral("Machine")).Left, x[0] + 1 + 0.5);
    QVERIFY_NEAR(Find_Word(words, QStringLiteral("Cycles")).Right, x[2] - 1 + 0.5);
    QVERIFY_NEAR(Find_Word(words, QStringLiteral("Result")).Left, x[2] + 1 + 0.5);
    const Pdf_Word first = Find_Word(words, QStringLiteral("R001"));
    const Pdf_Word second = Find_Word(words, QStringLiteral("R002"));
    QVERIFY_NEAR(first.Left, x[0] + 1 + 0.5);
    // 14 is row 2's cycles (2 × 7), right-aligned in the middle column.
    QVERIFY_NEAR(Find_Word(words, QStringLiteral("14")).Right, x[2] - 1 + 0.5);
    QVERIFY(second.Top > first.Top);
    // Every word on R001's line is one of its three cells, and there are exactly three, so no
    // stray text shares the row.
    for (const Pdf_Word& cell : Words_Near(words, 1, first.Top))
        QVERIFY(cell.Text == QLatin1String("R001") || cell.Text == QLatin1String("7") || cell.Text == QLatin1String("OK"));
    QCOMPARE(Words_Near(words, 1, first.Top).size(), 3);
}

void PageLayoutTest::the_page_header_and_footer_read_back_centred() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("footer.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Page_Header(page);
    // The header leaves an 18-point font that is not bold, italic or underlined, and puts CurrentX
    // back at the left offset.
    QCOMPARE(page.Font_Name(), QStringLiteral("Arial"));
    QCOMPARE(page.Font_Size(), 18.0);
    QVERIFY(!page.Font_Bold() && !page.Font_Italic() && !page.Font_Underline());
    QCOMPARE(page.CurrentX, page.Left_Offset);
    Print_Page_Footer(page, 10, 10);
    // A footer on each of two pages checks that the printed number follows the page.
    page.New_Page();
    Print_Page_Footer(page, 10, 10);
    // The footer rule is taken 15 mm above Bottom(), rounded to a whole millimetre; the page label
    // is expected 5 mm below it.
    const double rule = std::nearbyint(page.Bottom() - 15);
    QCOMPARE(page.End_Document(), 0);

    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    QCOMPARE(Pdf_Page_Count(pdf.path), 2);
    // The title is text 4. Its first and last words bound a span whose midpoint must be the
    // paper's centre plus 0.5 mm, and its top must be at 15 mm.
    const QStringList title = Get_Text(4).split(u' ', Qt::SkipEmptyParts);
    QVERIFY(!title.isEmpty());
    const Pdf_Word title_first = Find_Word(words, title.first(), 1);
    const Pdf_Word title_last = Find_Word(words, title.last(), 1);
    QVERIFY_NEAR((title_first.Left + title_last.Right) / 2, page.Paper_Width / 2 + 0.5);
    QVERIFY_NEAR(title_first.Top, 15);
    for (int number : {1, 2}) {
        // The third argument of Find_Word picks the page; the label and the page number are
        // centred together as one span.
        const Pdf_Word label = Find_Word(words, QStringLiteral("Pag."), number);
        const Pdf_Word digits = Find_Word(words, QString::number(number), number);
        QVERIFY(label.Page == number && digits.Page == number);
        QVERIFY_NEAR((label.Left + digits.Right) / 2, page.Paper_Width / 2 + 0.5);
        QVERIFY_NEAR(label.Top, rule + 5);
    }
}

void PageLayoutTest::rows_break_to_a_new_page_at_the_bottom_margin() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("long.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Page_Header(page);
    // A row printed after a page break is expected to start at the height where the page header
    // left CurrentY.
    const double header_end = page.CurrentY;
    page.CurrentY = 40;
    Print_Grid(page, Results_Grid(80), QStringLiteral("Results"), 10, 10);
    Print_Page_Footer(page, 10, 10);
    // This is the body limit. A row's height is taken as the height of "I" at 10 points, set
    // explicitly before measuring.
    const double limit = page.Bottom() - 25;
    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(10);
    const double row_height = page.Text_Height(QStringLiteral("I"));
    QCOMPARE(page.End_Document(), 0);

    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    QCOMPARE(Pdf_Page_Count(pdf.path), 2);
    Pdf_Word last_on_first;
    Pdf_Word first_on_second;
    // Data cells are the four-character words starting with R. The last one on page 1 and the
    // first on page 2 must be consecutive rows, so no row is lost or repeated at the break.
    for (const Pdf_Word& word : words) {
        if (!word.Text.startsWith(u'R') || word.Text.size() != 4) continue;
        if (word.Page == 1) last_on_first = word;
        if (word.Page == 2 && first_on_second.Page == 0) first_on_second = word;
    }
    // The last row on page 1 is the first whose bottom passed 25 mm above the printable bottom.
    QVERIFY(last_on_first.Top <= limit + kTolerance);
    QVERIFY(last_on_first.Top + row_height > limit - kTolerance);
    QCOMPARE(first_on_second.Text.mid(1).toInt(), last_on_first.Text.mid(1).toInt() + 1);
    QVERIFY_NEAR(first_on_second.Top, header_end);
    // Print_Page_Footer is called once, after the grid, so the footer on page 1 comes from the
    // break itself.
    QVERIFY(Find_Word(words, QStringLiteral("Pag."), 1).Page == 1);
    QVERIFY(Find_Word(words, QStringLiteral("2"), 2).Page == 2);
    // Neither the title nor the header row is repeated on the new page.
    QVERIFY(Find_Word(words, QStringLiteral("Machine"), 2).Page == 0);
    QVERIFY(Find_Word(words, QStringLiteral("Results"), 2).Page == 0);
}

void PageLayoutTest::a_total_row_before_a_page_break_has_its_rule_again_at_the_top_of_the_new_page() {
    // Every row a total row, and none: the row the page breaks after is one, or not.
    for (const bool totals : {true, false}) {
        Gui_Test_Dir dir;
        Pdf_Printer pdf(dir.Path(QStringLiteral("totals.pdf")));
        Print_Surface page;
        QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
        Print_Page_Header(page);
        const double header_end = page.CurrentY;
        page.CurrentY = 40;
        Print_Grid_Source grid = Results_Grid(80);
        // Total_Rows holds one flag per row, including the header row, which is kept false.
        grid.Total_Rows.assign(grid.Rows.size(), totals);
        grid.Total_Rows[0] = false;
        Print_Grid(page, grid, QStringLiteral("Results"), 10, 10);
        Print_Page_Footer(page, 10, 10);
        QCOMPARE(page.End_Document(), 0);
        QCOMPARE(Pdf_Page_Count(pdf.path), 2);

        const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
        QVERIFY(Find_Word(words, QStringLiteral("Machine"), 2).Page == 0);
        // Page 2 is rendered at kRender_Dpi; dots turns millimetres into pixel rows and columns of
        // that image.
        const QImage image = Render_Pdf_Page(pdf.path, 2);
        QVERIFY(!image.isNull());
        const std::vector<double> x = Grid_Column_Edges(page.Paper_Width, grid.Column_Widths, 10, 10);
        const auto dots = [](double mm) { return qRound(mm / 25.4 * kRender_Dpi); };
        // Ink across the middle of the second column, within 0.6 mm of where the page header ended:
        // the first row's text stands below it.
        bool ink = false;
        const int column = dots((x[1] + x[2]) / 2 - 8);
        for (int row = dots(header_end - 0.6); row <= dots(header_end + 0.6); ++row)
            if (qGray(image.pixel(column, row)) < 128) ink = true;
        // A pixel darker than mid-grey counts as ink. With totals, the rule is repeated at
        // header_end; without them, that band must stay blank.
        QCOMPARE(ink, totals);
    }
}

void PageLayoutTest::a_page_break_restores_the_body_font() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("break.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    page.Set_Font_Name(QStringLiteral("Courier New"));
    page.Set_Font_Size(12.4);
    page.Set_Font_Bold(true);
    page.Set_Font_Italic(true);
    // The break comes only once CurrentY is past Bottom() − 25 mm: exactly 25 mm above does not
    // break, and 24.99 mm does.
    page.CurrentY = page.Bottom() - 25;
    QVERIFY(!Check_Page_Break(page, 15, 10, 10));
    QCOMPARE(page.Page(), 1);
    page.CurrentY = page.Bottom() - 24.99;
    QVERIFY(Check_Page_Break(page, 15, 10, 10));
    QCOMPARE(page.Page(), 2);
    // On the new page the font name and bold carry over, the 12.4 size comes back as 12, and
    // italic is cleared.
    QCOMPARE(page.Font_Name(), QStringLiteral("Courier New"));
    QCOMPARE(page.Font_Size(), 12.0);
    QVERIFY(page.Font_Bold());
    QVERIFY(!page.Font_Italic() && !page.Font_Underline());
    QCOMPARE(page.End_Document(), 0);
    QCOMPARE(Pdf_Page_Count(pdf.path), 2);
}

void PageLayoutTest::the_cycles_grid_puts_minutes_on_a_second_header_line() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("cycles.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Grid_Source grid;
    grid.Name = QStringLiteral("Cicli_Grid");
    // With six equal columns, x[4], x[5] and x[6] are the right edges of the three right-aligned
    // minute columns.
    grid.Column_Widths = {1000, 1000, 1000, 1000, 1000, 1000};
    grid.Column_Alignments = {0, 0, kAlign_Right, kAlign_Right, kAlign_Right, kAlign_Right};
    grid.Rows.push_back({"Machine", "Cycle", "Count", "Mean (min)", "Min (min)", "Max (min)"});
    grid.Rows.push_back({"A1", "B1", "3", "41", "38", "45"});
    page.CurrentY = 40;
    Print_Grid(page, grid, QStringLiteral("Cycles"), 10, 10);
    QCOMPARE(page.End_Document(), 0);

    const std::vector<double> x = Grid_Column_Edges(page.Paper_Width, grid.Column_Widths, 10, 10);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    // The header "Mean (min)" is split: "Mean" stays on the header line, right-aligned at its
    // edge, and each "(min)" goes to a line below it. The data row starts below both.
    const Pdf_Word mean = Find_Word(words, QStringLiteral("Mean"));
    QVERIFY_NEAR(mean.Right, x[4] - 1 + 0.5);
    QList<double> minutes_right;
    for (const Pdf_Word& word : words)
        if (word.Text == QLatin1String("(min)")) minutes_right << word.Right;
    QCOMPARE(minutes_right.size(), 3);
    for (int i = 0; i < 3; ++i) QVERIFY_NEAR(minutes_right[i], x[4 + i] - 1 + 0.5);
    QVERIFY(Find_Word(words, QStringLiteral("(min)")).Top > mean.Top);
    QVERIFY(Find_Word(words, QStringLiteral("A1")).Top > Find_Word(words, QStringLiteral("(min)")).Top);
}

void PageLayoutTest::a_grid_without_data_rows_prints_title_and_header() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("empty.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    page.CurrentY = 40;
    Print_Grid(page, Results_Grid(0), QStringLiteral("Results"), 10, 10);
    // CurrentY after a grid with no data rows is its closing rule, expected within 3 mm below the
    // header text.
    const double bottom_rule = page.CurrentY;
    QCOMPARE(page.End_Document(), 0);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    const Pdf_Word header = Find_Word(words, QStringLiteral("Machine"));
    QVERIFY(header.Page == 1);
    QVERIFY(Find_Word(words, QStringLiteral("Results")).Top < header.Top);
    QVERIFY(bottom_rule > header.Bottom && bottom_rule < header.Bottom + 3);
}

void PageLayoutTest::a_total_row_is_followed_by_a_thin_rule() {
    const QString total = Get_Text(394.5);
    if (total.isEmpty()) QSKIP("needs the text table's word for a total row");
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("total.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    Print_Grid_Source grid;
    grid.Name = QStringLiteral("Allarmi_Grid");
    grid.Column_Widths = {1000, 2000, 1000};
    grid.Column_Alignments = {0, 0, 0};
    // Row A holds the word with an s added, and row B holds the word in lower case. Only B is
    // expected to be followed by a rule; A, whose cell merely starts with the word, is not.
    grid.Rows = {{"Machine", "Alarm", "Count"}, {"A", total + u's', "1"}, {"B", total.toLower(), "2"}, {"C", "x", "3"}};
    page.CurrentY = 40;
    Print_Grid(page, grid, QStringLiteral("Alarms"), 10, 10);
    // The row height is measured in a plain 10-point font, with bold switched off before
    // measuring.
    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(10);
    page.Set_Font_Bold(false);
    const double row_height = page.Text_Height(QStringLiteral("I"));
    QCOMPARE(page.End_Document(), 0);

    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    const QImage image = Render_Pdf_Page(pdf.path, 1);
    QVERIFY(!image.isNull());
    const std::vector<double> x = Grid_Column_Edges(page.Paper_Width, grid.Column_Widths, 10, 10);
    // Looks for ink within 0.6 mm of a height, across the middle of the second column, away from
    // texts and column rules.
    const auto ink_near = [&](double y_mm) {
        const auto dots = [](double mm) { return qRound(mm / 25.4 * kRender_Dpi); };
        const int column = dots((x[1] + x[2]) / 2 + 0.5);
        for (int row = dots(y_mm - 0.6); row <= dots(y_mm + 0.6); ++row)
            if (qGray(image.pixel(column, row)) < 128) return true;
        return false;
    };
    // A row's top plus one row height is its bottom, where a rule after the row would be drawn.
    QVERIFY(ink_near(Find_Word(words, QStringLiteral("B")).Top + row_height));
    QVERIFY(!ink_near(Find_Word(words, QStringLiteral("A")).Top + row_height));
}

// Registers the class with the shared Qt Test program under the name "page_layout".
VORANDEL_QT_TEST(PageLayoutTest, "page_layout")

}  // namespace page_layout_test

#include "page_layout_test.moc"
