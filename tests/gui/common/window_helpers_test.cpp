/*
 * Tests the window helpers: the key preview that closes windows on Esc and moves on Enter, lookup
 * of loaded forms by name, Center_Form's placement over the main window or the screen,
 * Select_All_Text, and the splash and about windows. Form builds a shown, self-deleting window
 * with a fixed tab order and installs the key preview with the option under test. Main builds a
 * main window with a toolbar and a child-window area and registers them. Center_Form and
 * Show_About depend on that registration. Every test creates its own Gui_Test_Dir before any
 * window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include "gui/common/about_form.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace window_helpers_test {

namespace {

// A statistics-like window: two text boxes with a label between them, a disabled box and a button.
struct Form {
    // Members are initialised in declaration order, so window exists before the controls below are
    // given it as parent, and it owns them.
    QWidget* window = new QWidget;
    QLineEdit* first = new QLineEdit(QStringLiteral("one"), window);
    QLabel* label = new QLabel(QStringLiteral("to"), window);
    QLineEdit* second = new QLineEdit(QStringLiteral("two"), window);
    QPlainTextEdit* notes = new QPlainTextEdit(window);
    QPushButton* button = new QPushButton(QStringLiteral("Search"), window);

    // Option 0 handles both Enter and Esc; kKeys_Esc_Only handles Esc alone, as the tests below
    // show.
    Form(const QString& name, int option) {
        window->setObjectName(name);
        // Esc's close therefore deletes the window, which is why Is_Form_Loaded reports false
        // afterwards; Form itself never deletes it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window);
        for (QWidget* control : std::initializer_list<QWidget*>{first, label, second, notes, button})
            layout->addWidget(control);
        // The label is left out of the tab order, so Enter from first lands on second.
        QWidget::setTabOrder(first, second);
        QWidget::setTabOrder(second, notes);
        QWidget::setTabOrder(notes, button);
        Install_Form_Key_Preview(window, option);
        window->show();
        window->activateWindow();
    }
};

// A main window with its toolbar and child-window area, registered for the helpers.
struct Main {
    QMainWindow window;
    // The toolbar is owned by the main window; the area is handed to setCentralWidget below, which
    // takes ownership of it.
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar1"));
    QMdiArea* area = new QMdiArea;

    Main() {
        window.setObjectName(QStringLiteral("Main"));
        window.setCentralWidget(area);
        toolbar->addAction(QStringLiteral("Sterilizers"));
        window.setGeometry(100, 80, 1000, 700);
        window.show();
        // Registers the window, area and toolbar used by Center_Form and Show_About in the tests
        // below.
        Register_Main_Window(&window, area, toolbar);
    }
};

}  // namespace

class WindowHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void esc_closes_the_window_whatever_the_option();
    void enter_moves_to_the_next_text_box_and_selects_its_text();
    void enter_does_nothing_with_option_one_or_in_a_multi_line_box();
    void enter_does_not_move_to_a_disabled_control();
    void loaded_windows_are_found_by_their_exact_name();
    void center_form_places_windows_over_the_main_window();
    void a_window_that_does_not_fit_keeps_its_edges();
    void with_the_main_window_minimised_a_window_is_centred_on_the_screen();
    void select_all_text_selects_and_focuses_text_boxes_only();
    void the_splash_closes_itself_after_three_seconds();
    void the_about_window_closes_on_enter_esc_or_a_click();
    void about_from_the_menu_minimises_the_other_windows_and_stays();
};

void WindowHelpersTest::esc_closes_the_window_whatever_the_option() {
    // Both options are run, each pass with its own folder and window.
    for (const int option : {0, kKeys_Esc_Only}) {
        Gui_Test_Dir dir;
        Form form(QStringLiteral("Statistiche_Sterilizzatori"), option);
        QVERIFY(Is_Form_Loaded(QStringLiteral("Statistiche_Sterilizzatori")));
        QVERIFY(QTest::qWaitForWindowActive(form.window));
        form.first->setFocus();
        QTest::keyClick(form.first, Qt::Key_Escape);
        // Esc closed the window, and WA_DeleteOnClose deleted it, so its name is no longer found.
        QVERIFY(!Is_Form_Loaded(QStringLiteral("Statistiche_Sterilizzatori")));
    }
}

void WindowHelpersTest::enter_moves_to_the_next_text_box_and_selects_its_text() {
    Gui_Test_Dir dir;
    Form form(QStringLiteral("Statistiche_Lavastrumenti"), 0);
    QVERIFY(QTest::qWaitForWindowActive(form.window));
    form.first->setFocus();
    // The text of first is selected before Enter. Afterwards its selection is gone and the cursor
    // is at the end, position 3 for "one".
    form.first->selectAll();
    QTest::keyClick(form.first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.second);
    QCOMPARE(form.second->selectedText(), QStringLiteral("two"));
    QVERIFY(!form.first->hasSelectedText());
    QCOMPARE(form.first->cursorPosition(), 3);
}

void WindowHelpersTest::enter_does_nothing_with_option_one_or_in_a_multi_line_box() {
    {
        Gui_Test_Dir dir;
        Form form(QStringLiteral("Graph"), kKeys_Esc_Only);
        QVERIFY(QTest::qWaitForWindowActive(form.window));
        form.first->setFocus();
        QTest::keyClick(form.first, Qt::Key_Return);
        // With kKeys_Esc_Only, Enter leaves the focus where it was.
        QCOMPARE(QApplication::focusWidget(), form.first);
    }
    {
        Gui_Test_Dir dir;
        Form form(QStringLiteral("Graph"), 0);
        QVERIFY(QTest::qWaitForWindowActive(form.window));
        form.notes->setFocus();
        // In a multi-line box, Enter is left to the box itself, so the focus stays.
        QTest::keyClick(form.notes, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.notes);
    }
}

void WindowHelpersTest::enter_does_not_move_to_a_disabled_control() {
    Gui_Test_Dir dir;
    Form form(QStringLiteral("Graph"), 0);
    QVERIFY(QTest::qWaitForWindowActive(form.window));
    // With second disabled, Enter does not skip ahead to notes; the focus stays on first.
    form.second->setEnabled(false);
    form.first->setFocus();
    QTest::keyClick(form.first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.first);
}

void WindowHelpersTest::loaded_windows_are_found_by_their_exact_name() {
    Gui_Test_Dir dir;
    Main main;
    auto* viewer = new QWidget;
    viewer->setObjectName(QStringLiteral("Graph"));
    main.area->addSubWindow(viewer)->show();
    // hidden is never shown, yet it is found: the lookup goes by exact, case-sensitive object
    // name, whether or not the widget is visible.
    QWidget hidden;
    hidden.setObjectName(QStringLiteral("Washing_Graph"));
    QVERIFY(Is_Form_Loaded(QStringLiteral("Main")));
    QVERIFY(Is_Form_Loaded(QStringLiteral("Graph")));
    QVERIFY(!Is_Form_Loaded(QStringLiteral("graph")));
    QVERIFY(Is_Form_Loaded(QStringLiteral("Washing_Graph")));
    // After Unload_Form, the viewer's name is no longer found.
    Unload_Form(viewer);
    QVERIFY(!Is_Form_Loaded(QStringLiteral("Graph")));
}

void WindowHelpersTest::center_form_places_windows_over_the_main_window() {
    Gui_Test_Dir dir;
    Main main;
    const QRect outer = main.window.frameGeometry();
    // The toolbar's height is taken out of the vertical space the window is centred in.
    const int toolbar = main.toolbar->height();
    QVERIFY(toolbar > 0);

    QWidget top_level;
    top_level.resize(300, 200);
    top_level.show();
    Center_Form(&top_level);
    const QSize size = top_level.frameGeometry().size();
    // Centred across the main window's frame: a 1000-pixel frame and a 300-pixel window put its
    // left edge 350 pixels right of the frame's left edge.
    QCOMPARE(top_level.frameGeometry().left(), outer.left() + (outer.width() - size.width()) / 2);
    // Vertically, the toolbar height and 1080 twips are taken off as well: the top is outer.top +
    // (height - toolbar - window height - To_Pixels(1080)) / 2.
    QCOMPARE(top_level.frameGeometry().top(),
             outer.top() + (outer.height() - toolbar - size.height() - To_Pixels(1080)) / 2);

    auto* child = new QWidget;
    QMdiSubWindow* frame = main.area->addSubWindow(child);
    frame->resize(200, 100);
    frame->show();
    Center_Form(child);
    // For a child window, the subwindow frame is moved in area coordinates, so the main window's
    // left and top are not added.
    QCOMPARE(frame->pos(), QPoint((outer.width() - 200) / 2, (outer.height() - toolbar - 100 - To_Pixels(1080)) / 2));
}

void WindowHelpersTest::a_window_that_does_not_fit_keeps_its_edges() {
    Gui_Test_Dir dir;
    Main main;
    QWidget wide;
    // At 1200 by 900, the window is larger than the 1000-by-700 main window.
    wide.setGeometry(20, 30, 1200, 900);
    wide.show();
    const QPoint before = wide.frameGeometry().topLeft();
    Center_Form(&wide);
    // A window too large to centre stays exactly where it was.
    QCOMPARE(wide.frameGeometry().topLeft(), before);
}

void WindowHelpersTest::with_the_main_window_minimised_a_window_is_centred_on_the_screen() {
    Gui_Test_Dir dir;
    Main main;
    main.window.showMinimized();
    QVERIFY(main.window.isMinimized());
    QWidget window;
    window.resize(300, 200);
    window.show();
    Center_Form(&window);
    // With the main window minimised, the primary screen's geometry takes its place.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size = window.frameGeometry().size();
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(screen.left() + (screen.width() - size.width()) / 2,
                                                      screen.top() + (screen.height() - size.height()) / 2));
}

void WindowHelpersTest::select_all_text_selects_and_focuses_text_boxes_only() {
    Gui_Test_Dir dir;
    Form form(QStringLiteral("Graph"), 0);
    QVERIFY(QTest::qWaitForWindowActive(form.window));
    // The focus starts on the button, so that a move of focus can be seen.
    form.button->setFocus();
    Select_All_Text(form.second);
    QCOMPARE(form.second->selectedText(), QStringLiteral("two"));
    QCOMPARE(QApplication::focusWidget(), form.second);
    // A label is not a text box: the focus does not move.
    Select_All_Text(form.label);
    QCOMPARE(QApplication::focusWidget(), form.second);
    form.first->setEnabled(false);
    // A disabled box still gets its text selected, but the focus does not move to it.
    Select_All_Text(form.first);
    QCOMPARE(form.first->selectedText(), QStringLiteral("one"));
    QCOMPARE(QApplication::focusWidget(), form.second);
}

void WindowHelpersTest::the_splash_closes_itself_after_three_seconds() {
    Gui_Test_Dir dir;
    bool timer_was_set = false;
    int timer_fired = 0;
    // The hook receives each modal window as it opens. The checks after Show_Splash expect the
    // timer to have fired already, so that call returns only once the splash has closed.
    When_Modal_Opens([&](QWidget* modal) {
        auto* splash = qobject_cast<AboutForm*>(modal);
        if (!splash) return;
        // Records that the splash started its own 3000 ms timer, before the test shortens it.
        timer_was_set = splash->Timer1->isActive() && splash->Timer1->interval() == 3000;
        QObject::connect(splash->Timer1, &QTimer::timeout, [&timer_fired] { ++timer_fired; });
        splash->Timer1->start(20);  // the three seconds, shortened for the test
    });
    Show_Splash();
    QVERIFY(timer_was_set);
    // Closed by its own timer, at its first time-out: not by anything else, however long that took.
    QCOMPARE(timer_fired, 1);
    QVERIFY(!Is_Form_Loaded(QStringLiteral("AboutForm")));
}

void WindowHelpersTest::the_about_window_closes_on_enter_esc_or_a_click() {
    // Way 0 presses Enter, way 1 presses Esc, and way 2 clicks.
    for (const int way : {0, 1, 2}) {
        Gui_Test_Dir dir;
        AboutForm* about = Show_About();
        QVERIFY(about->isVisible());
        // QPointer becomes null if the window deletes itself, so the check holds whether it is
        // deleted or only hidden.
        QPointer<AboutForm> watch(about);
        if (way == 0) QTest::keyClick(about, Qt::Key_Return);
        if (way == 1) QTest::keyClick(about, Qt::Key_Escape);
        if (way == 2) QTest::mouseClick(about, Qt::LeftButton);
        QVERIFY(!watch || !watch->isVisible());
    }
}

void WindowHelpersTest::about_from_the_menu_minimises_the_other_windows_and_stays() {
    Gui_Test_Dir dir;
    Main main;
    auto* viewer = new QWidget;
    viewer->setObjectName(QStringLiteral("Graph"));
    QMdiSubWindow* frame = main.area->addSubWindow(viewer);
    frame->show();
    QWidget search;
    search.setObjectName(QStringLiteral("Ricerca_Commesse"));
    search.show();

    // Opened this way, the about window minimises the other windows, child frames included, but
    // not the main window, and it starts no timer.
    AboutForm* about = Show_About();
    QVERIFY(frame->isMinimized());
    QVERIFY(search.isMinimized());
    QVERIFY(!main.window.isMinimized());
    QVERIFY(!about->Timer1->isActive());
    // Waiting 50 ms with the event loop running shows that the window stays open.
    QTest::qWait(50);
    QVERIFY(about->isVisible());
    // A second call returns the window already open instead of a new one.
    QCOMPARE(Show_About(), about);
}

VORANDEL_QT_TEST(WindowHelpersTest, "window_helpers")

}  // namespace window_helpers_test

#include "window_helpers_test.moc"
