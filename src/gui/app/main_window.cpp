/*
 * Builds the application's main window: a child-window area painted dark blue with an optional
 * centred picture, a menu bar, a five-button toolbar and a seven-panel status bar. Building leaves
 * every caption empty, and Update() then fills them from numbered texts, so Update must run after
 * the Build steps. The window is then registered with Register_Main_Window so that The_Main() can
 * find it. Timer1 calls the Poll_Next_Machines hook on each tick, Timer2 ends the application with
 * End_Status shortly after End_Deferred, and closing asks Confirm_Shutdown first.
 */
#include "gui/app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/app/toolbar_pictures.h"
#include "gui/common/main_window_link.h"

namespace {

// Paints the installation's picture centred on the child-window area.
class Background_Area : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    // Null until Set_Background sets it; while it is null, only the background colour shows.
    QPixmap picture;

protected:
    void paintEvent(QPaintEvent* event) override {
        QMdiArea::paintEvent(event);
        if (picture.isNull()) return;
        QPainter painter(viewport());
        // A picture larger than the viewport gets negative offsets and is cropped evenly: an
        // 800-pixel-wide picture in a 600-pixel viewport is drawn at x = -100.
        painter.drawPixmap((viewport()->width() - picture.width()) / 2,
                           (viewport()->height() - picture.height()) / 2, picture);
    }
};

}  // namespace

// Null when no window is registered or when the registered window is not a Main.
Main* The_Main() { return qobject_cast<Main*>(Main_Window()); }

Main::Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    auto* area = new Background_Area(this);
    // Dark blue behind the picture, as the installation's frame always had.
    area->setBackground(QColor(0x00, 0x00, 0xB5));
    mdi_ = area;
    setCentralWidget(mdi_);

    // A 1000 ms default that Set_Polling_Interval may replace; the timer is not started here.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [] {
        // A tick does nothing while the hook is unset.
        if (Hooks().Poll_Next_Machines) Hooks().Poll_Next_Machines();
    });
    Timer2.setSingleShot(true);
    // The exit runs from the timer, so the current event handling finishes before the event loop
    // quits with End_Status.
    connect(&Timer2, &QTimer::timeout, this, [this] { QApplication::exit(End_Status); });

    Build_Menus();
    Build_Toolbar();
    Build_Status_Bar();
    Update();
    // Registered last, once the area and the toolbar it is handed exist.
    Register_Main_Window(this, mdi_, toolbar_);
}

Main::~Main() {
    // Unlinks only when the registered window is still this one, so another Main registered later
    // stays linked.
    if (Main_Window() == this) Reset_Main_Window_Link();
}

void Main::End_Deferred(int status) {
    End_Status = status;
    // End_Status is stored first because the timeout handler reads it 10 ms later.
    Timer2.start(10);
}

void Main::Set_Background(const QPixmap& picture) {
    // The cast holds because the constructor always makes mdi_ a Background_Area.
    static_cast<Background_Area*>(mdi_)->picture = picture;
    mdi_->viewport()->update();
}

