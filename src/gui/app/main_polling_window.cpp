/*
 * Carries out the polling's requests on the main window that The_Main() finds, and does nothing
 * when there is none. For each machine family it refills that family's drop-down menu, enables or
 * disables its toolbar button, sets its lamp's text and picture, sets or switches the polling
 * timer Timer1 and passes repaint notices on to the views. Sterilizers use toolbar button 1 and
 * status panel 2; every other family uses button 2 and panel 3. Find_Machine_Menu_Entry and
 * Shown_Lamp_File read back what these methods set.
 */
#include "gui/app/main_polling_window.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "gui/app/main_window.h"
#include "gui/app/shell_commands.h"
#include "gui/app/view_notices.h"
#include "gui/common/pictures.h"

namespace {

// Panels 2 and 3 are the only ones Main::Lamp_Picture gives a picture for.
int Lamp_Panel(Machine_Family family) { return family == Machine_Family::Sterilizers ? 2 : 3; }

QMenu* Drop_Down(Main& main, Machine_Family family) {
    return family == Machine_Family::Sterilizers ? main.Sterilizer_Drop_Down() : main.Washer_Drop_Down();
}

}  // namespace

void Main_Polling_Window::Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                                           bool button_enabled) {
    Main* main = The_Main();
    if (!main) return;
    QMenu* menu = Drop_Down(*main, family);
    menu->clear();
    for (const Machine_Menu_Entry& entry : entries) {
        // The caption is the machine's name as it is: no accelerator marks.
        QString caption = entry.Caption;
        // Doubling each "&" makes a name such as "A&B" show as "A&B" instead of underlining "B";
        // replace works on the copy, so entry.Caption is left as it was.
        QAction* action = menu->addAction(caption.replace(u'&', QStringLiteral("&&")));
        action->setObjectName(entry.Key);
        // Find_Machine_Menu_Entry matches entries on this data, not on the object name.
        action->setData(entry.Key);
        action->setEnabled(entry.Enabled);
        // The key is copied so the handler never refers to the loop's entry; with the menu as
        // context, the connection goes with the menu, and the next clear() drops these actions.
        const QString key = entry.Key;
        QObject::connect(action, &QAction::triggered, menu, [key] { Open_Machine_Window(key); });
    }
    // Index 0 is the sterilizer button and 1 the washer button, the same two that carry the
    // drop-downs.
    main->Toolbar_Buttons[family == Machine_Family::Sterilizers ? 0 : 1]->setEnabled(button_enabled);
}

void Main_Polling_Window::Set_Lamp_Text(Machine_Family family, const QString& text) {
    if (Main* main = The_Main()) main->Status_Panel(Lamp_Panel(family))->setText(text);
}

void Main_Polling_Window::Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) {
    Main* main = The_Main();
    if (!main) return;
    QLabel* lamp = main->Lamp_Picture(Lamp_Panel(family));
    if (!lamp) return;
    const QString file = Lamp_Picture_File(picture);
    // The load is skipped only when the same named file is already shown and its pixmap loaded. An
    // empty name still clears the picture, and a picture that failed to load before is tried
    // again.
    if (lamp->property("picture_file").toString() == file && !file.isEmpty() && !lamp->pixmap().isNull()) return;
    lamp->setProperty("picture_file", file);
    lamp->setPixmap(Load_Picture(file));
}

void Main_Polling_Window::Set_Polling_Interval(int milliseconds) {
    if (Main* main = The_Main()) main->Timer1.setInterval(milliseconds);
}

void Main_Polling_Window::Set_Polling_Timer(bool on) {
    Main* main = The_Main();
    if (!main) return;
    if (on)
        main->Timer1.start();
    else
        main->Timer1.stop();
}

void Main_Polling_Window::Notify_Views(Machine_Family family, int machine, const QString& name) {
    Deliver_View_Notices(family, machine, name);
}

QAction* Find_Machine_Menu_Entry(const QString& key) {
    Main* main = The_Main();
    if (!main) return nullptr;
    // Sterilizer entries are searched first; the first entry whose data equals the key is
    // returned.
    for (QMenu* menu : {main->Sterilizer_Drop_Down(), main->Washer_Drop_Down()})
        for (QAction* action : menu->actions())
            if (action->data().toString() == key) return action;
    return nullptr;
}

QString Shown_Lamp_File(Machine_Family family) {
    Main* main = The_Main();
    // Returns an empty string both when there is no main window and when the lamp has no picture
    // file.
    QLabel* lamp = main ? main->Lamp_Picture(Lamp_Panel(family)) : nullptr;
    return lamp ? lamp->property("picture_file").toString() : QString();
}
