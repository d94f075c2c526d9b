/*
 * Exercises the washer printouts (the graph page, the event list and the consumption table)
 * against a PDF printer queue in a scratch folder, then reads the PDF back as positioned words in
 * millimetres, as rendered page images and as decoded barcodes. The fixture selects language 1 and
 * makes kQueue the text printer; the provider serves that queue and writes its output under the
 * scratch folder, and Pdf() names that file. Washer_Cycle builds a synthetic cycle and Report_Of
 * turns it into the report that each print function takes. Horizontal positions are compared after
 * subtracting kScale_Origin, and ruled lines are found by scanning rendered pixels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <cmath>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/viewers/consumption_printout.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/washer_graph.h"
#include "gui/viewers/washing_printouts.h"
#include "support/gui_test_support.h"

namespace washing_printouts_gtest {

namespace {

// Text_Printer must match this name exactly; the missing-printer test changes only its case and
// printing then fails.
const QString kQueue = QStringLiteral("Vorandel PDF");
// Failure messages start with this text and go on with a step code and a slash; tests check that
// code ("" or "B14").
const QString kDevelopers = QStringLiteral("Error in printing. Please report this code to developers: ");
constexpr double kScale_Origin = 0.5;  // the page scale's x = 0 lies 0.5 mm right of the paper's edge

Washer_Cycle_State Washer_Cycle(int samples = 600) {
    Washer_Cycle_State cycle;
    cycle.Sample_Count = samples;
    for (int k = 0; k < samples; ++k) {
        const float phase = float(k) / float(samples);
        cycle.Tank_Temp_Values.push_back(20 + 73 * std::sin(phase * 3.14159f));
        cycle.Tank_Temp_Recorder_Values.push_back(19 + 73 * std::sin(phase * 3.14159f));
        cycle.Impeller_Pressure_Values.push_back(1.2f);
        cycle.Basket_Pressure_Values.push_back(0.8f);
        cycle.Conductivity_Values.push_back(150);
    }
    cycle.Cycle_Machine = QStringLiteral("W001");
    // Start and stop share one date, so the cycle does not cross midnight.
    cycle.Cycle_Date = cycle.Cycle_Stop_Date = QDate(2024, 3, 15);
    cycle.Cycle_Start_Time = 10 * 3600;
    cycle.Cycle_Stop_Time = 10 * 3600 + samples;
    cycle.Cycle_Description = QStringLiteral("ANAESTHESIA");
    cycle.Cycle_Operator = QStringLiteral("ANNA BIANCHI");
    cycle.Cycle_Result = 1;
    cycle.Disinfection_Temperature = 93;
    cycle.Disinfection_Time = 300;
    // Printed padded to five digits as "03000", which several tests look for.
    cycle.Cycle_A0_Control = 3000;
    cycle.Cycle_A0_Recorder = 2900;
    cycle.Machine_Cycle_Counter = QStringLiteral("17");
    return cycle;
}

// The events text of the cycle above.
const QString kEvents = QStringLiteral("0101-Door open: 10:00:03 \"Rinse\" 001\r\n0102-Door closed: 10:00:09 \"Rinse\" 001\r\n");

// Only the job code is set in the request; every other report field comes from the cycle through
// Fill_Washing_Report.
Washing_Report Report_Of(const Washer_Cycle_State& cycle) {
    Washing_Report report;
    Cycle_Request request;
    request.Codice_Commessa = QStringLiteral("MM0001");
    Fill_Washing_Report(report, cycle, request);
    return report;
}

// A step whose 19 values are `first`, `first` + 1, ...: every cell text is different.
Consumption_Row Step_Row(const QString& name, int first) {
    Consumption_Row row;
    row.Cells[0] = name;
    // Cell c holds first + c - 1, so a row started at 101 carries 101 to 119 in cells 1 to 19.
    for (int c = 1; c < 20; ++c) row.Cells[size_t(c)] = QString::number(first + c - 1);
    return row;
}

// Fixture for the printouts; members are built in declaration order, so the folder exists before
// the provider is given its path.
class Washing_Printouts : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Text_Printer = kQueue;
    }
    // The file the PDF queue writes; each print overwrites it, so tests read it straight after
    // printing.
    QString Pdf() const { return printers.Output(kQueue); }

    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    // Serves the single queue kQueue and writes its output into the scratch folder.
    Pdf_Printer_Provider printers{{kQueue}, dir.Path(QString())};
};

// The y (mm) of every dark horizontal line of a page that runs from `from` to `to` (mm from the
// paper's left edge), between the heights `top` and `bottom`.
QList<double> Rules_Across(const QImage& page, double from, double to, double top, double bottom) {
    const double dots = kRender_Dpi / 25.4;
    QList<double> rules;
    bool in_rule = false;
    for (int y = int(top * dots); y < int(bottom * dots) && y < page.height(); ++y) {
        bool dark = true;
        for (int x = int(from * dots); x <= int(to * dots) && dark; ++x) dark = qGray(page.pixel(x, y)) < 128;
        if (dark && !in_rule) rules.append(y / dots);
        in_rule = dark;
    }
    return rules;
}

}  // namespace

// With verbose off, the page print and the events print raise no message. The window print with
// verbose on raises one icon-3 notice (text 275) and three progress windows, all closed again by
// the end.
TEST_F(Washing_Printouts, without_verbose_the_page_and_event_prints_end_silently_the_window_print_does_not) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    const Washing_Report report = Report_Of(cycle);
    CyclePlot plot;
    Washer_Legend legend;
    Update_Washer_Graph(plot, cycle, {true, true, true, true, true}, legend);
    // The plot is refreshed after the series are set and before it is printed.
    plot.Refresh();

    EXPECT_EQ(Print_Washing_Graph(plot, kPrint_Page_Washer, report, false), 0);
    Keep_Printout(Pdf(), QStringLiteral("washer_graph_page.pdf"));
    const QList<Pdf_Word> page = Read_Pdf_Words(Pdf());
    EXPECT_EQ(Find_Word(page, QStringLiteral("MM0001")).Page, 1);
    EXPECT_EQ(Find_Word(page, QStringLiteral("03000")).Page, 1);
    EXPECT_EQ(Find_Word(page, QStringLiteral("Parcel")).Page, 1);
    // Removed so the events print below is read from a new file, not from the graph page.
    QFile::remove(Pdf());
    EXPECT_EQ(Print_Washing_Events(report, cycle.Machine_Cycle_Counter, kEvents, false), 0);
    Keep_Printout(Pdf(), QStringLiteral("washer_events.pdf"));
    EXPECT_EQ(Find_Word(Read_Pdf_Words(Pdf()), QStringLiteral("0102-Door")).Page, 1);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join(u'\n').toStdString();

    EXPECT_EQ(Print_Washing_Graph(plot, kPrint_Window_Washer, report, true), 0);
    EXPECT_EQ(prompts.Messages, QStringList{QStringLiteral("3: ") + Get_Text(275)});
    const QString progress = QStringLiteral("5: %1 / %2").arg(Get_Text(4), Get_Text(225));
    EXPECT_EQ(prompts.Progress_Windows, (QStringList{progress, progress, progress}));
    EXPECT_EQ(prompts.Progress_Open, 0);
}

// Each of the three print functions returns 1 with the same icon-1 notice (text 230), opens no
// progress window and leaves no PDF.
TEST_F(Washing_Printouts, a_missing_printer_prints_nothing_and_says_text_230) {
    Text_Printer = QStringLiteral("vorandel pdf");
    const Washer_Cycle_State cycle = Washer_Cycle();
    const Washing_Report report = Report_Of(cycle);
    CyclePlot plot;
    EXPECT_EQ(Print_Washing_Graph(plot, kPrint_Page_Washer, report, true), 1);
    EXPECT_EQ(Print_Washing_Events(report, cycle.Machine_Cycle_Counter, kEvents, true), 1);
    EXPECT_EQ(Print_Consumption_Table(report, cycle.Machine_Cycle_Counter, cycle.Consumi_Rows, true), 1);
    const QString missing = QStringLiteral("1: ") + Get_Text(230);
    EXPECT_EQ(prompts.Messages, (QStringList{missing, missing, missing}));
    EXPECT_TRUE(prompts.Progress_Windows.isEmpty());
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// The provider writes into a folder that does not exist, so the print fails before any step code
// is set and the message goes straight from the prefix to the slash.
TEST_F(Washing_Printouts, a_failure_before_the_events_gives_the_message_with_an_empty_step_code) {
    Pdf_Printer_Provider unwritable({kQueue}, dir.Path(QStringLiteral("no/such/folder")));
    const Washer_Cycle_State cycle = Washer_Cycle();
    EXPECT_EQ(Print_Washing_Events(Report_Of(cycle), cycle.Machine_Cycle_Counter, kEvents, true), 1);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith(QStringLiteral("1: ") + kDevelopers + u'/')) << prompts.Messages[0].toStdString();
    EXPECT_EQ(prompts.Progress_Open, 0);
}

// Header labels begin at 13 and 105 mm and their values at 57 and 161 mm from the scale's origin.
TEST_F(Washing_Printouts, the_header_block_puts_the_cycle_in_its_columns) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    ASSERT_EQ(Print_Washing_Events(Report_Of(cycle), cycle.Machine_Cycle_Counter, kEvents, true), 0);
    const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
    const auto left_of = [&](const QString& text) { return Find_Word(words, text).Left - kScale_Origin; };
    EXPECT_NEAR(left_of(QStringLiteral("Work")), 13, 0.3);
    const Pdf_Word code = Find_Word(words, QStringLiteral("MM0001"));
    EXPECT_NEAR(code.Left - kScale_Origin, 57, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("Instrument")), 13, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("W001")), 57, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("17")), 57, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("Disinfecting")), 105, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("93")), 161, 0.3);
    EXPECT_NEAR(left_of(QStringLiteral("03000")), 161, 0.3);
    // The code under the bars, centred over the right half of the frame.
    Pdf_Word under_bars;
    for (const Pdf_Word& word : words)
        if (word.Text == QStringLiteral("MM0001") && word.Left > 100) under_bars = word;
    ASSERT_EQ(under_bars.Page, 1);
    const double paper = Pdf_Paper_Width(Pdf());
    // The code printed under the bars is centred between 102 mm and 10 mm short of the paper's
    // right edge.
    EXPECT_NEAR((under_bars.Left + under_bars.Right) / 2 - kScale_Origin, (102 + paper - 10) / 2, 0.5);
    // Dark bars between the code's line and the frame's top band.
    const QImage page = Render_Pdf_Page(Pdf(), 1);
    ASSERT_FALSE(page.isNull());
    const double dots = kRender_Dpi / 25.4;
    // The row 3 mm above the top of that code must cross bars: more than 10 mm worth of dark
    // pixels between 110 mm and 15 mm short of the right edge.
    const int bar_y = int((under_bars.Top - 3) * dots);
    int dark = 0;
    for (int x = int(110 * dots); x < int((paper - 15) * dots); ++x) dark += qGray(page.pixel(x, bar_y)) < 128;
    EXPECT_GT(dark, int(10 * dots));
    // A label longer than its column pushes its value right instead of printing over it.
    const Pdf_Word label_end = Find_Word(words, QStringLiteral("beginnig:"));
    const Pdf_Word date = Find_Word(words, QStringLiteral("15/03/24"));
    ASSERT_EQ(label_end.Page, 1);
    // "Date of cycle beginnig:" runs past the value column, so the date starts 2 mm after the
    // label's end instead of at 57 mm.
    EXPECT_NEAR(date.Left - label_end.Right, 2, 0.5);
    // The event lines from 15 mm.
    EXPECT_NEAR(left_of(QStringLiteral("0101-Door")), 15, 0.3);
}

// Draw_Width is in 600-dpi dots. A width of 10 gives 10 × 25.4 / 600 ≈ 0.42 mm; a width of 2 would
// be ≈ 0.085 mm, less than one 96-dpi dot (≈ 0.26 mm), so it is drawn as that single dot.
TEST_F(Washing_Printouts, rules_are_as_wide_as_on_a_600_dpi_printer_whatever_the_printers_resolution) {
    ASSERT_EQ(Run_Printout({}, [](Print_Surface& page) {
                  page.Draw_Width = 10;
                  page.Line(20, 50, 180, 50);
                  page.Draw_Width = 2;
                  page.Line(20, 80, 180, 80);
              }),
              0);
    const QImage image = Render_Pdf_Page(Pdf(), 1);
    const double dots = kRender_Dpi / 25.4;
    const auto thickness = [&](double y) {
        int dark = 0;
        // Counts the dark pixels in the column at x = 100 mm within 2 mm of y and returns them as
        // millimetres.
        for (int row = int((y - 2) * dots); row < int((y + 2) * dots); ++row) dark += qGray(image.pixel(int(100 * dots), row)) < 128;
        return dark / dots;
    };
    EXPECT_NEAR(thickness(50), 10 * 25.4 / 600, 0.15);
    // On this 96-dpi printer the thin rule takes the one dot it cannot go below.
    EXPECT_NEAR(thickness(80), 25.4 / 96, 0.15);
}

// The default cycle holds exactly one consumption row, and the table prints on one page with the
// icon-3 notice (text 275).
TEST_F(Washing_Printouts, a_cycle_without_consumption_lines_prints_the_header_and_one_empty_ruled_row) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    ASSERT_EQ(cycle.Consumi_Rows.size(), 1u);
    ASSERT_EQ(Print_Consumption_Table(Report_Of(cycle), cycle.Machine_Cycle_Counter, cycle.Consumi_Rows, true), 0);
    EXPECT_EQ(prompts.Messages, QStringList{QStringLiteral("3: ") + Get_Text(275)});
    EXPECT_EQ(Pdf_Page_Count(Pdf()), 1);
    const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
    const Pdf_Word phase = Find_Word(words, QStringLiteral("CYCLE"));
    ASSERT_EQ(phase.Page, 1);
    EXPECT_EQ(Find_Word(words, QStringLiteral("Pag.")).Page, 1);
    const QImage page = Render_Pdf_Page(Pdf(), 1);
    // Under the header box's top: its bottom, then the rule under the one row; then the footer.
    const QList<double> rules = Rules_Across(page, 12, 198, phase.Bottom, Find_Word(words, QStringLiteral("Pag.")).Top - 6);
    ASSERT_EQ(rules.size(), 2) << rules.size();
    // The row's height is the distance from the header box's bottom to the rule under the row: 1.5
    // + 3.2 + 1 = 5.7 mm, within 0.8.
    EXPECT_NEAR(rules[1] - rules[0], 1.5 + 3.2 + 1, 0.8);
}

TEST_F(Washing_Printouts, cell_texts_are_centred_between_the_column_edges) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    const std::vector<Consumption_Row> rows{Step_Row(QStringLiteral("02-Wash"), 101), Step_Row(QStringLiteral("03-Rinse"), 201)};
    ASSERT_EQ(Print_Consumption_Table(Report_Of(cycle), cycle.Machine_Cycle_Counter, rows, false), 0);
    EXPECT_TRUE(prompts.Messages.isEmpty());
    const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
    // 21 edges bound the 20 columns; column c runs from x[c] to x[c + 1].
    const std::vector<double> x = Consumption_Column_Edges();
    ASSERT_EQ(x.size(), 21u);
    EXPECT_NEAR(x[2], 50.3, 1e-9);
    EXPECT_NEAR(x[20], 199.7, 1e-9);
    for (const Consumption_Row& row : rows) {
        const Pdf_Word step = Find_Word(words, row.Cells[0]);
        ASSERT_EQ(step.Page, 1) << row.Cells[0].toStdString();
        // The step name is not centred; it starts 11 mm from the scale's origin.
        EXPECT_NEAR(step.Left - kScale_Origin, 11, 0.3);
        for (int c = 1; c < 20; ++c) {
            const Pdf_Word cell = Find_Word(words, row.Cells[size_t(c)]);
            ASSERT_EQ(cell.Page, 1) << c;
            // Each value is centred between its column's edges and shares the step name's
            // baseline.
            EXPECT_NEAR((cell.Left + cell.Right) / 2 - kScale_Origin, (x[size_t(c)] + x[size_t(c) + 1]) / 2, 0.3) << c;
            EXPECT_NEAR(cell.Top, step.Top, 0.3) << c;
        }
    }
    // The column header's captions in their cells.
    const Pdf_Word programmed = Find_Word(words, QStringLiteral("Programmed"));
    // "Programmed" spans columns 4 to 7; the caption "4" sits in column 7. The step values start
    // at 101, so no cell prints a lone "4" that Find_Word could find instead.
    EXPECT_NEAR((programmed.Left + programmed.Right) / 2 - kScale_Origin, (x[4] + x[8]) / 2, 0.3);
    const Pdf_Word four = Find_Word(words, QStringLiteral("4"));
    EXPECT_NEAR((four.Left + four.Right) / 2 - kScale_Origin, (x[7] + x[8]) / 2, 0.3);
}

// Eighty steps fill more than one page. Each following page must start its first row 31 mm from
// the top, under a single rule at 30 mm, and must not repeat the column header.
TEST_F(Washing_Printouts, many_steps_go_on_over_pages_under_a_thin_rule_at_30_mm) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    std::vector<Consumption_Row> rows;
    for (int step = 0; step < 80; ++step) rows.push_back(Step_Row(QStringLiteral("S%1").arg(step, 2, 10, QChar(u'0')), 300 + step * 20));
    ASSERT_EQ(Print_Consumption_Table(Report_Of(cycle), cycle.Machine_Cycle_Counter, rows, true), 0);
    Keep_Printout(Pdf(), QStringLiteral("washer_consumptions.pdf"));
    const int pages = Pdf_Page_Count(Pdf());
    ASSERT_GE(pages, 2);
    const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
    for (int page = 2; page <= pages; ++page) {
        SCOPED_TRACE(page);
        // The first step row of the page.
        Pdf_Word first;
        for (const Pdf_Word& word : words)
            if (word.Page == page && word.Text.startsWith(u'S') && word.Text.size() == 3 && (first.Page == 0 || word.Top < first.Top))
                first = word;
        ASSERT_EQ(first.Page, page);
        EXPECT_NEAR(first.Top, 31, 0.4);
        EXPECT_EQ(Find_Word(words, QStringLiteral("CYCLE"), page).Page, 0);  // no second column header
        const QImage image = Render_Pdf_Page(Pdf(), page);
        const QList<double> rules = Rules_Across(image, 12, 198, 25, 31);
        ASSERT_EQ(rules.size(), 1);
        EXPECT_NEAR(rules[0], 30, 0.4);
    }
    // Every step printed once, in order.
    int next = 0;
    // Counts the names in reading order, so any step missing, repeated before its turn or out of
    // order stops the count short of 80.
    for (const Pdf_Word& word : words)
        if (word.Text == QStringLiteral("S%1").arg(next, 2, 10, QChar(u'0'))) ++next;
    EXPECT_EQ(next, 80);
    EXPECT_EQ(Find_Word(words, QStringLiteral("Pag."), pages).Page, pages);
}

// A printer that refuses a page ends the table with return 1 and a single icon-1 message (text
// 232) followed by a quoted text; progress is closed and no PDF remains.
TEST_F(Washing_Printouts, a_refused_page_ends_the_table_with_the_misprint_message) {
    printers.Make_Printer = [] { return std::make_unique<Paper_Out_Printer>(1); };
    const Washer_Cycle_State cycle = Washer_Cycle();
    std::vector<Consumption_Row> rows(80, Step_Row(QStringLiteral("S"), 1));
    EXPECT_EQ(Print_Consumption_Table(Report_Of(cycle), cycle.Machine_Cycle_Counter, rows, true), 1);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith(QStringLiteral("1: ") + Get_Text(232) + QStringLiteral(" '")))
        << prompts.Messages[0].toStdString();
    EXPECT_TRUE(prompts.Messages[0].endsWith(u'\''));
    EXPECT_EQ(prompts.Progress_Open, 0);
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// 120 event lines run over at least two pages and all appear in order. With a printer that refuses
// a page, the message carries step code "B14".
TEST_F(Washing_Printouts, a_long_event_list_goes_on_over_pages_and_a_refused_page_names_step_b14) {
    Washer_Cycle_State cycle = Washer_Cycle();
    QString events;
    for (int event = 0; event < 120; ++event) events += QStringLiteral("E%1-Step: 10:00:00\r\n").arg(event, 3, 10, QChar(u'0'));
    const Washing_Report report = Report_Of(cycle);
    ASSERT_EQ(Print_Washing_Events(report, cycle.Machine_Cycle_Counter, events, false), 0);
    ASSERT_GE(Pdf_Page_Count(Pdf()), 2);
    const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
    int next = 0;
    for (const Pdf_Word& word : words)
        if (word.Text == QStringLiteral("E%1-Step:").arg(next, 3, 10, QChar(u'0'))) ++next;
    EXPECT_EQ(next, 120);
    EXPECT_TRUE(prompts.Messages.isEmpty());

    printers.Make_Printer = [] { return std::make_unique<Paper_Out_Printer>(1); };
    EXPECT_EQ(Print_Washing_Events(report, cycle.Machine_Cycle_Counter, events, true), 1);
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].startsWith(QStringLiteral("1: ") + kDevelopers + QStringLiteral("B14/")))
        << prompts.Messages[0].toStdString();
}

// A barcode reader reads the header's bars back as the job code; a code Code 39 cannot carry gets
// no bars but keeps their room, so the rows below stand where they stand under bars.
TEST_F(Washing_Printouts, the_header_bars_read_back_as_the_code_and_a_code_without_bars_keeps_their_room) {
    const Washer_Cycle_State cycle = Washer_Cycle();
    // Per code, the tops of the code under the bars and of three later words, compared between the
    // two codes at the end.
    QList<double> tops[2];
    QStringList read[2];
    const QString codes[2] = {QStringLiteral("MM0001"), QStringLiteral("AB_12")};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(codes[k].toStdString());
        Washing_Report report = Report_Of(cycle);
        report.Job_Code = codes[k];
        // The barcode text is the job code between asterisks.
        report.Barcode = u'*' + codes[k] + u'*';
        ASSERT_EQ(Print_Washing_Events(report, cycle.Machine_Cycle_Counter, kEvents, false), 0);
        Keep_Printout(Pdf(), QStringLiteral("washer_header_%1.pdf").arg(codes[k]));
        // Decodes every barcode found on page 1; the plain code must read back, while "AB_12"
        // yields none.
        read[k] = Read_Barcodes(Pdf(), 1);
        const QList<Pdf_Word> words = Read_Pdf_Words(Pdf());
        Pdf_Word under_bars;
        for (const Pdf_Word& word : words)
            if (word.Page == 1 && word.Text == codes[k] && word.Left > 100) under_bars = word;
        ASSERT_EQ(under_bars.Page, 1);
        tops[k] << under_bars.Top;
        for (const QString& text : {QStringLiteral("Disinfecting"), QStringLiteral("03000"), QStringLiteral("0101-Door")})
        {
            const Pdf_Word word = Find_Word(words, text, 1);
            EXPECT_EQ(word.Page, 1) << text.toStdString();
            tops[k] << word.Top;
        }
        QFile::remove(Pdf());
    }
    EXPECT_EQ(read[0], QStringList{codes[0]});
    EXPECT_EQ(read[1], QStringList());
    ASSERT_EQ(tops[0].size(), tops[1].size());
    // Every recorded top must agree within 0.1 mm whether or not bars were drawn.
    for (qsizetype i = 0; i < tops[0].size(); ++i) EXPECT_NEAR(tops[1][i], tops[0][i], 0.1) << i;
}

}  // namespace washing_printouts_gtest
