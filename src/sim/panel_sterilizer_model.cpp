#include "sim/panel_sterilizer_model.h"

#include <cmath>

#include "sim/display_states.h"
#include "sim/panel_cycle_store.h"

namespace {

int32_t Scaled(double value, double factor) { return static_cast<int32_t>(std::lround(value * factor)); }

int32_t Minutes_Seconds(double seconds) {
    const auto whole = static_cast<int32_t>(std::lround(seconds));
    return whole / 60 * 100 + whole % 60;
}

}  // namespace

Panel_Sterilizer_Model::Panel_Sterilizer_Model(QString id, QString name, int number, bool handshake,
                                               const Machine_Timing& timing, QString ip_address)
    : Panel_Machine_Model(std::move(id), std::move(name), number, handshake, timing, std::move(ip_address)) {
    Memory().Add_Range(kPanel_Store_Area, 0, 100);  // count words 23 and 24, word 32
    Memory().Add_Range(kPanel_Store_Area, kSterilizer_Store_First_Sample, kSterilizer_Store_Sample_Words);
    Memory().Add_Range(kPanel_Store_Area, kSterilizer_Store_First_Header,
                       kSterilizer_Store_Header_Words + kSterilizer_Store_Event_Words);
    On_Second();
}

void Panel_Sterilizer_Model::Store_Cycle(const Sterilizer_Cycle& cycle) {
    last_cycle_ = cycle;
    Write_Panel_Sterilizer_Store(Memory(), last_cycle_, Factory_Number(), Number());
}

void Panel_Sterilizer_Model::On_Accepted() {
    Panel_Machine_Model::On_Accepted();
    running_ = Begin_Sterilizer_Cycle(Order(), Clock_Time());
}

void Panel_Sterilizer_Model::On_Finished(bool ok) {
    End_Sterilizer_Cycle(running_, ok, Clock_Time());
    Store_Cycle(running_);
    running_ = Sterilizer_Cycle{};
    Panel_Machine_Model::On_Finished(ok);
}

void Panel_Sterilizer_Model::On_Second() {
    const bool running = State() == Cycle_State::Running;
    const Sterilizer_Live live = Sterilizer_At(Fraction(), running, Order().Fails, programs_.Set_Point(Order().Program));
    if (running) Record_Sterilizer_Second(running_, live, Clock_Time());
    Put_Live(0, Panel_Alarm_Word(live.Alarm, State(), Fraction()));
    Put_Live(5, running ? 2 : 0);
    Put_Live(6, Panel_Sterilizer_State(State(), live));
    Put_Live_Text(12, 6, Order().Surname);
    Put_Live_Text(18, 6, Order().First_Name);
    Put_Live_Text(24, 6, Order().Code);
    Put_Live(30, Order().Program);
    Put_Live(32, live.Phase);
    Put_Live(33, Scaled(live.Jacket_Temp_Set, 10));
    Put_Live(34, Scaled(live.Chamber_Temp_Set, 10));
    Put_Live(35, Scaled(live.Chamber_Pressure_Set, 100));
    Put_Live(36, Minutes_Seconds(Timing().Cycle_Seconds));
    Put_Live(37, Scaled(live.Jacket_Temp, 10));
    Put_Live(38, Scaled(live.Chamber_Temp, 10));
    Put_Live(39, Scaled(live.Chamber_Pressure, 100));
    Put_Live(40, Scaled(live.Recorder_Temp, 10));
    Put_Live(41, Scaled(live.Recorder_Pressure, 100));
    Put_Live(42, Minutes_Seconds(Remaining()));
}
