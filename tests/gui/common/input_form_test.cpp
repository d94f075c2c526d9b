/*
 * Tests the text prompt that Input_Value opens and the InputForm it shows. Each answer test
 * registers a modal hook that types into the value box and then finishes the prompt by Enter, Esc,
 * a button or closing the window. It then checks the returned code and the globals Input_Result
 * and Input_Text. The layout tests build the form directly, show it, and compare its geometry with
 * twip sums converted by To_Pixels, allowing one pixel of rounding where positions are derived.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/common/input_form.h"
#include "gui/common/twips.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace input_form_test {

namespace {

// Runs Input_Value while `operate` works the open prompt.
uint8_t Ask(const QString& caption, const QString& Default, std::function<void(InputForm*)> operate) {
    // The hook is registered before Input_Value is called, because the prompt is worked from
    // inside the hook while Input_Value waits for the answer.
    When_Modal_Opens([operate](QWidget* modal) {
        // Any other modal that opens is ignored, so `operate` only ever receives an InputForm.
        if (auto* form = qobject_cast<InputForm*>(modal)) operate(form);
    });
    return Input_Value(caption, QStringLiteral("Find:"), Default);
}

}  // namespace

class InputFormTest : public QObject {
    Q_OBJECT

private slots:
    void the_operator_answers_the_prompt_data();
    void the_operator_answers_the_prompt();
    void the_value_box_starts_with_the_default_all_selected();
    void a_short_prompt_under_a_long_caption_takes_the_caption_width();
    void a_long_prompt_takes_its_own_width();
};

void InputFormTest::the_operator_answers_the_prompt_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("finish");  // 0 Enter, 1 Esc, 2 Ok button, 3 Cancel button, 4 close
    // The rows expect 1 when the typed text is confirmed and 2 for every way of backing out.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("enter confirms the typed text") << "ZZ0042" << 0 << 1 << "ZZ0042";
    // Esc discards the typed ZZ0042, so Input_Text falls back to the default AB12.
    QTest::newRow("esc keeps the default") << "ZZ0042" << 1 << 2 << "AB12";
    QTest::newRow("ok confirms the typed text") << "MM7" << 2 << 1 << "MM7";
    // An empty key string skips typing, so Ok confirms the untouched default.
    QTest::newRow("ok with the default unchanged") << "" << 2 << 1 << "AB12";
    QTest::newRow("cancel keeps the default") << "MM7" << 3 << 2 << "AB12";
    QTest::newRow("closing the window cancels") << "MM7" << 4 << 2 << "AB12";
}

void InputFormTest::the_operator_answers_the_prompt() {
    QFETCH(QString, keys);
    QFETCH(int, finish);
    QFETCH(int, result);
    QFETCH(QString, text);
    Gui_Test_Dir dir;
    const uint8_t answer = Ask(QStringLiteral("Find"), QStringLiteral("AB12"), [=](InputForm* form) {
        // The typed keys replace the whole default, because the box opens with all of its text
        // selected; ZZ0042 is therefore expected exactly, with no AB12 in front of it.
        if (!keys.isEmpty()) QTest::keyClicks(form->Valore_Text, keys);
        switch (finish) {
            case 0: QTest::keyClick(form->Valore_Text, Qt::Key_Return); break;
            case 1: QTest::keyClick(form->Valore_Text, Qt::Key_Escape); break;
            case 2: form->Ok_Command->click(); break;
            case 3: form->Cancel_Command->click(); break;
            // Finish code 4 and any other value close the window without pressing a button.
            default: form->close();
        }
    });
    QCOMPARE(int(answer), result);
    QCOMPARE(int(Input_Result), result);
    QCOMPARE(Input_Text, text);
}

void InputFormTest::the_value_box_starts_with_the_default_all_selected() {
    Gui_Test_Dir dir;
    InputForm form(QStringLiteral("Find"), QStringLiteral("Find:"), QStringLiteral("AB12"));
    QCOMPARE(form.Valore_Text->text(), QStringLiteral("AB12"));
    QCOMPARE(form.Valore_Text->selectedText(), QStringLiteral("AB12"));
    // Constructing the form sets the globals before anything is answered: the text starts as the
    // default and the result as 2, the same code that a cancel leaves.
    QCOMPARE(Input_Text, QStringLiteral("AB12"));
    QCOMPARE(int(Input_Result), 2);
}

void InputFormTest::a_short_prompt_under_a_long_caption_takes_the_caption_width() {
    Gui_Test_Dir dir;
    const QString caption = QStringLiteral("Search the work-order file for a text");
    InputForm form(caption, QStringLiteral("Find:"), QString());
    form.show();
    // When the caption is wider than the prompt, the window is the caption's text width plus 1500
    // twips.
    const int width = To_Pixels(Text_Width(form.font(), caption) + 1500);
    QCOMPARE(form.frameGeometry().width(), width);
    // The value box spans the window less 580 twips; the one-pixel slack absorbs twip-to-pixel
    // rounding.
    QVERIFY(std::abs(form.Valore_Text->width() - (width - To_Pixels(580))) <= 1);
    // Cancel against the right side, Ok 100 twips to its left, both 150 twips under the box.
    QVERIFY(std::abs(form.Cancel_Command->x() - (width - To_Pixels(300 + 855))) <= 1);
    QVERIFY(std::abs(form.Ok_Command->x() - (form.Cancel_Command->x() - To_Pixels(100 + 855))) <= 1);
    // QRect::bottom() is the last pixel inside the box, so +1 gives the first pixel below it
    // before the 150-twip gap is added.
    QVERIFY(std::abs(form.Ok_Command->y() - (form.Valore_Text->geometry().bottom() + 1 + To_Pixels(150))) <= 1);
}

void InputFormTest::a_long_prompt_takes_its_own_width() {
    Gui_Test_Dir dir;
    const QString prompt = QStringLiteral("Type the text to look for in the work-order file and press Enter");
    InputForm form(QStringLiteral("F"), prompt, QString());
    form.show();
    const int prompt_width = Text_Width(form.font(), prompt);
    // A prompt wider than the caption sets the window width by itself: its text width plus 600
    // twips.
    QCOMPARE(form.frameGeometry().width(), To_Pixels(prompt_width + 600));
    const int prompt_height = Text_Height(form.font(), prompt);
    // The height is the prompt's own text height plus the fixed twip amounts above and below it,
    // so a taller prompt grows the window.
    QCOMPARE(form.frameGeometry().height(), To_Pixels(285 + prompt_height + 375 + 1100));
}

VORANDEL_QT_TEST(InputFormTest, "input_form")

}  // namespace input_form_test

#include "input_form_test.moc"
