#pragma once
// The frame of the whole program: menus, toolbar, status bar, the child-window area and the two
// timers (polling and deferred end).

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <functional>

class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // Captions, menu texts and toolbar tooltips in the current language.
    void Update();

    // The polling timer: off at start, started by the link opening; each tick polls.
    QTimer Timer1;
    // The deferred end: its first tick ends the process with End_Status.
    QTimer Timer2;
    int End_Status = 0;
    void End_Deferred(int status);

    QMdiArea* Mdi() const { return mdi_; }
    QToolBar* Toolbar1() const { return toolbar_; }
    // Drop-down menus of toolbar buttons 1 (sterilizers) and 2 (washers).
    QMenu* Sterilizer_Drop_Down() const { return sterilizer_drop_down_; }
    QMenu* Washer_Drop_Down() const { return washer_drop_down_; }
    // Status bar panels 1 to 7 (1 version, 2 and 3 the link lamps, 4 to 6 "CAPS", "NUM", "SCRL").
    QLabel* Status_Panel(int panel) const { return panels_.at(static_cast<size_t>(panel - 1)); }
    // The picture shown left of a lamp panel's text (panels 2 and 3; nullptr for the others).
    QLabel* Lamp_Picture(int panel) const;

    // Menu entries that the start-up enables per machine family (and the shell's tests inspect).
    QAction* File_Menu = nullptr;
    QAction* Exit_Menu = nullptr;
    QAction* Settings_Menu = nullptr;
    QAction* Printers_Menu = nullptr;
    QAction* Show_Cycle_Menu = nullptr;
    QAction* Show_Steril_Cycle_Menu = nullptr;
    QAction* Show_Washing_Cycle_Menu = nullptr;
    QAction* Statistiche_Cicli_Menu = nullptr;
    QAction* Statistiche_Sterilizzatori_Menu = nullptr;
    QAction* Statistiche_Lavastrumenti_Menu = nullptr;
    QAction* Archive_Menu = nullptr;
    QAction* Show_Archived_Comm_Menu = nullptr;
    QAction* Search_Archived_Comm_Menu = nullptr;
    QAction* Search_Archived_Set_Menu = nullptr;
    QAction* Finestre_Menu = nullptr;
    QAction* About_Menu = nullptr;
    // Toolbar buttons 1 to 5.
    std::array<QAction*, 5> Toolbar_Buttons{};

    // Sets a background picture (drawn centred, as the installation's MAINPIC.GIF).
    void Set_Background(const QPixmap& picture);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build_Menus();
    void Build_Toolbar();
    void Build_Status_Bar();
    void Fill_Window_List();
    void Button_Clicked(int button);

    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* sterilizer_drop_down_ = nullptr;
    QMenu* washer_drop_down_ = nullptr;
    QMenu* file_menu_ = nullptr;
    QMenu* settings_menu_ = nullptr;
    QMenu* show_cycle_menu_ = nullptr;
    QMenu* statistics_menu_ = nullptr;
    QMenu* archive_menu_ = nullptr;
    QMenu* windows_menu_ = nullptr;
    std::array<QLabel*, 7> panels_{};
};

// The one main window of the run (nullptr before it is made and after it is gone).
Main* The_Main();