void Main::Build_Menus() {
    auto add_menu = [this](QMenu*& menu, QAction*& action, const char* name) {
        // Menus get empty titles here; Update() sets them, and the object names let other code
        // find them.
        menu = menuBar()->addMenu(QString());
        menu->setObjectName(QLatin1String(name));
        action = menu->menuAction();
    };
    auto add_entry = [](QMenu* menu, QAction*& action, const char* name, auto&& slot) {
        action = menu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        // The menu is the connection's context, so the handler goes away with the menu.
        QObject::connect(action, &QAction::triggered, menu, slot);
    };

    add_menu(file_menu_, File_Menu, "File_Menu");
    add_entry(file_menu_, Exit_Menu, "Exit_Menu", [this] { close(); });

    add_menu(settings_menu_, Settings_Menu, "Settings_Menu");
    add_entry(settings_menu_, Printers_Menu, "Printers_Menu", [] { Show_Shared_Window(QStringLiteral("SelectPrinters")); });

    add_menu(show_cycle_menu_, Show_Cycle_Menu, "Show_Cycle_Menu");
    add_entry(show_cycle_menu_, Show_Steril_Cycle_Menu, "Show_Steril_Cycle_Menu",
              [] { Choose_And_Show_File(File_Command::Sterilizer_Cycle); });
    add_entry(show_cycle_menu_, Show_Washing_Cycle_Menu, "Show_Washing_Cycle_Menu",
              [] { Choose_And_Show_File(File_Command::Washer_Cycle); });

    add_menu(statistics_menu_, Statistiche_Cicli_Menu, "Statistiche_Cicli_Menu");
    add_entry(statistics_menu_, Statistiche_Sterilizzatori_Menu, "Statistiche_Sterilizzatori_Menu",
              [] { Show_Shared_Window(QStringLiteral("Statistiche_Sterilizzatori")); });
    add_entry(statistics_menu_, Statistiche_Lavastrumenti_Menu, "Statistiche_Lavastrumenti_Menu",
              [] { Show_Shared_Window(QStringLiteral("Statistiche_Lavastrumenti")); });

    add_menu(archive_menu_, Archive_Menu, "Archive_Menu");
    add_entry(archive_menu_, Show_Archived_Comm_Menu, "Show_Archived_Comm_Menu",
              [] { Choose_And_Show_File(File_Command::Work_Order_File); });
    add_entry(archive_menu_, Search_Archived_Comm_Menu, "Search_Archived_Comm_Menu",
              [] { Show_Shared_Window(QStringLiteral("Search_Archived_Comm")); });
    add_entry(archive_menu_, Search_Archived_Set_Menu, "Search_Archived_Set_Menu",
              [] { Show_Shared_Window(QStringLiteral("Search_Archived_Set")); });
    // The set search has no place in this installation: hidden and disabled for the whole run.
    Search_Archived_Set_Menu->setVisible(false);
    Search_Archived_Set_Menu->setEnabled(false);

    add_menu(windows_menu_, Finestre_Menu, "Finestre_Menu");
    // The list is rebuilt each time the menu opens, so it always matches the child windows open at
    // that moment.
    connect(windows_menu_, &QMenu::aboutToShow, this, &Main::Fill_Window_List);

    // A menu without entries: choosing it opens the about window.
    About_Menu = menuBar()->addAction(QString());
    About_Menu->setObjectName(QStringLiteral("About_Menu"));
    connect(About_Menu, &QAction::triggered, this, [] {
        if (Hooks().Show_About) Hooks().Show_About();
    });

    // Enabled per configured machine family once the settings are read.
    for (QAction* action : {Show_Steril_Cycle_Menu, Show_Washing_Cycle_Menu, Statistiche_Sterilizzatori_Menu,
                            Statistiche_Lavastrumenti_Menu})
        action->setEnabled(false);
}

void Main::Fill_Window_List() {
    windows_menu_->clear();
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // Hidden child windows are left out of the list.
        if (!sub->isVisible()) continue;
        QAction* action = windows_menu_->addAction(sub->windowTitle());
        action->setCheckable(true);
        action->setChecked(sub == mdi_->activeSubWindow());
        // With the child window as context, the entry stops working once that window is destroyed.
        connect(action, &QAction::triggered, sub, [this, sub] { mdi_->setActiveSubWindow(sub); });
    }
}

void Main::Build_Toolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    sterilizer_drop_down_ = new QMenu(this);
    washer_drop_down_ = new QMenu(this);
    // Buttons are numbered from 1 in their pictures, object names and Button_Clicked, so index i
    // is button i + 1.
    for (int i = 0; i < 5; ++i) {
        QAction* action = new QAction(Toolbar_Picture(i + 1), QString(), this);
        action->setObjectName(QStringLiteral("Toolbar1_Button%1").arg(i + 1));
        connect(action, &QAction::triggered, this, [this, i] { Button_Clicked(i + 1); });
        if (i == 0 || i == 1) {
            action->setMenu(i == 0 ? sterilizer_drop_down_ : washer_drop_down_);
            toolbar_->addAction(action);
            // In this mode, clicking the button opens the family's window through Button_Clicked,
            // and its arrow opens the machine drop-down.
            if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        } else {
            toolbar_->addAction(action);
        }
        Toolbar_Buttons[static_cast<size_t>(i)] = action;
    }
    // Buttons 4 and 5 start disabled; button 3 stays enabled but opens nothing.
    Toolbar_Buttons[3]->setEnabled(false);
    Toolbar_Buttons[4]->setEnabled(false);
}

