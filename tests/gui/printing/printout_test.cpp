/*
 * Checks Select_Text_Printer and Run_Printout against a fake set of installed printers whose
 * output goes to PDF files in a test folder. Text_Printer holds the stored printer name, and
 * Select_Text_Printer makes a QPrinter from it only on an exact match. Run_Printout opens a
 * progress window, hands a Print_Surface to a drawing callback, ends the document and reports
 * through prompts that Recording_Prompts captures. Each failure path is checked for a result of 1,
 * its one message, a closed progress window and no readable output.
 */
#include <QFile>
#include <QPrinter>
#include <QtTest>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/printing/text_printer.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace printout_test {

namespace {

// Name of the fake installed printer that the tests choose.
const QString kQueue = QStringLiteral("Vorandel PDF");

// Two columns: a header row, then rows R1 to Rn, each with its number right-aligned; 400 rows run
// past two pages.
Print_Grid_Source Long_Grid(int rows) {
    Print_Grid_Source grid;
    grid.Name = QStringLiteral("Risultati_Grid");
    grid.Column_Widths = {1000, 1000};
    grid.Column_Alignments = {0, kAlign_Right};
    grid.Rows.push_back({QStringLiteral("Row"), QStringLiteral("Value")});
    for (int row = 1; row <= rows; ++row) grid.Rows.push_back({QStringLiteral("R%1").arg(row), QString::number(row)});
    return grid;
}

// Error text for Printout_Options::Error_Text: text 232, then the failure description in single
// quotes. The failure tests match messages against this shape.
QString Misprint(const QString& description) { return Get_Text(232) + QStringLiteral(" '") + description + u'\''; }

}  // namespace

class PrintoutTest : public QObject {
    Q_OBJECT

private slots:
    void only_the_exact_name_of_an_installed_printer_is_chosen();
    void without_the_printer_nothing_is_printed_and_text_230_is_shown();
    void a_printout_reports_done_only_when_asked();
    void the_pdf_printer_page_is_as_wide_as_the_page_set_up_measures();
    void a_pdf_to_an_unwritable_path_reports_the_failure();
    void a_refused_page_ends_the_grid_and_abandons_the_document();
    void a_failure_of_the_printout_itself_is_shown_and_nothing_goes_out();
};

void PrintoutTest::only_the_exact_name_of_an_installed_printer_is_chosen() {
    Gui_Test_Dir dir;
    Pdf_Printer_Provider printers({QStringLiteral("Other"), kQueue}, dir.Path(QString()));
    const struct {
        QString stored;
        bool chosen;
    } cases[] = {
        {kQueue, true},
        {QString(), false},                     // none chosen
        {QStringLiteral("vorandel pdf"), false},  // letter case differs
        {QStringLiteral("Vorandel PDF "), false},
        {QStringLiteral("Gone Away"), false},   // stored, no longer installed
    };
    for (const auto& c : cases) {
        Text_Printer = c.stored;
        const std::unique_ptr<QPrinter> printer = Select_Text_Printer();
        QVERIFY2((printer != nullptr) == c.chosen, qPrintable(c.stored));
        // The chosen printer writes to the provider's output file for that queue.
        if (printer) QCOMPARE(printer->outputFileName(), printers.Output(kQueue));
    }
    // Opened must end at 1: only the exact name opens a printer, and every near miss opens none.
    QCOMPARE(printers.Opened, 1);
}

void PrintoutTest::without_the_printer_nothing_is_printed_and_text_230_is_shown() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    for (const QString& stored : {QString(), QStringLiteral("VORANDEL PDF")}) {
        Text_Printer = stored;
        bool drawn = false;
        // Result 1, and the callback never runs, whether no name is stored or the stored one
        // differs only in case.
        QCOMPARE(Run_Printout({}, [&](Print_Surface&) { drawn = true; }), 1);
        QVERIFY(!drawn);
    }
    const QString missing = QStringLiteral("%1: %2").arg(Icon_Critical).arg(Get_Text(230));
    // One critical message per attempt with text 230, no progress window, and no PDF written.
    QCOMPARE(prompts.Messages, (QStringList{missing, missing}));
    QVERIFY(prompts.Progress_Windows.isEmpty());
    QVERIFY(!QFile::exists(printers.Output(kQueue)));
}

void PrintoutTest::a_printout_reports_done_only_when_asked() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Text_Printer = kQueue;
    const auto draw = [](Print_Surface& page) {
        page.CurrentY = 40;
        page.Print(QStringLiteral("Printed"));
    };
    Printout_Options quiet;
    quiet.Report_Done = false;
    QCOMPARE(Run_Printout(quiet, draw), 0);
    QVERIFY(prompts.Messages.isEmpty());
    QCOMPARE(Run_Printout({}, draw), 0);
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("%1: %2").arg(Icon_Information).arg(Get_Text(275))});

    // Both runs show and close the same progress window. Only the run that leaves Report_Done at
    // its default adds text 275 as an information message.
    const QString progress = QStringLiteral("%1: %2 / %3").arg(Icon_Printer).arg(Get_Text(4), Get_Text(225));
    QCOMPARE(prompts.Progress_Windows, (QStringList{progress, progress}));
    QCOMPARE(prompts.Progress_Open, 0);
    QCOMPARE(Find_Word(Read_Pdf_Words(printers.Output(kQueue)), QStringLiteral("Printed")).Page, 1);
}

