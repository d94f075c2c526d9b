/*
 * Drives the progress window through the core's prompt functions and checks its layout in twips,
 * how its bar clamps, that it paints without returning to the event loop, and that private windows
 * can open beside the shared one. Each test first creates a Shared_Window_Test, which makes
 * Window_Prompts the active prompts so that Show_Fast_Message, Step_Progress and Open_Progress
 * open real FastMessages windows. The window under test is then found among the loaded forms and
 * its widgets are inspected directly.
 */
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include "core/common/prompts.h"
#include "gui/common/fast_messages.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/common/window_prompts.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace progress_window_test {

namespace {

// Returns the first FastMessages among the loaded forms, or null when none is loaded; with several
// open, the result follows the order of Loaded_Forms.
FastMessages* Open_Window() {
    for (QWidget* form : Loaded_Forms())
        if (auto* window = qobject_cast<FastMessages*>(form)) return window;
    return nullptr;
}

// Counts the paint events of the progress windows and of their bars.
class Paint_Counter : public QObject {
public:
    // Installed on the application, so the paint events of every widget pass through it, including
    // those sent while no event loop is running.
    Paint_Counter() { qApp->installEventFilter(this); }
    int window_paints = 0;
    int bar_paints = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Every branch returns false, so each event still reaches its widget; the filter only
        // counts.
        if (event->type() != QEvent::Paint) return false;
        if (qobject_cast<FastMessages*>(receiver)) ++window_paints;
        if (qobject_cast<QProgressBar*>(receiver)) ++bar_paints;
        return false;
    }
};

// The shared window through the core's functions, with the windows answering for the core.
class Shared_Window_Test {
public:
    // From here until destruction, the core's prompts go to prompts_, which opens real windows.
    Shared_Window_Test() { Set_Prompts(&prompts_); }
    // Closes the shared window while prompts_ is still the active prompts, and only then unsets
    // them.
    ~Shared_Window_Test() {
        Close_Fast_Message();
        Set_Prompts(nullptr);
    }

private:
    // The destructor body runs before the member is destroyed, so prompts_ is still alive while it
    // is unregistered.
    Window_Prompts prompts_;
};

}  // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    void without_bar_and_icon_the_text_starts_360_twips_from_the_edge();
    void steps_past_the_maximum_leave_the_bar_full();
    void a_minimum_width_widens_the_window_and_its_bar();
    void the_window_is_painted_while_the_work_runs_without_timer_ticks();
    void private_windows_open_beside_the_shared_one();
    void a_reader_sets_its_bar_to_a_percent_within_0_and_100();
};

void ProgressWindowTest::without_bar_and_icon_the_text_starts_360_twips_from_the_edge() {
    Gui_Test_Dir dir;
    Shared_Window_Test shared;
    const QString title = QStringLiteral("Vorandel 5.0 KX");
    const QString message = QStringLiteral("Connection with machines under way. Please wait ...");
    // Zero steps, icon 0 and no minimum width: the window shows neither a bar nor an icon.
    Show_Fast_Message(title, message, 0, 0, 0);
    FastMessages* window = Open_Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->ProgressBar->isHidden());
    QCOMPARE(window->Message_Label->x(), To_Pixels(360));
    QCOMPARE(window->Message_Label->text(), message);
    QCOMPARE(window->windowTitle(), title);
    const QFont& font = window->font();
    // The height is the message height plus 900 twips; a 240-twip message gives 1140 twips.
    QCOMPARE(window->frameGeometry().height(), To_Pixels(Text_Height(font, message) + 900));
    // The width is the larger of title + 1500 and message + 720 twips: a 3000-twip title and a
    // 5000-twip message give max(4500, 5720) = 5720.
    const int width = std::max(Text_Width(font, title) + 1500, Text_Width(font, message) + 720);
    QCOMPARE(window->frameGeometry().width(), To_Pixels(width));
    Close_Fast_Message();
    // Closing unloads the form rather than only hiding it.
    QVERIFY(!Is_Form_Loaded(QStringLiteral("FastMessages")));
}

