#include "core/links/washer_poll.h"

#include <algorithm>

#include "core/links/link_busy.h"
#include "core/archive/washer_programs.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/links/live_values.h"
#include "core/links/panel_handshake.h"
#include "core/links/panel_words.h"
#include "platform/link_silence.h"

namespace {

bool Is_Washer(int16_t machine) { return machine >= 1 && machine <= std::min<int>(Washer_Count, kMax_Machines); }

// Cycle modes in which the panel's A0 words mean nothing.
bool A0_Idle(int32_t cycle_mode) { return cycle_mode == 0 || cycle_mode == 1 || cycle_mode == 16; }

// The washer's program table, once per run: the downloads name programs and steps from it. An
// operator who gives up reading it switches the washer's handshake off for the rest of the run.
void Load_Washer_Programs(int16_t machine) {
    Washer_Record& w = Washers[machine];
    if (w.Programs_Loaded || w.Programs_Abandoned) return;
    while (Read_Washer_Programs(machine) != 0) {
        const bool again = Ask_Yes_No(Get_Text(494.5), Icon_Critical, false);
        Lift_Link_Silences();  // the operator has seen the failure: what follows is a new attempt
        if (again) continue;
        w.Handshake_Enabled = false;
        w.Programs_Abandoned = true;
        return;
    }
}

}  // namespace

void Fill_Washer_Fields(Washer_Record& record) {
    const auto w = [](int offset) -> int64_t { return Panel_Words.Get(offset); };
    const auto temperature = [&record, &w](int offset) { return To_Single(w(offset) * record.Temperature_Factor); };
    record.Alarm_State = Panel_Alarm_State(Panel_Words.Get(0));
    record.Cycle_Mode = static_cast<int32_t>(w(5));
    record.Status_Code = static_cast<int32_t>(w(6));
    record.Operator = Panel_Operator();
    record.Codice_Commessa = Panel_Work_Order_Code();
    record.Program_Number = Clamp_To<uint8_t>(std::max<int64_t>(w(30), 0));
    record.Step_Number = Clamp_To<uint8_t>(w(31) + 1);
    record.Max_Time = Seconds_To_Days(w(33));
    record.Remaining_Time = Seconds_To_Days(w(34));
    record.Tank_Temp_Set = temperature(35);
    record.Drying_Temp_Set = temperature(36);
    record.Boiler_Temp_Set = temperature(37);
    record.Tank_Temp = temperature(38);
    record.Drying_Temp = temperature(39);
    record.Boiler_Temp = temperature(40);
    record.Tank_Temp_Recorder = temperature(41);
    record.Impeller_Pressure = static_cast<float>(w(42));
    record.Basket_Pressure = static_cast<float>(w(43));
    record.Conductivity = static_cast<float>(w(44));
    record.A0_Control = static_cast<int32_t>(w(45));
    record.A0_Recorder = static_cast<int32_t>(w(46));
    if (A0_Idle(record.Cycle_Mode)) record.A0_Control = record.A0_Recorder = 0;
}

Panel_Live_Read Read_Hakko_Washer(int16_t machine) {
    Panel_Live_Read read;
    if (!Is_Washer(machine)) return read;
    Washer_Record& w = Washers[machine];
    const Panel_Busy_Scope busy;
    Panel_Words.Redim(0, 49);
    if (w.Handshake_Enabled) read.Events = Read_Panel_Handshake(w.IP_Address, kPanel_Mode_Washer);
    w.Hakko_Status = Read_Panel_Live_Block(w.IP_Address, kWasher_Live_Words, kWasher_Live_Elements, kPanel_Mode_Washer);
    read.Live_Read = w.Hakko_Status == 1;
    if (read.Live_Read) Fill_Washer_Fields(w);
    Set_Poll_Lamp(Machine_Family::Washers, w.Name, Poll_Lamp(read.Live_Read, w.Alarm_State != 0));
    return read;
}

void Poll_Hakko_Washer(int16_t machine) {
    if (!Is_Washer(machine)) return;
    const Link_Exchange_Scope exchange;
    const Poll_Silence_Scope silence;
    const Panel_Busy_Scope busy;
    const Panel_Live_Read read = Read_Hakko_Washer(machine);
    if (read.Live_Read) Load_Washer_Programs(machine);
    Notify_Machine_Views(Machine_Family::Washers, machine, Washers[machine].Name);
    // Only a code read in this poll may name the file a cycle goes into (or delete an "MM" file):
    // after a failed live read the words stay set on the panel and are served at the next good turn.
    if (!Washers[machine].Handshake_Enabled) return;
    if (read.Live_Read)
        Serve_Hakko_Washer_Handshake(machine, read.Events);
    else
        Note_Panel_Handshake_Unread(Machine_Family::Washers, machine);
}
