/*
 * Runs one polling turn of a panel sterilizer. The machine index is checked first. The handshake
 * words, then the live block, are read into the shared word image, and the machine's record is
 * filled from it. The lamp is set and the views are told, and finally the events go to the
 * handshake service, or the unread poll is noted. The events travel in the returned
 * Panel_Live_Read because the live read overwrites their words in the image. The busy, exchange
 * and silence scopes are held through the whole turn.
 */
#include "core/links/panel_sterilizer_poll.h"

#include <algorithm>

#include "core/links/link_busy.h"
#include "core/links/live_values.h"
#include "core/links/panel_handshake.h"
#include "core/links/panel_words.h"
#include "platform/link_silence.h"

namespace {

bool Is_Panel_Sterilizer(int16_t machine) {
    // Refuses index 0 and anything past the configured count or the table size before Sterilizers
    // is indexed.
    return machine >= 1 && machine <= std::min<int>(Sterilizer_Count, kMax_Machines) &&
           Sterilizers[machine].Kind == Kind_Hakko;
}

}  // namespace

void Fill_Hakko_Sterilizer_Fields(Sterilizer_Record& record) {
    const auto w = [](int offset) -> int64_t { return Panel_Words.Get(offset); };
    record.Alarm_State = Panel_Alarm_State(Panel_Words.Get(0));
    record.Alarm_State_2 = 0;
    record.Status_Code = static_cast<int32_t>(w(6));
    record.Operator = Panel_Operator();
    record.Codice_Commessa = Panel_Work_Order_Code();
    // A negative program word gives program 0.
    record.Program_Number = static_cast<int32_t>(std::max<int64_t>(w(30), 0));
    record.Step_Code = Panel_Words.Get(32);
    record.Jacket_Temp_Set = Scaled_Single(w(33), 10);
    record.Chamber_Temp_Set = Scaled_Single(w(34), 10);
    record.Chamber_Pressure_Set = Scaled_Single(w(35), 100);
    record.Max_Time = Minutes_Seconds_To_Days(w(36));
    record.Jacket_Temp = Scaled_Single(w(37), 10);
    record.Chamber_Temp = Scaled_Single(w(38), 10);
    record.Chamber_Pressure = Scaled_Single(w(39), 100);
    record.Chamber_Temp_Recorder = Scaled_Single(w(40), 10);
    record.Chamber_Pressure_Recorder = Scaled_Single(w(41), 100);
    record.Remaining_Time = Minutes_Seconds_To_Days(w(42));
}

Panel_Live_Read Read_Hakko_Sterilizer(int16_t machine) {
    Panel_Live_Read read;
    if (!Is_Panel_Sterilizer(machine)) return read;
    Sterilizer_Record& s = Sterilizers[machine];
    const Panel_Busy_Scope busy;
    // Zeroes indexes 0 to 49, so words that a read leaves unset read as 0 and not as the previous
    // machine's values.
    Panel_Words.Redim(0, 49);
    if (s.Handshake_Enabled) read.Events = Read_Panel_Handshake(s.IP_Address, kPanel_Mode_Sterilizer);
    s.Hakko_Status =
        Read_Panel_Live_Block(s.IP_Address, kSterilizer_Live_Words, kSterilizer_Live_Elements, kPanel_Mode_Sterilizer);
    // Only the answer 1 counts; a failed copy has already been turned into 0.
    read.Live_Read = s.Hakko_Status == 1;
    // After a failed read the record keeps its earlier live fields, and its Alarm_State is still
    // the one from the last good read.
    if (read.Live_Read) Fill_Hakko_Sterilizer_Fields(s);
    // Set also after a failed read, with Live_Read false.
    Set_Poll_Lamp(Machine_Family::Sterilizers, s.Name, Poll_Lamp(read.Live_Read, s.Alarm_State != 0));
    return read;
}

void Poll_Hakko_Sterilizer(int16_t machine) {
    if (!Is_Panel_Sterilizer(machine)) return;
    const Link_Exchange_Scope exchange;
    const Poll_Silence_Scope silence;
    const Panel_Busy_Scope busy;
    const Panel_Live_Read read = Read_Hakko_Sterilizer(machine);
    Notify_Machine_Views(Machine_Family::Sterilizers, machine, Sterilizers[machine].Name);
    // Only a code read in this poll may name the file a cycle goes into (or delete a "ZZ" file):
    // after a failed live read the words stay set on the panel and are served at the next good turn.
    if (!Sterilizers[machine].Handshake_Enabled) return;
    if (read.Live_Read)
        Serve_Hakko_Sterilizer_Handshake(machine, read.Events);
    else
        Note_Panel_Handshake_Unread(Machine_Family::Sterilizers, machine);
}
