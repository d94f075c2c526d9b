/*
 * Tests the MyMsgBoxF message box and the prompt functions built on it. These cover icon choice,
 * layout in twips, wrapping at 6000 twips, the title and default button of yes/no questions,
 * non-modal operator notices and non-modal machine questions. Icon files are written as solid
 * colours, so the colour at the centre of the shown image tells which file was loaded. Tests that
 * go through the prompt functions first install a local Window_Prompts with Set_Prompts and
 * uninstall it with nullptr before that object is destroyed. Modal boxes are answered from hooks
 * or timers that click their buttons, so the blocking call can return.
 */
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "gui/common/message_box.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"
#include "gui/common/window_prompts.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace message_box_test {

namespace {

// The colours are indexed by icon code. Index 0 is never written as a file, and the five written
// colours all differ, so a centre pixel identifies exactly one file.
const QColor kIcon_Colours[] = {Qt::transparent, Qt::red, Qt::yellow, Qt::blue, Qt::green, Qt::magenta};

// Writes icon files for codes 1 to 5 and stops with false at the first write that fails.
bool Write_All_Icons() {
    for (int code = 1; code <= 5; ++code)
        if (!Write_Icon(Icon_File_Name(code), kIcon_Colours[code])) return false;
    return true;
}

// Reads the pixel at the middle of the label's picture. It gives an invalid QColor when the label
// holds no pixmap, which the tests use to mean that no icon was shown.
QColor Centre_Colour(const QLabel* image) {
    const QPixmap picture = image->pixmap();
    if (picture.isNull()) return QColor();
    const QImage pixels = picture.toImage();
    return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
}

// A message long enough to wrap in any font.
QString Long_Message() {
    // Sixty copies of one word joined by spaces give a single paragraph with break points, far
    // wider than 6000 twips.
    QStringList words;
    for (int i = 0; i < 60; ++i) words << QStringLiteral("sterilizer");
    return words.join(u' ');
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void style_values_and_icon_codes_choose_the_icon_file();
    void a_missing_icon_file_leaves_the_image_empty_and_the_layout_unchanged();
    void a_long_message_wraps_at_6000_twips();
    void notices_narrower_than_6000_twips_keep_their_lines_unwrapped();
    void a_short_message_under_a_long_caption_takes_the_caption_width_with_the_button_centred();
    void a_short_message_is_centred_on_the_icon();
    void timer_ticks_go_on_while_the_box_waits_for_ok();
    void yes_no_questions_carry_the_program_title_and_the_default_button();
    void notices_open_in_a_window_that_holds_nothing_and_those_told_meanwhile_follow_its_ok();
    void a_question_about_one_machine_stands_open_while_the_timer_ticks_and_its_click_answers_it();
};

void MessageBoxTest::style_values_and_icon_codes_choose_the_icon_file() {
    Gui_Test_Dir dir;
    QVERIFY(Write_All_Icons());
    Window_Prompts prompts;
    Set_Prompts(&prompts);
    const struct {
        int code;
        int icon;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {16, 1}, {32, 4}, {48, 2}, {64, 3}, {0, 0}, {9, 0}};
    for (const auto& c : cases) {
        int shown_code = -1;
        QColor shown_colour;
        QString caption;
        // The hook is replaced on every pass and writes into this pass's locals by reference. It
        // clicks Ok so that Show_Message returns.
        When_Modal_Opens([&](QWidget* modal) {
            auto* box = qobject_cast<MyMsgBoxF*>(modal);
            if (!box) return;
            shown_code = box->Picture_Code;
            shown_colour = Centre_Colour(box->Image1);
            caption = box->windowTitle();
            box->Ok_Command->click();
        });
        Show_Message(QStringLiteral("Cycle saved"), c.code);
        // A code of at least 0 proves that the hook actually saw the box.
        QVERIFY2(shown_code >= 0, qPrintable(QString::number(c.code)));
        // Every code gets the same caption, Get_Text(4).
        QCOMPARE(caption, Get_Text(4));
        if (c.icon == 0) {
            // For the no-icon codes only the empty image is checked, not the Picture_Code that was
            // stored.
            QVERIFY2(!shown_colour.isValid(), qPrintable(QString::number(c.code)));
        } else {
            QCOMPARE(shown_code, c.icon);
            QCOMPARE(shown_colour.rgb(), kIcon_Colours[c.icon].rgb());
        }
    }
    // The prompts object is a local, so it is uninstalled before it goes out of scope.
    Set_Prompts(nullptr);
}

void MessageBoxTest::a_missing_icon_file_leaves_the_image_empty_and_the_layout_unchanged() {
    Gui_Test_Dir dir;
    MyMsgBoxF box;
    box.Titolo = QStringLiteral("T");
    box.Testo = QStringLiteral("No icon file");
    box.Picture_Code = Icon_Critical;
    box.show();
    // No icon files are written in this directory, so the image stays empty. The text still starts
    // at 480 + 240 + 240 twips, the same position it takes beside an icon.
    QVERIFY(box.Image1->pixmap().isNull());
    QCOMPARE(box.Testo_Label->x(), To_Pixels(480 + 240 + 240));
    QCOMPARE(box.frameGeometry().width(), To_Pixels(480 + 240 + 240 + Text_Width(box.font(), box.Testo) + 280));
}

void MessageBoxTest::a_long_message_wraps_at_6000_twips() {
    Gui_Test_Dir dir;
    for (const int icon : {Icon_Information, Icon_None}) {
        MyMsgBoxF box;
        box.Titolo = QStringLiteral("T");
        box.Testo = Long_Message();
        box.Picture_Code = icon;
        box.show();
        // The height of one line in pixels, measured on a single character.
        const int one_line = To_Pixels(Text_Height(box.font(), QStringLiteral("X")));
        QCOMPARE(box.Testo_Label->width(), To_Pixels(6000));
        // At least three lines, less two pixels of slack, prove that the long text wrapped.
        QVERIFY(box.Testo_Label->height() >= 3 * one_line - 2);
        // The 6000-twip text is framed by 760 + 480 twips when there is an icon and by 520 twips
        // when there is none.
        QCOMPARE(box.frameGeometry().width(), To_Pixels(icon ? 6000 + 760 + 480 : 6000 + 520));
        // The button sits 240 twips under the wrapped text, the window 375 + 740 under its top.
        const int label_bottom = To_Twips(box.Testo_Label->geometry().bottom() + 1);
        QVERIFY(std::abs(box.Ok_Command->y() - To_Pixels(label_bottom + 240)) <= 1);
        QVERIFY(std::abs(box.frameGeometry().height() - To_Pixels(label_bottom + 240 + 375 + 740)) <= 1);
    }
}

void MessageBoxTest::notices_narrower_than_6000_twips_keep_their_lines_unwrapped() {
    Gui_Test_Dir dir;
    // Work-order notices of several codes and machines, and texts of every language: widths with
    // every fractional part.
    QStringList notices;
    // Forty notices with codes K1000 to K2443, in steps of 37, and machines A to Z give line
    // widths with many different fractional parts.
    for (int k = 0; k < 40; ++k)
        notices << Get_Text(343) + "\r\n" + Get_Text(132) + ": K" + QString::number(1000 + 37 * k) + "\r\n" +
                       Get_Text(402) + ": " + QStringLiteral("Sterilizer %1").arg(QChar(u'A' + k % 26));
    for (int language = 0; language < 5; ++language) {
        Language = language;
        // Every seventh text from 1 to 615 is taken in each of the five languages; texts equal to
        // "." are skipped.
        for (int number = 1; number <= 615; number += 7)
            if (Get_Text(number) != QLatin1String(".")) notices << Get_Text(number);
    }
    // Language is left at 1 after the loop.
    Language = 1;
    // Widths are measured with fractional metrics in a default box's font, so the rounding of the
    // label width is actually tested.
    const QFontMetricsF metrics(MyMsgBoxF().font());
    int checked = 0;
    for (const QString& notice : notices) {
        MyMsgBoxF box;
        box.Titolo = QStringLiteral("T");
        box.Testo = notice;
        box.Picture_Code = Icon_Information;
        qreal widest = 0;
        for (const QString& line : Lines_Of(notice)) widest = std::max(widest, metrics.horizontalAdvance(line));
        // The widest line is converted from pixels to twips. Empty notices, and notices whose
        // widest line exceeds 5900 twips, are skipped, which keeps a margin below the 6000-twip
        // wrap width.
        if (notice.isEmpty() || widest * kTwips_Per_Inch / Screen_Dpi() > 5900) continue;
        box.show();
        // The label must be at least as wide as the fractional width of the widest line, or that
        // line would break.
        QVERIFY2(box.Testo_Label->width() >= widest, qPrintable(notice));
        // As high as on a label wide enough for anything: no line wraps.
        QVERIFY2(box.Testo_Label->heightForWidth(box.Testo_Label->width()) == box.Testo_Label->heightForWidth(100000),
                 qPrintable(QStringLiteral("%1 (%2 px of %3)").arg(notice).arg(box.Testo_Label->width()).arg(widest)));
        ++checked;
    }
    // More than 100 checked notices ensure the filters did not skip nearly every case.
    QVERIFY(checked > 100);
}

void MessageBoxTest::a_short_message_under_a_long_caption_takes_the_caption_width_with_the_button_centred() {
    Gui_Test_Dir dir;
    MyMsgBoxF box;
    box.Titolo = QStringLiteral("Vorandel 5.0 KX - work order archive and sterilizer supervision");
    box.Testo = QStringLiteral("Ok");
    box.Picture_Code = Icon_None;
    box.show();
    // As with the input prompt, a caption wider than the message sets the width: its text width
    // plus 1500 twips.
    QCOMPARE(box.frameGeometry().width(), To_Pixels(Text_Width(box.font(), box.Titolo) + 1500));
    const int button_centre = box.Ok_Command->geometry().center().x();
    // The Ok button's centre lies within one pixel of the window's middle.
    QVERIFY(std::abs(button_centre - box.frameGeometry().width() / 2) <= 1);
}

void MessageBoxTest::a_short_message_is_centred_on_the_icon() {
    Gui_Test_Dir dir;
    MyMsgBoxF box;
    box.Testo = QStringLiteral("Done");
    box.Picture_Code = Icon_Information;
    box.show();
    const int label_height = To_Twips(box.Testo_Label->height());
    // The one-line text must be shorter than the 480-twip icon for the centring below to apply.
    QVERIFY(label_height < 480);
    // The text is centred in the icon's band, which starts 240 twips down and is 480 twips high.
    QVERIFY(std::abs(box.Testo_Label->y() - To_Pixels(240 + (480 - label_height) / 2)) <= 1);
    // The button is placed under the icon, not under the shorter text.
    QCOMPARE(box.Ok_Command->y(), To_Pixels(240 + 480 + 240));
}

void MessageBoxTest::timer_ticks_go_on_while_the_box_waits_for_ok() {
    Gui_Test_Dir dir;
    Window_Prompts prompts;
    Set_Prompts(&prompts);
    int ticks = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The Ok click comes on the third tick. Show_Message can only return after that, so ticks
        // of at least 3 prove the timer kept firing while the box waited.
        if (++ticks == 3)
            if (auto* box = qobject_cast<MyMsgBoxF*>(QApplication::activeModalWidget())) box->Ok_Command->click();
    });
    poll.start();
    Show_Message(QStringLiteral("Waiting for Ok"), 64);
    QVERIFY(ticks >= 3);
    Set_Prompts(nullptr);
}

