/*
 * Prints a synthetic sterilizer cycle from CyclePlot to PDF files and reads back the words and
 * their millimetre positions to check what each print mode puts on paper. It checks the whole
 * cycle under the page texts, the span the window shows, labels 8 mm apart at 240 mm/h, and as
 * many pages as a long cycle needs. It also checks that no time-scale text remains after switching
 * back, that a document that cannot open is reported, and that spans without a 2-minute mark get
 * end-time labels. Set_Up_Cycle fills the plot, Cycle_Texts gives the page texts, and Clock_Labels
 * turns hh:mm:ss words into seconds of the day ordered left to right.
 */
#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/graph_printing.h"
#include "gui/viewers/plot_canvas.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace graph_printing_test {

namespace {

// A sterilizer cycle of `seconds` samples from `start`: recorder and controller channels on a
// temperature and a pressure axis, the sterilizing temperature marked.
void Set_Up_Cycle(CyclePlot& plot, int seconds, const QString& start) {
    // One sample per second: index k lies k seconds after start, so 3601 samples cover one hour
    // with both ends.
    std::vector<float> temperature(static_cast<size_t>(seconds)), pressure(temperature.size());
    for (int k = 0; k < seconds; ++k) {
        // phase runs from 0 to just under 1, so each curve rises and falls once: temperature from
        // 60 up to about 135 and back, pressure from -0.8 up to about 2.2, both inside the axis
        // ranges set below.
        const double phase = static_cast<double>(k) / seconds;
        temperature[static_cast<size_t>(k)] = static_cast<float>(60 + 75 * std::sin(phase * 3.14159));
        pressure[static_cast<size_t>(k)] = static_cast<float>(-0.8 + 3 * std::sin(phase * 3.14159) * std::sin(phase * 3.14159));
    }
    const long long n = seconds;
    // Series 1 and 3 share the temperature data, series 2 and 4 the pressure data.
    plot.Set_Series_Data(1, n, temperature);
    plot.Set_Series_Data(2, n, pressure);
    plot.Set_Series_Data(3, n, temperature);
    plot.Set_Series_Data(4, n, pressure);
    plot.Set_Axis_Range(1, 50, 150);
    plot.Set_Axis_Range(2, -1, 3);
    // The labels the tests read are times of day counted from start, 120 s apart on every printout
    // checked.
    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), 0xFF0000, QStringLiteral("TIME"), start);
    plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), 0xFF, 1, 3);
    plot.Set_Value_Axis(QStringLiteral("Bar"), 0.25, QStringLiteral("0.#0"), 0xFF0000, 2, 4);
    plot.Set_Reference_Line(134, 3, 1);
    plot.Set_Series_Color(1, 0xA804AA);
    plot.Set_Series_Color(2, 0x1C8C31, 0);
    plot.Set_Series_Color(3, 0xFF);
    plot.Set_Series_Color(4, 0xFF0000, 0);
    plot.Refresh();
}

// The texts of a cycle without a sterilization plateau.
Graph_Page_Texts Cycle_Texts(const QString& time_scale) {
    // Every sterilization value is N.A., as for a cycle without a plateau; Time_Scale is the one
    // text the tests vary.
    Graph_Page_Texts texts;
    texts.Header = QStringLiteral("Ospedale Maggiore CSSD");
    texts.Title = QStringLiteral("Work Order: ZZ123400017");
    texts.Columns = {
        {{QStringLiteral("Machine"), QStringLiteral("Autoclave 3")},
         {QStringLiteral("Date"), QStringLiteral("14/12/26")},
         {QStringLiteral("Cycle"), QStringLiteral("Prion 134")},
         {QString(), QStringLiteral("N: 00017")},
         {QStringLiteral("Operator"), QStringLiteral("Rossi")}},
        {{QStringLiteral("Start sterilizing"), QStringLiteral("N.A.")},
         {QString(), QStringLiteral("Tc:N.A. - Pc:N.A.")},
         {QString(), QStringLiteral("Tr:N.A. - Pr:N.A.")},
         {QStringLiteral("End of sterilizing"), QStringLiteral("N.A.")},
         {QString(), QStringLiteral("Tc:N.A. - Pc:N.A.")},
         {QString(), QStringLiteral("Tr:N.A. - Pr:N.A.")}},
        {{QStringLiteral("Lasting of sterilization"), QStringLiteral("N.A.")},
         {QString(), QStringLiteral("Tcmin:N.A. - Tcmax:N.A.")},
         {QString(), QStringLiteral("Trmin:N.A. - Trmax:N.A.")},
         {QString(), kDelta_Sign + QStringLiteral("tmax: N.A.")},
         {QStringLiteral("F0"), QStringLiteral("N.A.")},
         {QStringLiteral("Sterilizing result"), QStringLiteral("Cycle OK")}}};
    texts.Signature_Caption = QStringLiteral("Signature");
    texts.Time_Scale = time_scale;
    return texts;
}