void Main::Button_Clicked(int button) {
    switch (button) {
        case 1: Show_Shared_Window(QStringLiteral("Sterilizzatori_Form")); break;
        case 2: Show_Shared_Window(QStringLiteral("Lavatrici_Form")); break;
        case 4: Show_Shared_Window(QStringLiteral("Statistiche_Sterilizzatori")); break;
        case 5: Show_Shared_Window(QStringLiteral("Statistiche_Lavastrumenti")); break;
        // Button 3 and any other number fall through without effect.
        default: break;
    }
}

void Main::Build_Status_Bar() {
    // Panels 4 to 6 show fixed key labels, and the others start empty. Panel 7 gets stretch factor
    // 1, so it takes the width left over.
    const char* texts[7] = {"", "", "", "CAPS", "NUM", "SCRL", ""};
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(QLatin1String(texts[i]), this);
        label->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i + 1));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(i == 0 || i == 6 ? 120 : 60);
        if (i == 6)
            statusBar()->addWidget(label, 1);
        else
            statusBar()->addWidget(label);
        panels_[static_cast<size_t>(i)] = label;
    }
    // The lamp panels hold a picture beside their text.
    for (QLabel* lamp : {panels_[1], panels_[2]}) {
        lamp->setMinimumWidth(160);
        auto* picture = new QLabel(lamp);
        picture->setObjectName(lamp->objectName() + QStringLiteral("_Picture"));
        picture->setFixedSize(16, 16);
        picture->setScaledContents(true);
        auto* layout = new QHBoxLayout(lamp);
        layout->setContentsMargins(3, 0, 0, 0);
        layout->addWidget(picture, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        // An indent of 22 pixels keeps the text clear of the 16-pixel picture and its 3-pixel
        // margin.
        lamp->setIndent(22);
    }
}

QLabel* Main::Lamp_Picture(int panel) const {
    // Any panel other than 2 and 3 returns null. The picture is found by its "_Picture" name among
    // the panel's direct children only.
    if (panel != 2 && panel != 3) return nullptr;
    return Status_Panel(panel)->findChild<QLabel*>(Status_Panel(panel)->objectName() + QStringLiteral("_Picture"),
                                                   Qt::FindDirectChildrenOnly);
}

void Main::Update() {
    // Fractional text numbers such as 402.5 are passed to Get_Text as they stand.
    setWindowTitle(Get_Text(3));
    File_Menu->setText(Get_Text(10));
    Exit_Menu->setText(Get_Text(20));
    Settings_Menu->setText(Get_Text(17));
    Printers_Menu->setText(Get_Text(18));
    Show_Cycle_Menu->setText(Get_Text(178));
    Show_Steril_Cycle_Menu->setText(Get_Text(323));
    // Uses the same text as button 2's tooltip.
    Show_Washing_Cycle_Menu->setText(Get_Text(402.5));
    Statistiche_Cicli_Menu->setText(Get_Text(181.5));
    Statistiche_Sterilizzatori_Menu->setText(Get_Text(178.5));
    Statistiche_Lavastrumenti_Menu->setText(Get_Text(179.5));
    Archive_Menu->setText(Get_Text(384));
    Show_Archived_Comm_Menu->setText(Get_Text(189));
    Search_Archived_Comm_Menu->setText(Get_Text(546));
    Search_Archived_Set_Menu->setText(Get_Text(547));
    Finestre_Menu->setText(Get_Text(13));
    About_Menu->setText(Get_Text(372));
    // Tooltips show no accelerator marks.
    Toolbar_Buttons[0]->setToolTip(Strip_Ampersands(Get_Text(177.5)));
    Toolbar_Buttons[1]->setToolTip(Strip_Ampersands(Get_Text(402.5)));
    Toolbar_Buttons[3]->setToolTip(Strip_Ampersands(Get_Text(178.5)));
    Toolbar_Buttons[4]->setToolTip(Strip_Ampersands(Get_Text(179.5)));
}

void Main::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when the shutdown is not confirmed.
    if (Confirm_Shutdown())
        event->accept();
    else
        event->ignore();
}