void MessageBoxTest::yes_no_questions_carry_the_program_title_and_the_default_button() {
    Gui_Test_Dir dir;
    Window_Prompts prompts;
    Set_Prompts(&prompts);
    for (const bool default_no : {true, false}) {
        QString title;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        When_Modal_Opens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            title = box->windowTitle();
            default_button = box->standardButton(box->defaultButton());
            // Yes is clicked in both passes, so Ask_Yes_No must return true whatever the default
            // is.
            box->button(QMessageBox::Yes)->click();
        });
        QVERIFY(Ask_Yes_No(QStringLiteral("Confirm exit?"), Icon_Question, default_no));
        QCOMPARE(title, Get_Text(4));
        // default_no picks which standard button is the default.
        QCOMPARE(default_button, default_no ? QMessageBox::No : QMessageBox::Yes);
    }
    Set_Prompts(nullptr);
}

namespace {
// Finds the visible top-level notice boxes by their object name, "Operator_Notices".
QList<MyMsgBoxF*> Open_Notice_Windows() {
    QList<MyMsgBoxF*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MyMsgBoxF*>(widget); box && box->isVisible() && box->objectName() == "Operator_Notices")
            open << box;
    return open;
}
}  // namespace

void MessageBoxTest::notices_open_in_a_window_that_holds_nothing_and_those_told_meanwhile_follow_its_ok() {
    Gui_Test_Dir dir;
    QVERIFY(Write_All_Icons());
    Window_Prompts prompts;
    Set_Prompts(&prompts);
    Tell_Operator(QStringLiteral("Kept in UNSAVED"), Icon_Exclamation);
    Tell_Operator(QStringLiteral("Report missing"), Icon_Information);
    // Both notices told so far go into one window, with a blank line between them.
    Show_Operator_Notices();  // returns without an Ok: the caller, the polling step, goes on
    QList<MyMsgBoxF*> open = Open_Notice_Windows();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0]->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(open[0]->windowTitle(), Get_Text(4));
    QCOMPARE(open[0]->Testo, QStringLiteral("Kept in UNSAVED\r\n\r\nReport missing"));
    // The window shows the icon of the first notice told, which is Exclamation.
    QCOMPARE(Centre_Colour(open[0]->Image1), kIcon_Colours[Icon_Exclamation]);

    // Told while it is open: no second window over it, the next one after its Ok.
    Tell_Operator(QStringLiteral("Cycle given up"), Icon_Critical);
    Show_Operator_Notices();
    // The new notice leaves the pending list while the window is still open, yet it does not open
    // a second window.
    QVERIFY(Pending_Operator_Notices().isEmpty());
    QCOMPARE(Open_Notice_Windows().size(), 1);
    open[0]->Ok_Command->click();
    // QTRY keeps processing events until the follow-up window has replaced the first one; the
    // count is still one.
    QTRY_COMPARE(Open_Notice_Windows().size(), 1);
    MyMsgBoxF* next = Open_Notice_Windows().first();
    QCOMPARE(next->Testo, QStringLiteral("Cycle given up"));
    QCOMPARE(Centre_Colour(next->Image1), kIcon_Colours[Icon_Critical]);
    next->Ok_Command->click();
    QTRY_VERIFY(Open_Notice_Windows().isEmpty());
    Set_Prompts(nullptr);
}