const QString k240_Scale = QStringLiteral("Time scale: 240 mm/h");

struct Clock_Label {
    int Seconds = 0;   // of the day
    double Centre = 0;  // mm from the paper's left edge
};

// The time-of-day labels of one page, from left to right.
std::vector<Clock_Label> Clock_Labels(const QList<Pdf_Word>& words, int page) {
    // Anchored so only words that are wholly a time of day count: 10:20:00 gives 10*3600 + 20*60 =
    // 37200 seconds.
    static const QRegularExpression kClock(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    std::vector<Clock_Label> labels;
    for (const Pdf_Word& word : words) {
        const auto match = kClock.match(word.Text);
        if (word.Page != page || !match.hasMatch()) continue;
        // Centre is the midpoint of the word's left and right edges.
        labels.push_back({match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt(),
                          (word.Left + word.Right) / 2});
    }
    // Sorted by position, not by the PDF's text order, so front() is the leftmost label and
    // neighbour differences are spacings.
    std::ranges::sort(labels, {}, &Clock_Label::Centre);
    return labels;
}

// Seconds from one time of day to a later one, across midnight.
int Seconds_Between(int from, int to) { return (to - from + 86400) % 86400; }

bool Has_Word(const QList<Pdf_Word>& words, const QString& text, int page) {
    // A word counts only if the one Find_Word returns lies on the page asked for.
    return Find_Word(words, text, page).Page == page;
}

}  // namespace

class GraphPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void a_page_printout_holds_the_whole_cycle_under_the_texts();
    void a_window_printout_holds_the_time_the_window_shows();
    void at_240_mm_per_hour_labels_2_minutes_apart_stand_8_mm_apart();
    void a_3_hour_cycle_at_240_mm_per_hour_fills_as_many_pages_as_its_length_needs();
    void after_a_240_mm_per_hour_printout_a_page_printout_has_no_time_scale();
    void a_printer_that_cannot_open_the_document_is_reported();
    void a_span_without_a_2_minute_mark_prints_the_times_of_its_ends();
};

void GraphPrintingTest::a_page_printout_holds_the_whole_cycle_under_the_texts() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    plot.resize(800, 400);
    Set_Up_Cycle(plot, 3601, QStringLiteral("10:00:00"));
    Pdf_Printer pdf(dir.Path(QStringLiteral("page.pdf")));
    const Print_Outcome outcome = plot.Print_Graph(kPrint_Page, pdf.printer, Cycle_Texts(QString()));
    QCOMPARE(outcome.Code, 0);
    // Printing turns the page to landscape (see the header check below), yet must give the printer
    // back in portrait.
    QCOMPARE(pdf.printer.pageLayout().orientation(), QPageLayout::Portrait);  // the printer is left as it was

    Keep_Printout(pdf.path);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    QCOMPARE(Pdf_Page_Count(pdf.path), 1);
    for (const char* text : {"Ospedale", "ZZ123400017", "Signature:", "Tc:N.A.", "Pc:N.A.", "Tcmin:N.A.", "F0:",
                             "OK", "°C", "Bar", "150.0", "50.0", "3.00", "-1.00", "Y1", "Y4"})
        QVERIFY2(Has_Word(words, QString::fromUtf8(text), 1), text);
    QVERIFY(Has_Word(words, kDelta_Sign + QStringLiteral("tmax:"), 1));
    // A page printout with an empty Time_Scale prints no time-scale text.
    QVERIFY(!Has_Word(words, QStringLiteral("mm/h"), 1));
    // Landscape: the header is centred across the long side of the paper.
    const Pdf_Word header = Find_Word(words, QStringLiteral("Ospedale"));
    const Pdf_Word header_end = Find_Word(words, QStringLiteral("CSSD"));
    // 297 mm is the long side of A4, so the header's midpoint must lie within 1 mm of 148.5 mm.
    QVERIFY(std::abs((header.Left + header_end.Right) / 2 - 297.0 / 2) < 1);
    // The texts stand above the plot.
    const std::vector<Clock_Label> labels = Clock_Labels(words, 1);
    QVERIFY(!labels.empty());
    // Y grows downward: the bottom of Operator lies above the top of the value axis's highest
    // label.
    QVERIFY(Find_Word(words, QStringLiteral("Operator:")).Bottom < Find_Word(words, QStringLiteral("150.0")).Top);
    // The whole hour from its first second to its last.
    QCOMPARE(labels.front().Seconds, 10 * 3600);
    // The last label is the 11:00:00 mark or, when that one falls off the edge, the one 2 minutes
    // before.
    QVERIFY(labels.back().Seconds >= 11 * 3600 - 120);
}

