/*
 * Polls one network-attached sterilizer of the QD kind over Modbus TCP. Each poll connects, reads
 * the register block starting at kQD_First_Register, fills the machine's live fields and poll lamp
 * from it, and tells the machine views. When the handshake is enabled, a good register image goes
 * on to Serve_QD_Handshake; a failed read only notes the gap in the machine's cycle state. The
 * scopes Poll_QD_Sterilizer holds stay alive for the whole poll, so the connection is closed when
 * it returns, whatever path it takes.
 */
#include "core/links/qd_poll.h"

#include <algorithm>

#include "core/archive/qd_import.h"
#include "core/archive/qd_share.h"
#include "core/common/formats.h"
#include "core/common/prompts.h"
#include "core/common/stop_asked.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_busy.h"
#include "core/links/link_state.h"
#include "core/links/live_values.h"
#include "core/links/polling_window.h"
#include "core/links/qd_cycle_state.h"
#include "core/links/qd_decision.h"
#include "core/links/qd_handshake.h"
#include "platform/link_silence.h"
#include "platform/modbus_master.h"

namespace {

constexpr size_t kRead_Buffer_Bytes = 1024;

// Machine numbers start at 1 and must fit both the configured count and the table size; any other
// kind of sterilizer is not polled here.
bool Is_QD_Sterilizer(int16_t machine) {
    return machine >= 1 && machine <= std::min<int>(Sterilizer_Count, kMax_Machines) &&
           Sterilizers[machine].Kind == Kind_QD;
}

// The shared protocol object holds one connection at a time: it is closed at the end of every
// poll, so that no other poll finds it connected to this machine.
class Modbus_Connection_Scope {
public:
    Modbus_Connection_Scope() = default;
    // Closes whether or not the connect succeeded, so each poll starts from a closed protocol
    // object.
    ~Modbus_Connection_Scope() { _mbusMaster_closeProtocol(Modbus_Protocol); }
    Modbus_Connection_Scope(const Modbus_Connection_Scope&) = delete;
    Modbus_Connection_Scope& operator=(const Modbus_Connection_Scope&) = delete;
};

}  // namespace

void Reset_QD_Polls() {
    Reset_QD_Handshakes();
}

QString QD_Work_Order_Code(int16_t value, const QString& factory_number) {
    return QStringLiteral("QD") + factory_number + Format_Number(value, "00000");
}

void Fill_QD_Live_Fields(Sterilizer_Record& record, std::span<const int16_t> registers) {
    // A short image leaves every field as it was.
    if (registers.size() < static_cast<size_t>(kQD_Register_Count)) return;
    // Maps a register number to its place in the image: kQD_First_Register is index 0.
    const auto r = [&registers](int number) -> int64_t {
        return registers[static_cast<size_t>(number - kQD_First_Register)];
    };
    const auto text = [&registers](int first, int count) {
        // Registers_To_Text counts positions from 1, hence the +1: the first register of the block
        // is position 1.
        return Registers_To_Text(registers, first - kQD_First_Register + 1, count);
    };
    record.Codice_Commessa = QD_Work_Order_Code(static_cast<int16_t>(r(3201)), record.Factory_Number);
    record.Program_Number = static_cast<int32_t>(r(3202));
    record.Program_Name = text(3203, 30);
    record.Step_Code = static_cast<int16_t>(r(3233));
    record.Step_Name = text(3234, 13);
    record.Alarm_State = static_cast<int32_t>(r(3247));
    // This kind has no second alarm word, so it is always cleared.
    record.Alarm_State_2 = 0;
    record.Chamber_Temp = Scaled_Single(r(3248), 10);
    record.Chamber_Pressure = Scaled_Single(r(3249), 100);
    record.Jacket_Temp = Scaled_Single(r(3250), 10);
    record.Chamber_Temp_Recorder = Scaled_Single(r(3251), 10);
    record.Chamber_Pressure_Recorder = Scaled_Single(r(3252), 100);
    record.Chamber_Temp_Set = Scaled_Single(r(3253), 10);
    record.Jacket_Temp_Set = Scaled_Single(r(3254), 10);
    record.Chamber_Pressure_Set = Scaled_Single(r(3255), 100);
    record.Max_Time = Seconds_To_Days(r(3256));
    record.Remaining_Time = Seconds_To_Days(r(3257));
    record.Operator = text(3258, 10);
    // Without an alarm, the alarm text keeps whatever it held before.
    if (record.Alarm_State != 0) record.Alarm_Text = text(3270, 15);
    // The counters are stored as unsigned 16-bit values, 0 to 65535, the same way the handshake
    // reads them.
    record.Last_Finished_Cycle = Register_To_Unsigned(static_cast<int16_t>(r(3268)));
    record.Last_Acknowledged_Cycle = Register_To_Unsigned(static_cast<int16_t>(r(kQD_Ack_Register)));
}

int32_t Connect_QD_Sterilizer(const Sterilizer_Record& record) {
    // A connection left open by another poll is closed before this one opens.
    if (_mbusMaster_isOpen(Modbus_Protocol) != 0) _mbusMaster_closeProtocol(Modbus_Protocol);
    // An address longer than a dotted IPv4 address cannot be passed: the connection fails.
    std::array<uint8_t, kModbus_Host_Bytes> host{};
    // A failed address conversion returns an argument error without trying to open.
    if (Text_To_Wide_Bytes(record.IP_Address, host) != 0) return Link_Error_Argument;
    return _mbusMaster_openTcpProtocol(Modbus_Protocol, host);
}

QD_Live_Read Read_QD_Sterilizer(int16_t machine) {
    QD_Live_Read read;
    if (!Is_QD_Sterilizer(machine)) return read;
    Sterilizer_Record& s = Sterilizers[machine];

    if (Connect_QD_Sterilizer(s) == 0) {
        std::array<uint8_t, kRead_Buffer_Bytes> bytes{};
        // Both the read and the byte conversion must return 0 for the image to count as read.
        if (_mbusMaster_readMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_First_Register, bytes,
                                              kQD_Register_Count) == 0 &&
            Bytes_To_Registers(bytes, read.Registers, kQD_Register_Count) == 0)
            read.Registers_Read = true;
        else
            read.Registers.fill(0);
    }
    s.Modbus_Status = read.Registers_Read ? 1 : 0;
    if (read.Registers_Read) Fill_QD_Live_Fields(s, read.Registers);
    // After a failed read, the alarm part of the lamp uses the previous alarm state.
    Set_Poll_Lamp(Machine_Family::Sterilizers, s.Name, Poll_Lamp(read.Registers_Read, s.Alarm_State != 0));
    return read;
}

void Poll_QD_Sterilizer(int16_t machine) {
    // The program is on its way out: no poll starts that would hold it.
    if (!Is_QD_Sterilizer(machine) || Stop_Asked()) return;
    const Link_Exchange_Scope exchange;
    const Poll_Silence_Scope silence;
    const Modbus_Connection_Scope connection;
    const QD_Share_Session share;
    const QD_Live_Read read = Read_QD_Sterilizer(machine);
    Notify_Machine_Views(Machine_Family::Sterilizers, machine, Sterilizers[machine].Name);
    // The counters of a failed read are no counters: a pending request waits for a good poll,
    // rather than fetching cycle 0 and writing 0 over the machine's acknowledgement.
    if (!Sterilizers[machine].Handshake_Enabled) return;
    // Only a good read reaches the handshake; a failed one is marked so that the next good read is
    // treated as coming after a gap.
    if (read.Registers_Read) Serve_QD_Handshake(machine, read.Registers);
    else QD_Note_Registers_Unread(QD_State(machine));
}
