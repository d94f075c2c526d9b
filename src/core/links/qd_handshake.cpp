#include "core/links/qd_handshake.h"

#include <array>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_import.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/link_state.h"
#include "core/links/modbus_registers.h"
#include "core/links/polling_window.h"
#include "core/links/qd_poll.h"
#include "core/settings/machine_tables.h"
#include "platform/link_silence.h"
#include "platform/modbus_master.h"

namespace {

constexpr int kQD_Finished_Register = 3268;

int32_t Counter(std::span<const int16_t> registers, int number) {
    const auto at = static_cast<size_t>(number - kQD_First_Register);
    return at < registers.size() ? Register_To_Unsigned(registers[at]) : 0;
}

}  // namespace

int Acknowledge_QD_Cycle(int16_t machine, int32_t cycle) {
    const std::array<int16_t, 1> value{Unsigned_To_Register(cycle)};
    std::array<uint8_t, 2> bytes{};
    Registers_To_Bytes(value, bytes, 1);
    int32_t error = _mbusMaster_writeMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_Ack_Register, bytes, 1);
    while (error != Link_Ok) {
        const bool again = Ask_Yes_No(Get_Text(384.5).replace(QLatin1String("%s"), QString::number(kQD_Ack_Register)),
                                      Icon_Critical, false);
        Lift_Link_Silences();  // the operator has seen the failure: what follows is a new attempt
        if (!again) return 1;
        // A connection the machine dropped (or one left in doubt by a late answer) carries nothing more.
        const bool connection_lost =
            error == Link_Error_Dropped || error == Link_Error_Time_Out || error == Link_Error_Not_Open;
        error = connection_lost ? Connect_QD_Sterilizer(Sterilizers[machine]) : Link_Ok;
        if (error == Link_Ok)
            error = _mbusMaster_writeMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_Ack_Register, bytes, 1);
    }
    return 0;
}

void Serve_QD_Handshake(int16_t machine, std::span<const int16_t> registers) {
    Sterilizer_Record& s = Sterilizers[machine];
    const int32_t finished = Counter(registers, kQD_Finished_Register);
    const int32_t acknowledged = Counter(registers, kQD_Ack_Register);
    const bool requested = s.Download_Ok_Request;
    // A request fetches the last finished cycle again; older ones still pending are acknowledged with it.
    s.Download_Ok_Request = false;
    const std::optional<int32_t> next = QD_Cycle_To_Fetch(machine, finished, acknowledged, requested);
    if (!next) {
        Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
        return;
    }
    const int32_t cycle = *next;

    const Polling_Timer_Pause pause;
    QString file_base_name;
    // The cycle number tells one offered cycle from the next: a waiting one gives way to it.
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, QStringLiteral("cycle %1").arg(cycle),
                                  true, requested};
    const Hand_Over_End end =
        Hand_Over_Finished_Cycle(handing, [&] { return Download_QD_Cycle(machine, cycle, file_base_name); });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: 3269 stays as it is, so the machine offers the cycle again.
        s.Download_Ok_Request = requested;
        return;
    }
    // A cycle given up is acknowledged all the same: the machine and the host both pass over it.
    const bool acknowledged_now = Acknowledge_QD_Cycle(machine, cycle) == 0;
    if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, acknowledged_now);
    if (end != Hand_Over_End::Archived) return;
    if (const auto path = Archive_File_Path(Archive_Kind::QD_Cycle, file_base_name)) Auto_Print_QD_Cycle(*path);
}