namespace {
// Finds the visible top-level question boxes by their object name, "Machine_Question".
QList<QMessageBox*> Open_Machine_Question_Boxes() {
    QList<QMessageBox*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->objectName() == "Machine_Question")
            open << box;
    return open;
}
}  // namespace

void MessageBoxTest::a_question_about_one_machine_stands_open_while_the_timer_ticks_and_its_click_answers_it() {
    Gui_Test_Dir dir;
    Window_Prompts prompts;
    Set_Prompts(&prompts);
    Reset_Machine_Questions();
    const QStringList choices{QStringLiteral("Store it as it is"), QStringLiteral("Wait on"), QStringLiteral("Give it up")};
    // The fields are machine, topic, text, choices, icon and default index; index 1 makes "Wait
    // on" the default button, as checked below. A true result means a box was opened.
    QVERIFY(Ask_Machine_Question({"A", "report", "A: the report of cycle 10?", choices, Icon_Exclamation, 1}));
    QVERIFY(Ask_Machine_Question({"B", "report", "B: the report of cycle 20?", Yes_No_Choices(), Icon_Exclamation, 0}));
    // Asked once: a second ask about the same machine and topic opens nothing.
    QVERIFY(!Ask_Machine_Question({"A", "report", "A: the report of cycle 10?", choices, Icon_Exclamation, 1}));
    QList<QMessageBox*> open = Open_Machine_Question_Boxes();
    QCOMPARE(open.size(), 2);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The order of top-level widgets is not fixed, so machine A's box is picked by its text.
    QMessageBox* a = open[0]->text().startsWith("A:") ? open[0] : open[1];
    QCOMPARE(a->windowModality(), Qt::NonModal);
    QCOMPARE(a->windowTitle(), Get_Text(4));
    QCOMPARE(a->buttons().size(), 3);
    QCOMPARE(a->defaultButton()->text(), QStringLiteral("Wait on"));

    // The timer goes on while both stand open; the window's close button does not answer.
    int ticks = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] { ++ticks; });
    poll.start();
    // QTRY processes events while it waits, which lets both the timer and the open boxes run.
    QTRY_VERIFY(ticks >= 5);
    // Closing the window leaves the box visible and records no answer.
    a->close();
    QVERIFY(a->isVisible());
    QVERIFY(Machine_Question_Open("A"));
    QVERIFY(!Take_Machine_Answer("A", "report"));

    // A click answers it with the index of its choice; the box closes.
    for (QAbstractButton* button : a->buttons())
        if (button->text() == QStringLiteral("Give it up")) button->click();
    // Machine B's box stays open after A is answered.
    QTRY_COMPARE(Open_Machine_Question_Boxes().size(), 1);
    QVERIFY(!Machine_Question_Open("A"));
    const auto answer = Take_Machine_Answer("A", "report");
    QVERIFY(answer);
    // "Give it up" is the third choice, so the stored answer is index 2.
    QCOMPARE(answer->Choice, 2);
    QVERIFY(!Take_Machine_Answer("A", "report"));  // taken once

    // The program's end closes what stands open, unanswered.
    End_Machine_Questions();
    QTRY_VERIFY(Open_Machine_Question_Boxes().isEmpty());
    // Ending the questions closes B's box and stores kNot_Answered as its answer.
    QCOMPARE(Take_Machine_Answer("B", "report")->Choice, kNot_Answered);
    poll.stop();
    // The question state is reset, so later tests start with no questions open or answered.
    Reset_Machine_Questions();
    Set_Prompts(nullptr);
}

VORANDEL_QT_TEST(MessageBoxTest, "message_box")

}  // namespace message_box_test

#include "message_box_test.moc"
