/*
 * Drives the sterilizer viewer's four print buttons against a PDF printer provider, then checks
 * the output by reading back words, page counts, rendered pixels and barcodes from the PDF. Each
 * test opens a cycle archive written into its own folder, through a fixture that registers the
 * viewer under "Graph" and stores the queue as the chosen text printer. TearDown unloads every
 * form and resets the registrations. Notices and progress windows go to a recording prompts
 * object, so tests compare the exact messages each click produced. They clear that list between
 * rounds where the Verbose flag changes what gets reported.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <algorithm>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/common/window_helpers.h"
#include "gui/printing/code39.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "support/gui_test_support.h"
#include "support/golden_files.h"

namespace sterilizer_printouts_gtest {

namespace {

// The only queue the tests' printer provider offers; SetUp stores it as the chosen printer, and
// the first test checks that other spellings of it are not accepted.
const QString kQueue = QStringLiteral("Vorandel PDF");

// Fixture whose folder and prompt recorder are members, so they are created before any window
// opens and TearDown unloads those windows before the members go.
class Sterilizer_Printouts : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        // Registration has to come before Open, because Open_File_Viewer builds the viewer through
        // the factory stored under this name.
        Register_File_Viewer("Graph", []() -> File_Viewer_Window* { return new Graph(); });
        Text_Printer = kQueue;
    }
    void TearDown() override {
        // Unloading every loaded form keeps a window from one test from being found by Find_Form
        // in the next.
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        Reset_File_Viewers();
    }

    // Opens a panel cycle in the viewer; the golden one unless lines are given.
    Graph* Open(const QString& name, QStringList lines = {}) {
        if (lines.isEmpty()) lines = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
        // The window is looked up by name after opening; qobject_cast gives null if the form found
        // is not a Graph, which every test guards with ASSERT_NE.
        Open_File_Viewer("Graph", dir.Write_Archive(name, lines), Other_Cycle_Viewer::Keep_Open);
        return qobject_cast<Graph*>(Find_Form("Graph"));
    }

    Gui_Test_Dir dir;
    Recording_Prompts prompts;
};

// Joins the words of one page, or of all pages when page is 0, with single spaces, so a phrase the
// PDF splits into several words can still be found with contains.
QString Page_Text(const QList<Pdf_Word>& words, int page = 0) {
    QStringList texts;
    for (const Pdf_Word& word : words)
        if (page == 0 || word.Page == page) texts << word.Text;
    return texts.join(u' ');
}

// The success notice in the recorder's own format: icon number, a colon and a space, then text
// 275.
QString Done() { return QStringLiteral("%1: %2").arg(Icon_Information).arg(Get_Text(275)); }

// A vacuum test: no sterilizing temperature, so no plateau, and ended OK.
QStringList Vacuum_Test_Lines() {
    QStringList lines = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    // Index 8 holds the golden file's cycle line and index 11 its sterilizing temperature line.
    lines[8] = QStringLiteral("PLC Cycle number: 7 - Vacuum test");
    lines[11] = QStringLiteral("Sterilizing temperature: N.A.(-1)");
    return lines;
}

}  // namespace

// An empty, unknown or case-differing stored printer must make each of the four buttons report
// text 230 as a critical notice, and nothing may reach the PDF output.
TEST_F(Sterilizer_Printouts, WithoutTheChosenPrinterEveryPrintoutShowsText230AndNoProgressWindow) {
    // The provider offers just the one queue and writes its PDF under the test folder.
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Graph* window = Open("ZZ0200001.VRK");
    ASSERT_NE(window, nullptr);
    // With Verbose off, the graph, 240 mm/h and events printouts record no success notice, so any
    // message here comes from the failure.
    window->Verbose = false;
    // The lower-case spelling checks that the printer name must match exactly, not just ignoring
    // case.
    for (const QString& stored : {QString(), QStringLiteral("Gone Away"), QStringLiteral("vorandel pdf")}) {
        SCOPED_TRACE(stored.toStdString());
        Text_Printer = stored;
        prompts.Messages.clear();
        window->Print_Command_Click();
        window->Print_Window_Command_Click();
        window->Print_240mmh_Command_Click();
        window->Print_Events_Command_Click();
        const QString missing = QStringLiteral("%1: %2").arg(Icon_Critical).arg(Get_Text(230));
        EXPECT_EQ(prompts.Messages, (QStringList{missing, missing, missing, missing}));
    }
    // No progress window with text 225 in its title was opened in any of the three rounds.
    EXPECT_TRUE(prompts.Progress_Windows.filter(Get_Text(225)).isEmpty());
    EXPECT_FALSE(QFile::exists(printers.Output(kQueue)));
    // Even the failed 240 mm/h click leaves the report's time scale empty.
    EXPECT_EQ(window->Report().Time_Scale, "");
}

TEST_F(Sterilizer_Printouts, GraphPrintoutsReportDoneAsTheirRowSaysAndThe240PrintoutAloneCarriesItsScale) {
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    const QString pdf = printers.Output(kQueue);
    Graph* window = Open("ZZ0200001.VRK");
    ASSERT_NE(window, nullptr);
    const QString scale = Get_Text(372.5) + QStringLiteral(": 240 mm/h");
    const QString scale_word = QStringLiteral("mm/h");

    window->Verbose = false;
    // A successful print with Verbose off records no notice, and the report holds the scale line
    // that page 1 of the PDF must also carry.
    window->Print_240mmh_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_EQ(window->Report().Time_Scale, scale);
    QList<Pdf_Word> words = Read_Pdf_Words(pdf);
    EXPECT_TRUE(Page_Text(words, 1).contains(scale)) << Page_Text(words, 1).toStdString();
    EXPECT_TRUE(Page_Text(words, 1).contains("ZZ0200001"));

    // A plain graph print resets the scale to empty, fits on one page and contains no "mm/h"
    // anywhere.
    window->Print_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());
    EXPECT_EQ(window->Report().Time_Scale, "");
    words = Read_Pdf_Words(pdf);
    EXPECT_EQ(Pdf_Page_Count(pdf), 1);
    EXPECT_FALSE(Page_Text(words).contains(scale_word));
    EXPECT_TRUE(Page_Text(words).contains("ANNA BIANCHI"));

    // The window printout reports text 275 even with Verbose off, unlike the other three buttons.
    window->Print_Window_Command_Click();
    EXPECT_EQ(prompts.Messages, QStringList{Done()});
    EXPECT_EQ(Pdf_Page_Count(pdf), 1);

    // With Verbose on, each of the three prints records the success notice.
    window->Verbose = true;
    prompts.Messages.clear();
    window->Print_Command_Click();
    window->Print_240mmh_Command_Click();
    window->Print_Events_Command_Click();
    EXPECT_EQ(prompts.Messages, (QStringList{Done(), Done(), Done()}));
    const QString progress = QStringLiteral("%1: %2 / %3").arg(Icon_Printer).arg(Get_Text(4), Get_Text(225));
    // Every progress window recorded so far shares one title built from text 4 and text 225, and
    // Progress_Open back at 0 shows none was left open.
    EXPECT_EQ(prompts.Progress_Windows.filter(Get_Text(225)), QStringList(6, progress));
    EXPECT_EQ(prompts.Progress_Open, 0);
}

TEST_F(Sterilizer_Printouts, AFailedPrintoutShowsItsErrorAndNeverText275) {
    // A folder that is a file: nothing can be written below it.
    dir.Write_Lines(QStringLiteral("not-a-folder"), {QStringLiteral("x")});
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QStringLiteral("not-a-folder")));
    Graph* window = Open("ZZ0200001.VRK");
    ASSERT_NE(window, nullptr);
    window->Print_Command_Click();
    window->Print_240mmh_Command_Click();
    window->Print_Window_Command_Click();
    window->Print_Events_Command_Click();
    // Each of the four buttons adds exactly one message, and each must be critical and lack the
    // success text.
    ASSERT_EQ(prompts.Messages.size(), 4);
    for (const QString& message : prompts.Messages) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("%1: ").arg(Icon_Critical))) << message.toStdString();
        EXPECT_FALSE(message.contains(Get_Text(275)));
    }
    // The fourth message, from the events printout, uses the generic printing error text.
    EXPECT_TRUE(prompts.Messages[3].startsWith(
        QStringLiteral("%1: Error in printing. Please report this code to developers:  / ").arg(Icon_Critical)))
        << prompts.Messages[3].toStdString();
    EXPECT_EQ(prompts.Progress_Open, 0);
}

TEST_F(Sterilizer_Printouts, TheEventListPrintsTheHeaderBlockEveryEventAndNoPageHeaderOnLaterPages) {
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    QStringList lines = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    // Two hundred events named E001 to E200, the minutes taken as n mod 60; for example n=75 gives
    // "08:15:00 Door event E075", enough to run onto several pages.
    for (int n = 1; n <= 200; ++n) lines << QStringLiteral("08:%1:00 Door event E%2").arg(n % 60, 2, 10, QChar(u'0')).arg(n, 3, 10, QChar(u'0'));
    Graph* window = Open("ZZ0200001.VRK", lines);
    ASSERT_NE(window, nullptr);
    window->Verbose = false;
    window->Print_Events_Command_Click();
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join(u'\n').toStdString();
    const QString pdf = printers.Output(kQueue);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf);
    const int pages = Pdf_Page_Count(pdf);
    // At least three pages, so the checks on later pages below have pages to look at.
    EXPECT_GE(pages, 3);
    for (int n = 1; n <= 200; ++n) {
        const Pdf_Word word = Find_Word(words, QStringLiteral("E%1").arg(n, 3, 10, QChar(u'0')));
        EXPECT_GT(word.Page, 0) << n;
        // The first word on each event's line must start about 15.5 mm from the left on whatever
        // page it lands, so page breaks do not shift the layout.
        EXPECT_NEAR(Words_Near(words, word.Page, word.Top).first().Left, 15.5, 1.0) << n;
    }
    // The program title heads page 1 only; no page carries a number.
    const QString title = Get_Text(4);
    EXPECT_TRUE(Page_Text(words, 1).contains(title));
    for (int page = 2; page <= pages; ++page) {
        EXPECT_FALSE(Page_Text(words, page).contains(title)) << page;
        EXPECT_FALSE(Page_Text(words, page).contains(QStringLiteral("Pag."))) << page;
    }
}

TEST_F(Sterilizer_Printouts, WithoutPlateauTheHeaderReadsNotAvailableAndATestGetsASecondDelta) {
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Graph* window = Open("ZZ0200001.VRK", Vacuum_Test_Lines());
    ASSERT_NE(window, nullptr);
    // Asserted before printing, so the header checks below are known to run on a cycle the viewer
    // treats as a test.
    ASSERT_EQ(window->Report().Test_Note, "pmax <= 13mbar");
    window->Print_Events_Command_Click();
    const QList<Pdf_Word> words = Read_Pdf_Words(printers.Output(kQueue));
    const QString text = Page_Text(words, 1);
    // Each header pair prints N.A. for both values when there is no plateau.
    EXPECT_TRUE(text.contains(QStringLiteral("Tc:N.A. - Pc:N.A."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tr:N.A. - Pr:N.A.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tcmin:N.A. - Tcmax:N.A.")));
    // Both delta items stand on one line, the test note 5 mm or more after the "tmax" text.
    const Pdf_Word tmax = Find_Word(words, QStringLiteral("\u0394tmax:"));
    ASSERT_GT(tmax.Page, 0) << text.toStdString();
    const QList<Pdf_Word> line = Words_Near(words, 1, tmax.Top);
    // The first word on the Δtmax line to the right of that label is taken as its value.
    const auto after = std::find_if(line.begin(), line.end(), [&](const Pdf_Word& w) { return w.Left > tmax.Left; });
    ASSERT_NE(after, line.end());
    const Pdf_Word na = *after;
    EXPECT_EQ(na.Text, "N.A.");
    const Pdf_Word note = Find_Word(words, QStringLiteral("\u0394pmax"));
    // The test note must be the word directly after that value on the same line.
    EXPECT_EQ(note.Left, line[std::distance(line.begin(), after) + 1].Left);
    ASSERT_GT(note.Page, 0) << text.toStdString();
    EXPECT_NEAR(note.Top, tmax.Top, 0.5);
    // 4.5 leaves half a millimetre of rounding under the 5 mm gap required above.
    EXPECT_GE(note.Left - na.Right, 4.5);
    EXPECT_EQ(Pdf_Page_Count(printers.Output(kQueue)), 1);
}

// Measures the barcode in the rendered page: bar count, centre and width against the Code 39
// symbol, the left frame line's width, and the plain code's centre.
TEST_F(Sterilizer_Printouts, TheHeaderBarsAreZintsCentredBetween82MmAndTheRightEdge) {
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Graph* window = Open("ZZ123400017.VRK");
    ASSERT_NE(window, nullptr);
    window->Print_Events_Command_Click();
    const QString pdf = printers.Output(kQueue);
    const QImage page = Render_Pdf_Page(pdf, 1);
    ASSERT_FALSE(page.isNull());
    const double paper = Pdf_Paper_Width(pdf);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf);
    // The plain code stands under the bars; a row 3 mm above it crosses every bar.
    Pdf_Word plain;
    // The last word on page 1 equal to the code and right of 82 mm is the plain code under the
    // bars; the Left test skips any copy of the code further left.
    for (const Pdf_Word& word : words)
        if (word.Page == 1 && word.Text == QStringLiteral("ZZ123400017") && word.Left > 82) plain = word;
    ASSERT_GT(plain.Page, 0);
    // Converts the render resolution to dots per millimetre; for example 254 dpi gives 10 dots per
    // mm.
    const double dots_per_mm = kRender_Dpi / 25.4;
    const int row = static_cast<int>((plain.Top - 3) * dots_per_mm);
    // The scan runs from 83 mm to 11 mm before the paper's right edge, keeping the left frame
    // line, found at 8 to 14 mm below, out of it.
    const int from = static_cast<int>(83 * dots_per_mm), to = static_cast<int>((paper - 11) * dots_per_mm);
    std::vector<std::pair<int, int>> bars;
    for (int x = from; x < to; ++x) {
        const bool dark = qGray(page.pixel(x, row)) < 128;
        // A dark pixel right after the last bar's end extends that bar; any other dark pixel
        // starts a new one, so each run of dark pixels becomes one first/last pair.
        if (dark && (bars.empty() || bars.back().second != x - 1)) bars.push_back({x, x});
        else if (dark) bars.back().second = x;
    }
    const Code39_Symbol symbol = Code39_Bars(QStringLiteral("ZZ123400017"));
    // Every bar of the symbol must appear as its own run along the row.
    ASSERT_EQ(bars.size(), symbol.Bars.size());
    const double left = bars.front().first / dots_per_mm, right = (bars.back().second + 1) / dots_per_mm;
    // The centre must sit half a millimetre right of the midpoint between 82 mm and 10 mm before
    // the right edge; on 210 mm paper that is (82 + 200) / 2 + 0.5 = 141.5 mm.
    EXPECT_NEAR((left + right) / 2, (82 + paper - 10) / 2 + 0.5, 0.5);
    // The width is the symbol's module count at 0.4 mm each; for example 150 modules give 60 mm.
    EXPECT_NEAR(right - left, symbol.Modules * 0.4, 0.5);
    // The frame's left edge, crossed by the same row, is a line of about 0.6 mm on any printer.
    int frame_dots = 0;
    for (int x = static_cast<int>(8 * dots_per_mm); x < static_cast<int>(14 * dots_per_mm); ++x)
        if (qGray(page.pixel(x, row)) < 128) ++frame_dots;
    EXPECT_NEAR(frame_dots / dots_per_mm, 0.635, 0.3);
    // The plain code is centred the same way.
    EXPECT_NEAR((plain.Left + plain.Right) / 2, (left + right) / 2, 1.0);
}

// A barcode reader reads the header's bars back as the work-order code; a code Code 39 cannot carry
// gets no bars but keeps their room, so every row below stands where it stands under bars.
TEST_F(Sterilizer_Printouts, TheHeaderBarsReadBackAsTheCodeAndACodeWithoutBarsKeepsTheirRoom) {
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    // What one printout yields: its code, the barcodes read from page 1, and the tops of the plain
    // code, the first Tc word and the first Tr word.
    struct Printed {
        QString code;
        QStringList read;
        double code_top = 0, tc_top = 0, tr_top = 0;
    };
    QList<Printed> printed;
    // AB_12 contains an underscore, which is outside the Code 39 character set, so it must print
    // without bars.
    for (const QString& code : {QStringLiteral("ZZ123400017"), QStringLiteral("AB_12")}) {
        SCOPED_TRACE(code.toStdString());
        Graph* window = Open(code + QStringLiteral(".VRK"));
        ASSERT_NE(window, nullptr);
        window->Verbose = false;
        window->Print_Events_Command_Click();
        const QString pdf = printers.Output(kQueue);
        Keep_Printout(pdf, QStringLiteral("sterilizer_header_%1.pdf").arg(code));
        const QList<Pdf_Word> words = Read_Pdf_Words(pdf);
        Printed p{code, Read_Barcodes(pdf, 1)};
        for (const Pdf_Word& word : words) {
            if (word.Page != 1) continue;
            if (word.Text == code && word.Left > 82) p.code_top = word.Top;
            // The zero checks let only the first word starting with Tc: or Tr: set its top, so
            // later matches do not overwrite it.
            if (word.Text.startsWith(QStringLiteral("Tc:")) && p.tc_top == 0) p.tc_top = word.Top;
            if (word.Text.startsWith(QStringLiteral("Tr:")) && p.tr_top == 0) p.tr_top = word.Top;
        }
        ASSERT_GT(p.code_top, 0);
        ASSERT_GT(p.tc_top, 0);
        printed << p;
        // Unloaded before the next code so Find_Form in Open finds the new window rather than this
        // one.
        Unload_Form(window);
    }
    EXPECT_EQ(printed[0].read, QStringList{printed[0].code});
    // No barcode is read from the header without bars, yet its code, Tc and Tr rows sit within 0.1
    // of where the barred header puts them.
    EXPECT_EQ(printed[1].read, QStringList());
    EXPECT_NEAR(printed[1].code_top, printed[0].code_top, 0.1);
    EXPECT_NEAR(printed[1].tc_top, printed[0].tc_top, 0.1);
    EXPECT_NEAR(printed[1].tr_top, printed[0].tr_top, 0.1);
}

}  // namespace sterilizer_printouts_gtest
