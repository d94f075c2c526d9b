#include "support/links/link_plant.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/links/link_opening.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/scripted_prompts.h"

namespace {

QString Family_Letter(Machine_Family family) {
    return family == Machine_Family::Sterilizers ? QStringLiteral("S") : QStringLiteral("L");
}

}  // namespace

void Recording_Polling_Window::Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                                                bool button_enabled) {
    Menu_Of(family) = {entries, button_enabled, true};
    log << QStringLiteral("menu %1").arg(Family_Letter(family));
}

void Recording_Polling_Window::Set_Lamp_Text(Machine_Family family, const QString& text) {
    Lamp_Of(family).Text = text;
    log << QStringLiteral("lamp %1: %2").arg(Family_Letter(family), text);
}

void Recording_Polling_Window::Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) {
    Lamp_Of(family).Picture = picture;
    log << QStringLiteral("picture %1: %2").arg(Family_Letter(family), Lamp_Picture_File(picture));
}

void Recording_Polling_Window::Set_Polling_Interval(int milliseconds) {
    interval_ms = milliseconds;
    log << QStringLiteral("interval %1").arg(milliseconds);
}

void Recording_Polling_Window::Set_Polling_Timer(bool on) {
    timer_on = on;
    log << (on ? QStringLiteral("timer on") : QStringLiteral("timer off"));
}

void Recording_Polling_Window::Notify_Views(Machine_Family family, int machine, const QString& name) {
    polled << Family_Letter(family) + QString::number(machine);
    log << QStringLiteral("views %1%2 %3").arg(Family_Letter(family)).arg(machine).arg(name);
    if (on_notice) on_notice(family, machine);
}

QStringList Recording_Polling_Window::Take_Polled() {
    QStringList taken = polled;
    polled.clear();
    return taken;
}

namespace {

Machine_Timing Default_Link_Timing() {
    Machine_Timing timing;
    timing.First_Start = 10;
    timing.Cycle_Seconds = 100;
    timing.Idle_Seconds = 20;
    return timing;
}

}  // namespace

Link_Plant::Link_Plant(const QStringList& settings) : Link_Plant(settings, Default_Link_Timing()) {}

Link_Plant::Link_Plant(const QStringList& settings, const Machine_Timing& timing) {
    QStringList lines{"[Commesse Directory]", dir.Path("archive")};
    const QString folder = QFileInfo(dir.Path("x")).absolutePath();
    for (const QString& line : settings) lines << QString(line).replace(QLatin1String("<app>"), folder);
    dir.Write_Lines("QUENVAR.INI", lines);
    EXPECT_EQ(Load_Settings(), 0);
    plant.Build_From_Settings(timing, 0, notes);
    saia_scope_ = std::make_unique<Scoped_Saia_Transport>(saia);
    panel_scope_ = std::make_unique<Scoped_Panel_Transport>(panel);
    modbus_scope_ = std::make_unique<Scoped_Modbus_Transport>(modbus);
    window_scope_ = std::make_unique<Scoped_Polling_Window>(window);
}

void Link_Plant::Open_Links() {
    Scripted_Prompts no_message;
    if (Has_PCD_Sterilizers) Open_PCD_Link();
    if (Has_Hakko_Sterilizers || Has_Washers) Open_Hakko_Link();
    if (Has_QD_Sterilizers) Open_Modbus_Link();
}

Sim_Machine& Link_Plant::Machine(const QString& id) {
    Sim_Machine* machine = plant.Find(id);
    if (!machine) {
        ADD_FAILURE() << "no machine " << id.toStdString();
        return *plant.Machines().front();
    }
    return *machine;
}

void Link_Plant::Poke(const QString& id, const QString& address, int32_t value) {
    Sim_Machine& machine = Machine(id);
    const auto where = machine.Parse_Address(address);
    ASSERT_TRUE(where) << address.toStdString();
    ASSERT_TRUE(machine.Poke(*where, value)) << address.toStdString();
}

QStringList Mixed_Plant_Settings() {
    return {"[Machines Configuration]",
            "COM2,9600",
            "PCD One,1,5,1,F001",
            "Panel One,2,127.0.0.21,1,F002,STANDARD",
            "QD One,3,127.0.0.2,1,0456,QD",
            "[Washing Machines Configuration]",
            "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1",
            "[Machines Polling Time]",
            "2"};
}
