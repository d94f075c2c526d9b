#pragma once
// A plant of simulated machines built from test settings, on a stepped clock, with the three links
// served in-process, and a main window that records what the links and polls show.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/links/polling_window.h"
#include "sim/in_process_links.h"
#include "sim/plant.h"
#include "support/temp_app_dir.h"

// Records everything the polling shows, and keeps the lamps' present state.
class Recording_Polling_Window final : public Polling_Window {
public:
    struct Menu {
        std::vector<Machine_Menu_Entry> Entries;
        bool Button_Enabled = false;
        bool Set = false;
    };
    struct Lamp {
        QString Text;
        Lamp_Picture Picture = Lamp_Picture::None;
    };

    void Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                          bool button_enabled) override;
    void Set_Lamp_Text(Machine_Family family, const QString& text) override;
    void Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) override;
    void Set_Polling_Interval(int milliseconds) override;
    void Set_Polling_Timer(bool on) override;
    void Notify_Views(Machine_Family family, int machine, const QString& name) override;

    Menu& Menu_Of(Machine_Family family) { return family == Machine_Family::Sterilizers ? menus[0] : menus[1]; }
    Lamp& Lamp_Of(Machine_Family family) { return family == Machine_Family::Sterilizers ? lamps[0] : lamps[1]; }
    // "S1", "L2": the machines whose views were notified, in order; cleared by the call.
    QStringList Take_Polled();

    Menu menus[2];
    Lamp lamps[2];
    int interval_ms = 0;
    bool timer_on = false;
    QStringList log;  // "lamp S: text", "picture S: GREEN_BALL.GIF", "timer on", "views S1 Name", ...
    QStringList polled;
    // Runs at each notice, for tests that look at the state while a poll is under way.
    std::function<void(Machine_Family, int)> on_notice;
};

class Link_Plant {
public:
    // Writes the settings (after a "Commesse Directory" section; "<app>" in a line stands for the
    // temporary folder) and loads them, then builds the plant: first work order at 10 s, cycles of
    // 100 s, 20 s idle.
    explicit Link_Plant(const QStringList& settings);
    // The same with the machines' cycles timed as given.
    Link_Plant(const QStringList& settings, const Machine_Timing& timing);

    void Step(double seconds) {
        clock.Advance(seconds);
        plant.Update();
    }
    // Opens the links of the configured kinds as the start-up does, expecting no message.
    void Open_Links();

    Sim_Machine& Machine(const QString& id);
    // Writes a value into a machine's memory ("R907", "0:1836", "3201", ...).
    void Poke(const QString& id, const QString& address, int32_t value);

    Temp_App_Dir dir;
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    QStringList notes;
    Sim_Saia_Transport saia{plant};
    Sim_Panel_Transport panel{plant};
    Sim_Modbus_Transport modbus{plant};
    Recording_Polling_Window window;

private:
    std::unique_ptr<Scoped_Saia_Transport> saia_scope_;
    std::unique_ptr<Scoped_Panel_Transport> panel_scope_;
    std::unique_ptr<Scoped_Modbus_Transport> modbus_scope_;
    std::unique_ptr<Scoped_Polling_Window> window_scope_;
};

// A sterilizer, washer and polling time layout used by several tests: S1 PCD station 5 on COM2,
// S2 panel sterilizer 127.0.0.21, S3 network-attached 127.0.0.2 (factory number 0456), W1 washer
// 127.0.0.31 with factor 0.1; all with the handshake on.
QStringList Mixed_Plant_Settings();
