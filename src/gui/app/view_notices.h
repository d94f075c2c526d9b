#pragma once
// The repaint notices the polls send to the open views of a polled machine. The live window of a
// machine ("Sterilizzatore", "Lavatrice") and the overview grid of a family ("Sterilizzatori_Form",
// "Lavatrici_Form") implement these interfaces; the notices find them among the loaded windows by
// name, and a live window by the caption of its Nome_Macchina_Label. A window that is not open, or
// does not offer the interface, gets nothing.

#include <QString>
#include <cstdint>

#include "core/links/polling_window.h"

class QWidget;

// A live window of one machine: repaints itself from its machine's record, reading only.
class Live_Machine_View {
public:
    virtual ~Live_Machine_View() = default;
    virtual void Refresh_Data() = 0;
};

// An overview grid of one family: repaints the row of one machine (1-based index) from its record.
class Machine_Overview {
public:
    virtual ~Machine_Overview() = default;
    virtual void Update_Machine(int16_t machine) = 0;
};

// The caption of the window's Nome_Macchina_Label (a label or a button); "" without one.
QString Machine_Caption(const QWidget* window);

// Visits every loaded window once, in the window list's order: a live window of the family whose
// caption is `name` gets Refresh_Data, the family's overview grid gets Update_Machine(machine).
void Deliver_View_Notices(Machine_Family family, int machine, const QString& name);