void GraphPrintingTest::a_window_printout_holds_the_time_the_window_shows() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    plot.resize(800, 400);
    Set_Up_Cycle(plot, 3601, QStringLiteral("10:00:00"));
    // Seconds since the cycle's start: 1200 to 2400 is 10:20:00 to 10:40:00.
    plot.Canvas()->Time_Axis()->setRange(1200, 2400);  // as dragging and zooming leave it
    QCOMPARE(plot.Model().Shown_Time().Minimum, 1200.0);

    Pdf_Printer pdf(dir.Path(QStringLiteral("window.pdf")));
    QCOMPARE(plot.Print_Graph(kPrint_Window, pdf.printer, Cycle_Texts(QString())).Code, 0);
    const std::vector<Clock_Label> labels = Clock_Labels(Read_Pdf_Words(pdf.path), 1);
    // 10:20:00 to 10:40:00 every 2 minutes (a label on the very edge may fall off).
    QVERIFY(labels.size() >= 10);
    QCOMPARE(labels.front().Seconds, 10 * 3600 + 20 * 60);
    QVERIFY(labels.back().Seconds >= 10 * 3600 + 38 * 60 && labels.back().Seconds <= 10 * 3600 + 40 * 60);
    for (size_t i = 1; i < labels.size(); ++i) QCOMPARE(labels[i].Seconds - labels[i - 1].Seconds, 120);

    // The washer's window mode prints the same way; the page mode is back to the whole cycle.
    Pdf_Printer washer(dir.Path(QStringLiteral("washer.pdf")));
    // Each mode prints on its own printer; the page mode run after the window modes starts again
    // at 10:00:00, so the window's range does not carry into it.
    QCOMPARE(plot.Print_Graph(kPrint_Window_Washer, washer.printer, Cycle_Texts(QString())).Code, 0);
    QCOMPARE(Clock_Labels(Read_Pdf_Words(washer.path), 1).front().Seconds, 10 * 3600 + 20 * 60);
    Pdf_Printer page(dir.Path(QStringLiteral("page.pdf")));
    QCOMPARE(plot.Print_Graph(kPrint_Page_Washer, page.printer, Cycle_Texts(QString())).Code, 0);
    QCOMPARE(Clock_Labels(Read_Pdf_Words(page.path), 1).front().Seconds, 10 * 3600);
}

void GraphPrintingTest::at_240_mm_per_hour_labels_2_minutes_apart_stand_8_mm_apart() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    // Starting at 09:59:30, the first 2-minute mark is 10:00:00, 30 s in.
    Set_Up_Cycle(plot, 1800, QStringLiteral("09:59:30"));
    Pdf_Printer pdf(dir.Path(QStringLiteral("240.pdf")));
    QCOMPARE(plot.Print_Graph_240mmh(pdf.printer, Cycle_Texts(k240_Scale)).Code, 0);
    QCOMPARE(Pdf_Page_Count(pdf.path), 1);
    Keep_Printout(pdf.path);
    const std::vector<Clock_Label> labels = Clock_Labels(Read_Pdf_Words(pdf.path), 1);
    // The page's axis runs on at the same scale past the end of the half-hour cycle.
    QVERIFY(labels.size() >= 15);
    QCOMPARE(labels.front().Seconds, 10 * 3600);
    for (size_t i = 1; i < labels.size(); ++i) {
        QCOMPARE(labels[i].Seconds - labels[i - 1].Seconds, 120);
        const double apart = labels[i].Centre - labels[i - 1].Centre;
        // 240 mm per hour is 4 mm per minute, so 120 s make 8 mm, checked to within 0.1 mm.
        QVERIFY2(std::abs(apart - 8) < 0.1, qPrintable(QStringLiteral("%1 mm apart").arg(apart)));
    }
}