void PrintoutTest::the_pdf_printer_page_is_as_wide_as_the_page_set_up_measures() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Text_Printer = kQueue;
    double measured = 0;
    double resolution = 0;
    QCOMPARE(Run_Printout({}, [&](Print_Surface& page) {
                 measured = page.Paper_Width;
                 resolution = page.Resolution;
                 Print_Page_Header(page);
             }),
             0);
    // The width measured through the page set-up must match the page width stored in the written
    // PDF within 0.3 mm.
    QCOMPARE(resolution, 96.0);
    const double printed = Pdf_Paper_Width(printers.Output(kQueue));
    QVERIFY(printed > 200);
    QVERIFY2(std::abs(measured - printed) < 0.3, qPrintable(QStringLiteral("%1 vs %2").arg(measured).arg(printed)));
}

void PrintoutTest::a_pdf_to_an_unwritable_path_reports_the_failure() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    // A folder that is a file: not even root can write below it.
    dir.Write_Lines(QStringLiteral("not-a-folder"), {QStringLiteral("x")});
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QStringLiteral("not-a-folder")));
    Text_Printer = kQueue;
    Printout_Options options;
    options.Error_Text = Misprint;
    bool drawn = false;
    // The output cannot be opened, so drawing never starts. There is one critical message in
    // Misprint's shape naming the output path and no done message, while the progress window still
    // opened once and is closed.
    QCOMPARE(Run_Printout(options, [&](Print_Surface&) { drawn = true; }), 1);
    QVERIFY(!drawn);
    QCOMPARE(prompts.Messages.size(), 1);
    QVERIFY2(prompts.Messages[0].startsWith(QStringLiteral("%1: %2 '").arg(Icon_Critical).arg(Get_Text(232))),
             qPrintable(prompts.Messages[0]));
    QVERIFY(prompts.Messages[0].contains(printers.Output(kQueue)));
    QVERIFY(!prompts.Messages.join(u'\n').contains(Get_Text(275)));
    QCOMPARE(prompts.Progress_Windows.size(), 1);
    QCOMPARE(prompts.Progress_Open, 0);
}

void PrintoutTest::a_refused_page_ends_the_grid_and_abandons_the_document() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    // Every printer is a Paper_Out_Printer made with 2; the test expects it to take two pages and
    // refuse the next.
    printers.Make_Printer = [] { return std::make_unique<Paper_Out_Printer>(2); };
    Text_Printer = kQueue;
    Printout_Options options;
    options.Error_Text = Misprint;
    int grid_result = -1;
    int last_page = 0;
    double last_y = 0;
    QCOMPARE(Run_Printout(options, [&](Print_Surface& page) {
                 page.CurrentY = 40;
                 // Print_Grid returns 1 once a page break fails. The callback still runs on to its
                 // last Print, and none of that may show up in the output.
                 grid_result = Print_Grid(page, Long_Grid(400), QStringLiteral("Results"), 10, 10);
                 last_page = page.Page();
                 last_y = page.CurrentY;
                 page.Print(QStringLiteral("After"));
             }),
             1);
    QCOMPARE(grid_result, 1);
    // Page 2 was the last one the printer took; the grid stopped at the bottom of it.
    QCOMPARE(last_page, 2);
    QVERIFY(last_y > 200);
    QCOMPARE(prompts.Messages.size(), 1);
    QVERIFY2(prompts.Messages[0].contains(QStringLiteral("refused a new page")), qPrintable(prompts.Messages[0]));
    QVERIFY(prompts.Messages[0].startsWith(QStringLiteral("%1: %2 '").arg(Icon_Critical).arg(Get_Text(232))));
    QCOMPARE(prompts.Progress_Open, 0);
    // Nothing of the abandoned document is readable as a printout.
    QVERIFY(Read_Pdf_Words(printers.Output(kQueue)).isEmpty());
}

void PrintoutTest::a_failure_of_the_printout_itself_is_shown_and_nothing_goes_out() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Text_Printer = kQueue;
    QCOMPARE(Run_Printout({}, [](Print_Surface& page) {
                 page.Print(QStringLiteral("Before"));
                 // Only the first failure is reported. After it, New_Page returns false and the
                 // document is dropped, so even the text printed before it produces nothing
                 // readable.
                 page.Fail(QStringLiteral("first"));
                 page.Fail(QStringLiteral("second"));
                 QVERIFY(!page.New_Page());
             }),
             1);
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("%1: first").arg(Icon_Critical)});
    QCOMPARE(prompts.Progress_Open, 0);
    QVERIFY(Read_Pdf_Words(printers.Output(kQueue)).isEmpty());
}

// Registers the class with the shared Qt Test program under the name "printout".
VORANDEL_QT_TEST(PrintoutTest, "printout")

}  // namespace printout_test

#include "printout_test.moc"
