#pragma once
// What the link opening, the scheduler and the polls need of the main window, without knowing it
// is a window: the two machine drop-down menus of the toolbar, the two link lamps of the status
// bar, the polling timer, and the repaint notices to the open views of a polled machine. The GUI
// implements it with the main window; tests with a recorder. Until one is installed every call
// does nothing.

#include <QString>
#include <vector>

enum class Machine_Family { Sterilizers, Washers };

// The picture of a link lamp: none, link up, link up with the machine in alarm, link failed.
enum class Lamp_Picture { None, Green, Yellow, Red };

// The installation's file of a lamp picture ("" for none).
QString Lamp_Picture_File(Lamp_Picture picture);

// One entry of a machine drop-down menu: key "S" or "L" and the machine's index in its table.
struct Machine_Menu_Entry {
    QString Key;
    QString Caption;
    bool Enabled = true;
    bool operator==(const Machine_Menu_Entry&) const = default;
};

class Polling_Window {
public:
    virtual ~Polling_Window() = default;

    // The drop-down menu of toolbar button 1 (sterilizers) or 2 (washers), and whether the button
    // can be used.
    virtual void Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                                  bool button_enabled) = 0;
    // The sterilizer or washer lamp of the status bar.
    virtual void Set_Lamp_Text(Machine_Family family, const QString& text) = 0;
    virtual void Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) = 0;
    // The polling timer: its interval, and whether it runs.
    virtual void Set_Polling_Interval(int milliseconds) = 0;
    virtual void Set_Polling_Timer(bool on) = 0;
    // A machine of this family has just been polled: each open live window of the machine named
    // `name` repaints itself from the record, and the family's overview grid repaints the
    // machine's row (index `machine`), in the order the windows are listed.
    virtual void Notify_Views(Machine_Family family, int machine, const QString& name) = 0;
};

Polling_Window& Active_Polling_Window();
void Set_Polling_Window(Polling_Window* window);

class Scoped_Polling_Window {
public:
    explicit Scoped_Polling_Window(Polling_Window& window) { Set_Polling_Window(&window); }
    ~Scoped_Polling_Window() { Set_Polling_Window(nullptr); }
    Scoped_Polling_Window(const Scoped_Polling_Window&) = delete;
    Scoped_Polling_Window& operator=(const Scoped_Polling_Window&) = delete;
};

// Switches the polling timer off for its lifetime, so that no tick starts a nested polling step
// while a box or a download of this step is open. Pauses may nest: the timer comes back on when
// the outermost one ends, on every way out.
class Polling_Timer_Pause {
public:
    Polling_Timer_Pause();
    ~Polling_Timer_Pause();
    Polling_Timer_Pause(const Polling_Timer_Pause&) = delete;
    Polling_Timer_Pause& operator=(const Polling_Timer_Pause&) = delete;
};

// The default (silent) window and no pause under way.
void Reset_Polling_Window();
