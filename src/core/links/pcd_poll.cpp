#include "core/links/pcd_poll.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/common/code_page.h"
#include "core/common/strings.h"
#include "core/links/link_busy.h"
#include "core/links/live_values.h"
#include "core/links/pcd_handshake.h"
#include "core/links/pcd_channel.h"
#include "platform/link_silence.h"
#include "platform/saia_driver.h"

namespace {

bool Is_PCD_Sterilizer(int16_t machine) {
    return machine >= 1 && machine <= std::min<int>(Sterilizer_Count, kMax_Machines) &&
           Sterilizers[machine].Kind == Kind_PCD;
}

bool Any_Raised(const PCD_Handshake_Flags& flags) {
    return flags.Accepted || flags.Finished_Ok || flags.Finished_Failed || flags.Refused;
}

std::optional<PCD_Handshake_Flags> Read_Handshake_Flags() {
    std::array<uint8_t, kPCD_Handshake_Flag_Count> flags{};
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    if (PcdRdIOF(PCD_Channel, kPcd_Type_Flag, kPCD_Handshake_First_Flag, kPCD_Handshake_Flag_Count, flags) != 0)
        return std::nullopt;
    const auto set = [&flags](int flag) { return flags[static_cast<size_t>(flag - 900)] == '1'; };
    return PCD_Handshake_Flags{set(901), set(902), set(903), set(904)};
}

bool Finished_Raised(const PCD_Handshake_Flags& flags) { return flags.Finished_Ok || flags.Finished_Failed; }

// A data-mode reply names no station: a flag seen raised may be another station's late reply. It
// counts only when a second, separate read sees it too, on a line that stayed in step. A second
// read that fails, or a line out of step, confirms nothing and clears nothing.
PCD_Flag_Evidence Confirm_Flags(PCD_Handshake_Flags& flags, const Pcd_Line_Mark& mark) {
    const PCD_Handshake_Flags seen = flags;
    const auto again = Read_Handshake_Flags();
    if (!again || !Pcd_Line_In_Step_Since(mark)) {
        flags = {};
        return Finished_Raised(seen) ? PCD_Flag_Evidence::Unconfirmed : PCD_Flag_Evidence::Unknown;
    }
    flags = {seen.Accepted && again->Accepted, seen.Finished_Ok && again->Finished_Ok,
             seen.Finished_Failed && again->Finished_Failed, seen.Refused && again->Refused};
    return PCD_Flag_Evidence::Known;
}

}  // namespace

QString PCD_Registers_To_Text(std::span<const int32_t> registers) {
    QString text;
    for (const int32_t value : registers) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            text.append(QChar(Ansi_Char(static_cast<unsigned char>((bits >> shift) & 0xFF))));
    }
    return Strip_Blanks(text);
}

void Fill_PCD_Live_Fields(Sterilizer_Record& record, std::span<const int32_t> registers) {
    if (registers.size() < static_cast<size_t>(kPCD_Live_Register_Count)) return;
    const auto r = [&registers](int number) -> int64_t {
        return registers[static_cast<size_t>(number - kPCD_Live_First_Register)];
    };
    record.Status_Code = static_cast<int32_t>(r(900));
    record.Program_Number = static_cast<int32_t>(r(903));
    record.Step_Code = Clamp_To<int16_t>(r(905));
    record.Jacket_Temp = Scaled_Single(r(907), 10);
    record.Chamber_Temp = Scaled_Single(r(908), 10);
    record.Chamber_Pressure = Scaled_Single(r(910), 100);
    record.Remaining_Time = Minutes_Seconds_To_Days(r(911));
    record.Jacket_Temp_Set = Scaled_Single(r(912), 10);
    record.Chamber_Temp_Set = Scaled_Single(r(913), 10);
    record.Chamber_Pressure_Set = Scaled_Single(r(915), 100);
    record.Alarm_State = static_cast<int32_t>(r(917));
    record.Alarm_State_2 = static_cast<int32_t>(r(918));
    // A PCD sterilizer has no recorder channel.
    record.Chamber_Temp_Recorder = 0;
    record.Chamber_Pressure_Recorder = 0;
    record.Codice_Commessa = PCD_Registers_To_Text(registers.subspan(919 - kPCD_Live_First_Register, 3));
    record.Operator = PCD_Registers_To_Text(registers.subspan(922 - kPCD_Live_First_Register, 4));
}

PCD_Live_Read Read_PCD_Sterilizer(int16_t machine) {
    PCD_Live_Read read;
    if (!Is_PCD_Sterilizer(machine)) return read;
    Sterilizer_Record& s = Sterilizers[machine];
    PCD_Link_Params.Station = s.Station_Address;

    if (s.Handshake_Enabled) {
        const auto flags = Read_Handshake_Flags();
        read.Flags_Read = flags.has_value();
        read.Flags = flags.value_or(PCD_Handshake_Flags{});
    }

    std::array<int32_t, kPCD_Live_Register_Count> registers{};
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    s.PCD_Status = PcdRdRTC(PCD_Channel, kPcd_Type_Register, kPCD_Live_First_Register, kPCD_Live_Register_Count,
                            registers);
    read.Registers_Read = s.PCD_Status == 0;
    if (read.Registers_Read) Fill_PCD_Live_Fields(s, registers);
    Set_Poll_Lamp(Machine_Family::Sterilizers, s.Name,
                  Poll_Lamp(read.Registers_Read, s.Alarm_State != 0 || s.Alarm_State_2 != 0));
    return read;
}

void Poll_PCD_Sterilizer(int16_t machine) {
    if (!Is_PCD_Sterilizer(machine)) return;
    const Link_Exchange_Scope exchange;
    const Poll_Silence_Scope silence;
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
    PCD_Live_Read read = Read_PCD_Sterilizer(machine);
    Notify_Machine_Views(Machine_Family::Sterilizers, machine, Sterilizers[machine].Name);
    // Events are served only after a good register read, which gives their notices this poll's
    // code: after a failed one the flags stay set on the controller and wait for the next good turn.
    if (!Sterilizers[machine].Handshake_Enabled) return;
    if (!read.Registers_Read || !read.Flags_Read) PCD_Flags_Not_Read(machine);
    if (!read.Registers_Read) return;
    PCD_Flag_Evidence evidence = PCD_Flag_Evidence::Unknown;
    if (Any_Raised(read.Flags))
        evidence = Confirm_Flags(read.Flags, mark);
    else if (read.Flags_Read)
        // Clear flags end a wait only on a line in step; the check costs a quiet gap, so it is made
        // only while the handshake still wants to know.
        evidence = !PCD_Wants_Clear_Flags(machine) || Pcd_Line_In_Step_Since(mark) ? PCD_Flag_Evidence::Known
                                                                                 : PCD_Flag_Evidence::Unknown;
    Serve_PCD_Handshake(machine, read.Flags, evidence);
}
