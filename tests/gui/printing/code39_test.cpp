/*
 * Checks Code39_Bars, which turns a code into bar positions and widths framed by start and stop
 * characters, and Print_Code39, which draws those bars on a Print_Surface. Codes that Code 39
 * cannot carry yield an empty symbol and a false return. The last test prints to a PDF, renders
 * its page and scans one pixel row, counting dark stripes and measuring where they are centred.
 */
#include <QtTest>

#include "gui/printing/code39.h"
#include "gui/printing/print_surface.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace code39_test {

namespace {

// Widths of the bars of one Code 39 character, narrow or wide, as the standard draws them.
QString Bar_Pattern(const Code39_Symbol& symbol, int character) {
    QString pattern;
    for (int bar = character * 5; bar < character * 5 + 5; ++bar)
        pattern += symbol.Bars[bar].Width > 1.5 ? u'W' : u'n';
    return pattern;
}

}  // namespace

class Code39Test : public QObject {
    Q_OBJECT

private slots:
    void a_work_order_code_gets_its_bars_with_start_and_stop();
    void a_code_code_39_cannot_carry_gets_no_bars();
    void printed_bars_read_back_as_dark_stripes();
};

void Code39Test::a_work_order_code_gets_its_bars_with_start_and_stop() {
    const Code39_Symbol symbol = Code39_Bars(QStringLiteral("ZZ123400017"));
    // Five bars per character: the start "*", eleven characters, the stop "*".
    QCOMPARE(int(symbol.Bars.size()), 13 * 5);
    // The bars of "*" are narrow, narrow, wide, wide, narrow; of "Z" narrow, wide, wide, narrow,
    // narrow; of "1" wide, narrow, narrow, narrow, wide.
    QCOMPARE(Bar_Pattern(symbol, 0), QStringLiteral("nnWWn"));
    // Index 1 is the first "Z" and index 3 the first "1", counting the start character as index 0.
    QCOMPARE(Bar_Pattern(symbol, 1), QStringLiteral("nWWnn"));
    QCOMPARE(Bar_Pattern(symbol, 3), QStringLiteral("WnnnW"));
    QCOMPARE(Bar_Pattern(symbol, 12), QStringLiteral("nnWWn"));
    // Left edges strictly increase, so no bar is out of order or coincides with another.
    for (size_t i = 1; i < symbol.Bars.size(); ++i) QVERIFY(symbol.Bars[i].Left > symbol.Bars[i - 1].Left);
    QCOMPARE(symbol.Bars.front().Left, 0.0);
    // The first bar starts at 0 and the last one ends exactly at the symbol's total width,
    // Modules.
    QCOMPARE(symbol.Bars.back().Left + symbol.Bars.back().Width, symbol.Modules);
}

void Code39Test::a_code_code_39_cannot_carry_gets_no_bars() {
    // Lowercase letters with an underscore, the empty string, embedded asterisks and an accented
    // letter are all rejected.
    for (const QString& code : {QStringLiteral("ab_c"), QString(), QStringLiteral("*ZZ1*"), QStringLiteral("ZZ\u00e91")})
        QVERIFY2(Code39_Bars(code).Empty(), qPrintable(code));
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("none.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    // For an invalid code, Print_Code39 returns false; the document is then aborted.
    QVERIFY(!Print_Code39(page, QStringLiteral("ab_c"), 10, 200, 20, 0.3, 8));
    page.Abort_Document();
}

void Code39Test::printed_bars_read_back_as_dark_stripes() {
    Gui_Test_Dir dir;
    Pdf_Printer pdf(dir.Path(QStringLiteral("bars.pdf")));
    Print_Surface page;
    QCOMPARE(page.Setup_Printer_Page(pdf.printer), 0);
    QVERIFY(Print_Code39(page, QStringLiteral("ZZ123400017"), 82, 200, 30, 0.4, 10));
    page.Set_Font_Name(QStringLiteral("Courier New"));
    page.Set_Font_Size(9);
    page.CurrentY = 41;
    page.CurrentX = 120;
    page.Print(QStringLiteral("ZZ123400017"));
    QCOMPARE(page.End_Document(), 0);

    const QImage image = Render_Pdf_Page(pdf.path, 1);
    QVERIFY(!image.isNull());
    // Converts millimetres to pixels at the render resolution; at 300 dpi, 35 mm gives
    // qRound(413.39) = 413.
    const auto dots = [](double mm) { return qRound(mm / 25.4 * kRender_Dpi); };
    // The row at 35 mm must cross the bars while staying clear of the text printed at y 41.
    const int row = dots(35);
    int stripes = 0;
    int first = -1;
    int last = -1;
    bool dark = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool ink = qGray(image.pixel(x, row)) < 128;
        // A stripe is counted at each change from light to dark; a grey level below 128 counts as
        // ink.
        if (ink && !dark) ++stripes;
        if (ink) {
            if (first < 0) first = x;
            last = x;
        }
        dark = ink;
    }
    QCOMPARE(stripes, 13 * 5);
    // Centred between 82 and 200 mm (drawn 0.5 mm right of the page scale's x).
    const double centre = (first + last + 1) / 2.0 / kRender_Dpi * 25.4;
    // The midpoint of 82 and 200 is 141, plus the 0.5 mm offset.
    QVERIFY2(std::abs(centre - (141 + 0.5)) < 0.5, qPrintable(QString::number(centre)));
    QVERIFY(Find_Word(Read_Pdf_Words(pdf.path), QStringLiteral("ZZ123400017")).Page == 1);
}

VORANDEL_QT_TEST(Code39Test, "code39")

}  // namespace code39_test

#include "code39_test.moc"
