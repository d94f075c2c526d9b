#pragma once
// The main window's side of the polling: the machine drop-down menus of toolbar buttons 1 and 2,
// the two link lamps of the status bar (pictures from App_Dir; a missing picture leaves the lamp
// without one), the polling timer Timer1 and the repaint notices to the open views.

#include <QString>

#include "core/links/polling_window.h"

class QAction;

class Main_Polling_Window final : public Polling_Window {
public:
    void Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                          bool button_enabled) override;
    void Set_Lamp_Text(Machine_Family family, const QString& text) override;
    void Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) override;
    void Set_Polling_Interval(int milliseconds) override;
    void Set_Polling_Timer(bool on) override;
    void Notify_Views(Machine_Family family, int machine, const QString& name) override;
};

// The drop-down entry of a machine by its key ("S1", "L2"), or nullptr; a live window disables its
// own entry while it is open.
QAction* Find_Machine_Menu_Entry(const QString& key);

// The installation file of the picture a lamp shows ("" for none): the lamp panel keeps it as its
// picture's "picture_file" property.
QString Shown_Lamp_File(Machine_Family family);