void ProgressWindowTest::steps_past_the_maximum_leave_the_bar_full() {
    Gui_Test_Dir dir;
    // Writes a blue icon file where the information icon is looked up, so Image1 gets a pixmap.
    QVERIFY(Write_Icon(Icon_File_Name(Icon_Information), Qt::blue));
    Shared_Window_Test shared;
    Show_Fast_Message(QStringLiteral("T"), QStringLiteral("Reading cycle"), 3, Icon_Information, 0);
    FastMessages* window = Open_Window();
    QVERIFY(window);
    QVERIFY(!window->ProgressBar->isHidden());
    QVERIFY(!window->Image1->pixmap().isNull());
    // With an icon, the bar starts after a 360-twip margin, 480 twips and another 360, which makes
    // 1200 twips.
    QCOMPARE(window->ProgressBar->x(), To_Pixels(360 + 480 + 360));
    QCOMPARE(window->ProgressBar->maximum(), 3);
    QCOMPARE(window->ProgressBar->value(), 0);
    // Four steps on a maximum of 3: the fourth leaves the value at 3.
    const int expected[] = {1, 2, 3, 3};
    for (int value : expected) {
        Step_Progress();
        QCOMPARE(window->ProgressBar->value(), value);
    }
    const int message_height = Text_Height(window->font(), window->Message);
    // Showing the bar adds 255 + 360 twips to the height of the window without a bar.
    QCOMPARE(window->frameGeometry().height(), To_Pixels(message_height + 900 + 255 + 360));
}

void ProgressWindowTest::a_minimum_width_widens_the_window_and_its_bar() {
    Gui_Test_Dir dir;
    Shared_Window_Test shared;
    // A minimum width of 8000 twips overrides the width computed from the texts.
    Show_Fast_Message(QStringLiteral("T"), QStringLiteral("Printing"), 2, 0, 8000);
    FastMessages* window = Open_Window();
    QVERIFY(window);
    QCOMPARE(window->frameGeometry().width(), To_Pixels(8000));
    // The bar spans the width less 720 twips; one pixel of tolerance allows for rounding from
    // twips.
    QVERIFY(std::abs(window->ProgressBar->width() - To_Pixels(8000 - 720)) <= 1);
}

void ProgressWindowTest::the_window_is_painted_while_the_work_runs_without_timer_ticks() {
    Gui_Test_Dir dir;
    Shared_Window_Test shared;
    int ticks = 0;
    // The zero-interval timer counts each pass of the event loop, so ticks staying at 0 proves the
    // paints happened without the loop running.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { ++ticks; });
    poll.start(0);
    Paint_Counter painted;

    // From here on the test never returns to the event loop, like a download reading its blocks.
    Show_Fast_Message(QStringLiteral("T"), QStringLiteral("Downloading"), 2, 0, 0);
    FastMessages* window = Open_Window();
    QVERIFY(window);
    QVERIFY(window->windowHandle() && window->windowHandle()->isExposed());
    QVERIFY(painted.window_paints > 0);
    const int before = painted.bar_paints;
    Step_Progress();
    QVERIFY(painted.bar_paints > before);
    const int after_first = painted.bar_paints;
    Step_Progress();
    QVERIFY(painted.bar_paints > after_first);
    QCOMPARE(window->ProgressBar->value(), 2);
    QCOMPARE(ticks, 0);
}

void ProgressWindowTest::private_windows_open_beside_the_shared_one() {
    Gui_Test_Dir dir;
    Shared_Window_Test shared;
    Show_Fast_Message(QStringLiteral("Shared"), QStringLiteral("m"), 1, 0, 0);
    {
        // The private window lives as long as the handle own, which ends at the closing brace.
        auto own = Active_Prompts().Open_Progress(QStringLiteral("Own"), QStringLiteral("m"), 1, 0, 0);
        int open = 0;
        for (QWidget* form : Loaded_Forms()) open += qobject_cast<FastMessages*>(form) != nullptr;
        QCOMPARE(open, 2);
    }
    FastMessages* window = Open_Window();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Shared"));
}

void ProgressWindowTest::a_reader_sets_its_bar_to_a_percent_within_0_and_100() {
    Gui_Test_Dir dir;
    Shared_Window_Test shared;
    auto own = Active_Prompts().Open_Progress(QStringLiteral("Own"), QStringLiteral("Reading"), 100, 0, 6000);
    FastMessages* window = nullptr;
    // Unlike Open_Window, this loop keeps the last match.
    for (QWidget* form : Loaded_Forms())
        if (auto* found = qobject_cast<FastMessages*>(form)) window = found;
    QVERIFY(window);
    // Pairs of requested percent and expected bar value: 140 is clamped to 100 and -5 to 0.
    const int cases[][2] = {{37, 37}, {100, 100}, {140, 100}, {-5, 0}, {63, 63}};
    for (const auto& c : cases) {
        own->Set_Percent(c[0]);
        QCOMPARE(window->ProgressBar->value(), c[1]);
    }
}

VORANDEL_QT_TEST(ProgressWindowTest, "progress_window")

}  // namespace progress_window_test

#include "progress_window_test.moc"