void GraphPrintingTest::a_3_hour_cycle_at_240_mm_per_hour_fills_as_many_pages_as_its_length_needs() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    // 10800 samples from 22:30:00 end at 01:30:00 the next day, 720 mm of axis at 240 mm/h.
    Set_Up_Cycle(plot, 3 * 3600, QStringLiteral("22:30:00"));  // runs past midnight
    Pdf_Printer pdf(dir.Path(QStringLiteral("3h.pdf")));
    const Graph_Page_Texts texts = Cycle_Texts(k240_Scale);
    QCOMPARE(plot.Print_Graph_240mmh(pdf.printer, texts).Code, 0);
    Keep_Printout(pdf.path);
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf.path);
    const int pages = Pdf_Page_Count(pdf.path);

    // The axis goes on from page to page: what lies between a label of page 1 and one of page 2 is
    // the rest of page 1's axis and the start of page 2's, at 15 s per millimetre.
    const std::vector<Clock_Label> first = Clock_Labels(words, 1), second = Clock_Labels(words, 2);
    QVERIFY(!first.empty() && !second.empty());
    // Axis length per page: the seconds between the first labels of pages 1 and 2, at 15 s per mm,
    // minus how far right the page 2 label stands. E.g. 22:30:00 at 30 mm on page 1 and 23:34:00
    // at 40 mm on page 2 are 3840 s or 256 mm apart, giving 256 - 10 = 246 mm per page.
    const double axis_mm =
        Seconds_Between(first.front().Seconds, second.front().Seconds) / 15.0 - (second.front().Centre - first.front().Centre);
    QVERIFY2(std::abs(axis_mm - Time_Axis_Mm_Per_Page(plot.Model(), pdf.printer)) < 0.2, qPrintable(QString::number(axis_mm)));
    qInfo("time axis per 240 mm/h page: %.1f mm", axis_mm);
    // 720 mm of cycle over the measured length per page: with 246 mm, ceil(2.93) = 3 pages.
    QCOMPARE(pages, static_cast<int>(std::ceil(720 / axis_mm)));
    // Pages_At_240mmh must predict the same count from the model and printer without printing.
    QCOMPARE(Pages_At_240mmh(plot.Model(), pdf.printer, texts), pages);

    // The whole cycle is there, midnight included: the last page holds its end, 01:30:00.
    QCOMPARE(first.front().Seconds, 22 * 3600 + 30 * 60);
    const std::vector<Clock_Label> last = Clock_Labels(words, pages);
    // 01:30:00 is 5400 seconds of the day, the cycle's last second.
    QVERIFY(std::ranges::any_of(last, [](const Clock_Label& label) { return label.Seconds == 3600 + 30 * 60; }));
    for (int page = 1; page <= pages; ++page) {
        QVERIFY(Has_Word(words, QStringLiteral("mm/h"), page));
        QVERIFY(Has_Word(words, QStringLiteral("150.0"), page));
        QVERIFY(Has_Word(words, QStringLiteral("-1.00"), page));
        // The work order title heads only page 1; the scale text and both value axes repeat on
        // every page.
        QCOMPARE(Has_Word(words, QStringLiteral("ZZ123400017"), page), page == 1);
        const std::vector<Clock_Label> labels = Clock_Labels(words, page);
        // Wrapped neighbours still check: 23:58:00 to 00:00:00 is (0 - 86280 + 86400) % 86400 =
        // 120.
        for (size_t i = 1; i < labels.size(); ++i) QCOMPARE(Seconds_Between(labels[i - 1].Seconds, labels[i].Seconds), 120);
    }
}

void GraphPrintingTest::after_a_240_mm_per_hour_printout_a_page_printout_has_no_time_scale() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    Set_Up_Cycle(plot, 7200, QStringLiteral("10:00:00"));
    Graph_Page_Texts texts = Cycle_Texts(k240_Scale);
    Pdf_Printer scaled(dir.Path(QStringLiteral("240.pdf")));
    QCOMPARE(plot.Print_Graph_240mmh(scaled.printer, texts).Code, 0);
    // Two hours is 480 mm at 240 mm/h, more than one page, so the scale text must be on page 2 as
    // well.
    QVERIFY(Has_Word(Read_Pdf_Words(scaled.path), QStringLiteral("mm/h"), 2));

    // With the scale text cleared, the same plot's page printout must fit the whole two hours on
    // one page, nothing left of the scaled layout.
    texts.Time_Scale.clear();
    Pdf_Printer page(dir.Path(QStringLiteral("page.pdf")));
    QCOMPARE(plot.Print_Graph(kPrint_Page, page.printer, texts).Code, 0);
    const QList<Pdf_Word> words = Read_Pdf_Words(page.path);
    QCOMPARE(Pdf_Page_Count(page.path), 1);
    QVERIFY(!Has_Word(words, QStringLiteral("scale:"), 1));
    QCOMPARE(Clock_Labels(words, 1).front().Seconds, 10 * 3600);
    QVERIFY(Clock_Labels(words, 1).back().Seconds > 11 * 3600 + 45 * 60);  // the whole two hours on the page
}

