/*
 * Holds the single Polling_Window that link code reaches through Active_Polling_Window. It falls
 * back to a window that does nothing whenever none is installed or a null one is given. It also
 * counts nested Polling_Timer_Pause objects, so only the first pause switches the timer off and
 * only the end of the last one switches it back on.
 */
#include "core/links/polling_window.h"

namespace {

class Silent_Polling_Window final : public Polling_Window {
public:
    void Set_Machine_Menu(Machine_Family, const std::vector<Machine_Menu_Entry>&, bool) override {}
    void Set_Lamp_Text(Machine_Family, const QString&) override {}
    void Set_Lamp_Picture(Machine_Family, Lamp_Picture) override {}
    void Set_Polling_Interval(int) override {}
    void Set_Polling_Timer(bool) override {}
    void Notify_Views(Machine_Family, int, const QString&) override {}
};

Silent_Polling_Window silent;
Polling_Window* active = &silent;
int pauses = 0;

}  // namespace

QString Lamp_Picture_File(Lamp_Picture picture) {
    switch (picture) {
        case Lamp_Picture::Green: return QStringLiteral("GREEN_BALL.GIF");
        case Lamp_Picture::Yellow: return QStringLiteral("YELLOW_BALL.GIF");
        case Lamp_Picture::Red: return QStringLiteral("RED_BALL.GIF");
        case Lamp_Picture::None: break;
    }
    return QString();
}

Polling_Window& Active_Polling_Window() { return *active; }

void Set_Polling_Window(Polling_Window* window) { active = window ? window : &silent; }

Polling_Timer_Pause::Polling_Timer_Pause() {
    if (pauses++ == 0) active->Set_Polling_Timer(false);
}

Polling_Timer_Pause::~Polling_Timer_Pause() {
    // The pauses > 0 test means a pause that outlives Reset_Polling_Window neither drives the
    // count below zero nor restarts the timer.
    if (pauses > 0 && --pauses == 0) active->Set_Polling_Timer(true);
}

void Reset_Polling_Window() {
    active = &silent;
    pauses = 0;
}
