#include "platform/saia_driver.h"

#include <array>

#include "platform/link_protocol.h"
#include "platform/link_silence.h"
#include "platform/sbus_telegram.h"
#include "platform/serial_port_line.h"

namespace {

Serial_Port_Line serial_ports;
Sbus_Transport sbus_transport(serial_ports);
Saia_Transport* active = &sbus_transport;
std::array<bool, kPcd_Port_Count> port_open{};

// The channel's port when it has been opened, else -1.
int32_t Open_Port_Of(const PCD_Channel_Block& channel) {
    const int32_t port = Channel_Port_Index(channel);
    if (port < 0 || port >= kPcd_Port_Count || !port_open[static_cast<size_t>(port)]) return -1;
    return port;
}

QString Machine_Key(int32_t port, int32_t station) { return QStringLiteral("pcd %1/%2").arg(port).arg(station); }

bool Station_Fits(const PCD_Channel_Block& channel) {
    return Channel_Station(channel) >= 0 && Channel_Station(channel) <= kSbus_Max_Station;
}

// Fewer or more values than asked for is a broken answer (a data block may deliver fewer).
int32_t Checked_Read(const PCD_Channel_Block& channel, Pcd_Space space, int32_t address, int32_t count,
                     std::vector<int32_t>& values) {
    const int32_t port = Open_Port_Of(channel);
    if (port < 0) return Link_Error_Not_Open;
    if (!Station_Fits(channel)) return Link_Error_Argument;
    const QString key = Machine_Key(port, Channel_Station(channel));
    if (const int32_t silence = Link_Silence_Of(key); silence != Link_Ok) return silence;
    values.clear();
    const int32_t result =
        Note_Link_Result(key, active->Read(port, Channel_Station(channel), space, address, count, values));
    if (result != Link_Ok) return result;
    const bool shorter_allowed = space == Pcd_Space::Data_Block;
    if (values.size() > static_cast<size_t>(count) || (!shorter_allowed && values.size() != static_cast<size_t>(count)))
        return Link_Error_Dropped;
    return Link_Ok;
}

bool Count_Fits(int32_t count, size_t buffer_size) {
    return count >= 1 && count <= kLink_Max_Values && static_cast<size_t>(count) <= buffer_size;
}

}  // namespace

Saia_Transport& Active_Saia_Transport() { return *active; }

void Set_Saia_Transport(Saia_Transport* transport) { active = transport ? transport : &sbus_transport; }

void Reset_Saia_Driver() {
    for (int32_t port = 0; port < kPcd_Port_Count; ++port)
        serial_ports.Close(port);
    active = &sbus_transport;
    port_open.fill(false);
}

int32_t PcdComOpen(PCD_Channel_Block& channel) {
    const int32_t port = Channel_Port_Index(channel);
    if (port < 0 || port >= kPcd_Port_Count) return Link_Error_Argument;
    int32_t baud_index = 0;
    Get_Buffer_Long(channel, 13, baud_index);
    const int32_t result = active->Open_Port(port, baud_index);
    if (result == Link_Ok) port_open[static_cast<size_t>(port)] = true;
    return result;
}

int32_t PcdComClose(PCD_Channel_Block& channel) {
    const int32_t port = Open_Port_Of(channel);
    if (port < 0) return Link_Error_Not_Open;
    active->Close_Port(port);
    port_open[static_cast<size_t>(port)] = false;
    return Link_Ok;
}

int32_t PcdComUnloadDrv(int32_t) {
    for (int32_t port = 0; port < kPcd_Port_Count; ++port) {
        if (!port_open[static_cast<size_t>(port)]) continue;
        active->Close_Port(port);
        port_open[static_cast<size_t>(port)] = false;
    }
    return Link_Ok;
}

int32_t PcdRdIOF(PCD_Channel_Block& channel, int32_t type, int32_t first, int32_t count, std::span<uint8_t> buffer) {
    if (type != kPcd_Type_Flag || !Count_Fits(count, buffer.size())) return Link_Error_Argument;
    std::vector<int32_t> values;
    const int32_t result = Checked_Read(channel, Pcd_Space::Flags, first, count, values);
    if (result != Link_Ok) return result;
    for (size_t k = 0; k < values.size(); ++k)
        buffer[k] = values[k] != 0 ? '1' : '0';
    return Link_Ok;
}

int32_t PcdWrOF(PCD_Channel_Block& channel, int32_t type, int32_t flag, int32_t count,
                std::span<const uint8_t> buffer) {
    if (type != kPcd_Type_Flag || !Count_Fits(count, buffer.size())) return Link_Error_Argument;
    const int32_t port = Open_Port_Of(channel);
    if (port < 0) return Link_Error_Not_Open;
    if (!Station_Fits(channel)) return Link_Error_Argument;
    const QString key = Machine_Key(port, Channel_Station(channel));
    // A write to a machine found silent in this poll is not sent at all.
    if (Link_Silence_Of(key) != Link_Ok) return Link_Error_Not_Sent;
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = buffer[k] == '1' || buffer[k] == 1 ? 1 : 0;
    return Note_Link_Result(key, active->Write_Flags(port, Channel_Station(channel), flag, values));
}

int32_t PcdRdRTC(PCD_Channel_Block& channel, int32_t type, int32_t first, int32_t count, std::span<int32_t> buffer) {
    if (type != kPcd_Type_Register || !Count_Fits(count, buffer.size())) return Link_Error_Argument;
    std::vector<int32_t> values;
    const int32_t result = Checked_Read(channel, Pcd_Space::Registers, first, count, values);
    if (result != Link_Ok) return result;
    std::copy(values.begin(), values.end(), buffer.begin());
    return Link_Ok;
}

int32_t PcdRdDB(PCD_Channel_Block& channel, int32_t block, int32_t& count, std::span<int32_t> buffer) {
    if (!Count_Fits(count, buffer.size())) return Link_Error_Argument;
    std::vector<int32_t> values;
    const int32_t result = Checked_Read(channel, Pcd_Space::Data_Block, block, count, values);
    if (result != Link_Ok) return result;
    std::copy(values.begin(), values.end(), buffer.begin());
    count = static_cast<int32_t>(values.size());
    return Link_Ok;
}

Pcd_Line_Mark Pcd_Mark_Line(const PCD_Channel_Block& channel) {
    const int32_t port = Open_Port_Of(channel);
    return {port, port < 0 ? 0 : active->Out_Of_Step_Count(port)};
}

bool Pcd_Line_In_Step_Since(const Pcd_Line_Mark& mark) {
    if (mark.Port < 0 || !port_open[static_cast<size_t>(mark.Port)]) return false;
    active->Await_Quiet(mark.Port);
    return active->Out_Of_Step_Count(mark.Port) == mark.Out_Of_Step;
}
