/*
 * Prints a 200-line event list with Print_Event_List onto a PDF printer and reads the words back,
 * checking that the list continues on new pages in order. Every line must stay inside the
 * printable area at the same left edge, with nothing else printed. A second test swaps in a
 * printer that refuses a new page and expects a failed printout, one message and an empty output.
 * Event_Block supplies the lines, and Pdf_Printer_Provider maps the queue name to a PDF file in
 * the test folder.
 */
#include <QPrinter>
#include <QtTest>

#include "core/settings/settings.h"
#include "gui/common/twips.h"
#include "gui/printing/event_list_printout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace event_list_printout_test {

namespace {

const QString kQueue = QStringLiteral("Vorandel PDF");

// Lines with a word of their own each, as a panel's event section reads.
QString Event_Block(int count) {
    QString block;
    // Line n reads "12:MM:00 EVnnn door closed", where MM is n mod 60; n = 61 gives "12:01:00
    // EV061 door closed", four words per line.
    for (int n = 1; n <= count; ++n) block += QStringLiteral("12:%1:00 EV%2 door closed\r\n").arg(n % 60, 2, 10, QChar(u'0')).arg(n, 3, 10, QChar(u'0'));
    return block;
}

}  // namespace

class EventListPrintoutTest : public QObject {
    Q_OBJECT

private slots:
    void a_long_list_continues_on_new_pages_and_loses_no_line();
    void a_refused_page_stops_the_list_as_a_print_failure();
};

void EventListPrintoutTest::a_long_list_continues_on_new_pages_and_loses_no_line() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    // Output for kQueue goes to a PDF file in the test folder, read back through Output.
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    Text_Printer = kQueue;
    double top = 0, bottom = 0, left = 0;
    bool printed = false;
    QCOMPARE(Run_Printout({}, [&](Print_Surface& page) {
                 page.Set_Font_Name(QStringLiteral("Courier New"));
                 page.Set_Font_Size(10);
                 top = page.Top_Offset;
                 bottom = page.Bottom();
                 left = 15;
                 printed = Print_Event_List(page, Lines_Of(Event_Block(200)), 120, left);
             }),
             0);
    QVERIFY(printed);
    const QString pdf = printers.Output(kQueue);
    const int pages = Pdf_Page_Count(pdf);
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    const QList<Pdf_Word> words = Read_Pdf_Words(pdf);
    int last_page = 1;
    double last_top = 0;
    for (int n = 1; n <= 200; ++n) {
        const QString tag = QStringLiteral("EV%1").arg(n, 3, 10, QChar(u'0'));
        const Pdf_Word word = Find_Word(words, tag);
        QVERIFY2(word.Page > 0, qPrintable(tag));
        // In order, inside the printable area, at the same left edge on every page.
        QVERIFY2(word.Page > last_page || (word.Page == last_page && word.Top > last_top), qPrintable(tag));
        // Half a point of tolerance at the bottom edge of the printable area.
        QVERIFY2(word.Bottom <= bottom + 0.5, qPrintable(tag));
        last_page = word.Page;
        last_top = word.Top;
        const Pdf_Word line_start = Words_Near(words, word.Page, word.Top).first();
        // The first word on each line sits 0.5 right of the requested left edge, within 1.
        QVERIFY2(std::abs(line_start.Left - (left + 0.5)) < 1.0, qPrintable(QString::number(line_start.Left)));
        // When a line starts a new page, it must be printed near that page's top.
        if (n > 1 && word.Page != Find_Word(words, QStringLiteral("EV%1").arg(n - 1, 3, 10, QChar(u'0'))).Page)
            QVERIFY2(word.Top < top + 5, qPrintable(QString::number(word.Top)));  // the top of the new page
    }
    QCOMPARE(last_page, pages);
    // No header, footer or page number: every word on the pages belongs to an event line.
    for (const Pdf_Word& word : words)
        QVERIFY2(word.Text.startsWith(QStringLiteral("12:")) || word.Text.startsWith(QStringLiteral("EV")) ||
                     word.Text == QStringLiteral("door") || word.Text == QStringLiteral("closed"),
                 qPrintable(word.Text));
    // 200 lines of four words each: an exact count shows that no line was lost or printed twice.
    QCOMPARE(words.size(), 200 * 4);
}

void EventListPrintoutTest::a_refused_page_stops_the_list_as_a_print_failure() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    Pdf_Printer_Provider printers({kQueue}, dir.Path(QString()));
    // Replaces the printer that the provider hands out; with it, Run_Printout returns 1.
    printers.Make_Printer = [] { return std::make_unique<Paper_Out_Printer>(1); };
    Text_Printer = kQueue;
    bool printed = true;
    QCOMPARE(Run_Printout({}, [&](Print_Surface& page) {
                 page.Set_Font_Name(QStringLiteral("Courier New"));
                 printed = Print_Event_List(page, Lines_Of(Event_Block(200)), 40, 15);
             }),
             1);
    QVERIFY(!printed);
    QCOMPARE(prompts.Messages.size(), 1);
    QVERIFY2(prompts.Messages[0].contains(QStringLiteral("refused a new page")), qPrintable(prompts.Messages[0]));
    // The refused page leaves the output without any words.
    QVERIFY(Read_Pdf_Words(printers.Output(kQueue)).isEmpty());
}

VORANDEL_QT_TEST(EventListPrintoutTest, "event_list_printout")

}  // namespace event_list_printout_test

#include "event_list_printout_test.moc"