void GraphPrintingTest::a_printer_that_cannot_open_the_document_is_reported() {
    Gui_Test_Dir dir;
    CyclePlot plot;
    Set_Up_Cycle(plot, 600, QStringLiteral("10:00:00"));
    // The folder is never created, so the PDF cannot be opened.
    const QString unwritable = dir.Path(QStringLiteral("missing-folder/graph.pdf"));
    // Pass 0 runs the page print and pass 1 the 240 mm/h print; both must report code 1 with the
    // path in the error.
    for (int which = 0; which < 2; ++which) {
        Pdf_Printer pdf(unwritable);
        const Print_Outcome outcome = which == 0 ? plot.Print_Graph(kPrint_Page, pdf.printer, Cycle_Texts(QString()))
                                                 : plot.Print_Graph_240mmh(pdf.printer, Cycle_Texts(k240_Scale));
        QCOMPARE(outcome.Code, 1);
        QVERIFY2(outcome.Error.contains(unwritable), qPrintable(outcome.Error));
    }
    Pdf_Printer pdf(dir.Path(QStringLiteral("mode3.pdf")));
    // Mode 3 must also fail with a message and leave no file behind.
    const Print_Outcome outcome = plot.Print_Graph(3, pdf.printer, Cycle_Texts(QString()));
    QCOMPARE(outcome.Code, 1);
    QVERIFY(!outcome.Error.isEmpty());
    QVERIFY(!QFile::exists(pdf.path));
}

void GraphPrintingTest::a_span_without_a_2_minute_mark_prints_the_times_of_its_ends() {
    Gui_Test_Dir dir;
    // No case's span holds a 2-minute mark: 1230 to 1290 s is 10:20:30 to 10:21:30, and 100
    // samples from 10:00:10 end at 10:01:49.
    const struct {
        const char* what;
        int mode;
        int seconds;
        const char* start;
        double from, to;  // the window shown; to <= from: the whole cycle
        int first, last;  // the times of day the printout must name
    } cases[] = {
        {"zoomed window", kPrint_Window, 3601, "10:00:00", 1230, 1290, 10 * 3600 + 20 * 60 + 30, 10 * 3600 + 21 * 60 + 30},
        {"zoomed washer window", kPrint_Window_Washer, 3601, "10:00:00", 1230, 1290, 10 * 3600 + 20 * 60 + 30,
         10 * 3600 + 21 * 60 + 30},
        {"short cycle", kPrint_Page, 100, "10:00:10", 0, 0, 10 * 3600 + 10, 10 * 3600 + 10 + 99},
        {"short washer cycle", kPrint_Page_Washer, 100, "10:00:10", 0, 0, 10 * 3600 + 10, 10 * 3600 + 10 + 99},
    };
    for (const auto& c : cases) {
        CyclePlot plot;
        plot.resize(800, 400);
        Set_Up_Cycle(plot, c.seconds, QString::fromLatin1(c.start));
        // Only the zoomed cases narrow the axis; the short cycles print whole.
        if (c.to > c.from) plot.Canvas()->Time_Axis()->setRange(c.from, c.to);
        Pdf_Printer pdf(dir.Path(QStringLiteral("%1.pdf").arg(QLatin1String(c.what))));
        QCOMPARE(plot.Print_Graph(c.mode, pdf.printer, Cycle_Texts(QString())).Code, 0);
        // The printout is kept under a name made from the case, with blanks turned to underscores.
        Keep_Printout(pdf.path, QStringLiteral("time_axis_%1.pdf").arg(QString::fromLatin1(c.what).replace(u' ', u'_')));
        const std::vector<Clock_Label> labels = Clock_Labels(Read_Pdf_Words(pdf.path), 1);
        QVERIFY2(labels.size() == 2, c.what);
        QVERIFY2(labels.front().Seconds == c.first, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what)).arg(labels.front().Seconds)));
        // The last end may land a second off the exact sample time.
        QVERIFY2(std::abs(labels.back().Seconds - c.last) <= 1,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what)).arg(labels.back().Seconds)));
        // The two labels stand at the ends of the axis, the first left of the last.
        QVERIFY2(labels.back().Centre - labels.front().Centre > 100, c.what);
    }
}

VORANDEL_QT_TEST(GraphPrintingTest, "graph_printing")

}  // namespace graph_printing_test

#include "graph_printing_test.moc"
