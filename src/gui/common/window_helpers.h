#pragma once
// The helpers every window uses: placing itself over the main window with the program's icon, the
// common key handling (Esc closes, Enter moves on), the loaded-by-name test and selecting a box's
// text. Windows are named by their object name ("Main", "SelectPrinters", "Graph", ...).

#include <QList>
#include <initializer_list>
#include <QPointer>
#include <QString>

#include <QWidget>

inline constexpr int kKey_Enter = 13;
inline constexpr int kKey_Esc = 27;
// Option of Handle_Form_KeyPress: only Esc is handled, Enter stays with the control.
inline constexpr int kKeys_Esc_Only = 1;

// Sets the program's icon and moves the window to the middle of the main window (of the screen while
// the main window is minimised or missing). A side that does not fit keeps its edge.
void Center_Form(QWidget* form);

// Gives each control its name, by which windows and tests find it.
struct Control_Name {
    QObject* control;
    const char* name;
};
void Name_Controls(std::initializer_list<Control_Name> names);

// Puts a new window into the main window's area as a child window with the window's own title-bar
// buttons, of fixed size unless `fixed_size` is false, not shown yet; nothing without a main window.
void Add_To_Main_Area(QWidget* form, bool fixed_size = true);
// The same, then shows it centred, or on its own when there is no main window.
void Show_In_Main_Area(QWidget* form, bool fixed_size = true);

// Selects the whole text of a text box and gives it the focus when it is enabled; any other control
// is left alone.
void Select_All_Text(QWidget* control);

// True when a loaded window (shown or hidden, top-level or a child of the main window) has exactly
// this object name. A window closed through Unload_Form no longer counts, even before it is deleted.
bool Is_Form_Loaded(const QString& name);

// The loaded windows in the order the application lists them; the main window's children follow it.
QList<QWidget*> Loaded_Forms();

// The frame that carries the form: its child-window frame inside the main window, or the form.
QWidget* Form_Frame(QWidget* form);

// The first loaded window with exactly this object name, or nullptr.
QWidget* Find_Form(const QString& name);

// Closes (unloads) the window, with its child-window frame. A window still in use further down the
// stack (Window_Use_Guard) is hidden and stops counting as loaded at once, and is closed when its
// last user lets go.
void Unload_Form(QWidget* form);

// Marks a window as in use while a modal box of that use may let events in (an automatic print, a
// hand-over from another instance), so that no unload destroys it under its user.
class Window_Use_Guard {
public:
    explicit Window_Use_Guard(QWidget* form);
    ~Window_Use_Guard();
    Window_Use_Guard(const Window_Use_Guard&) = delete;
    Window_Use_Guard& operator=(const Window_Use_Guard&) = delete;

private:
    QPointer<QWidget> form_;
};

// The common key handling of a window: Esc (27) unloads it; unless `option` is kKeys_Esc_Only, Enter
// (13) moves the focus to the next control in the tab order when that one is a push button or a
// text box without input mask, enabled and not in a hidden container, selecting a text box's text;
// otherwise the focus stays. Returns true when the window was unloaded.
bool Handle_Form_KeyPress(int key, QWidget* form, int option = 0);

// Lets the window see every key pressed in it before its controls do, and hands the key to
// Handle_Form_KeyPress; the key then goes on to the control unless the window was unloaded.
void Install_Form_Key_Preview(QWidget* form, int option);
