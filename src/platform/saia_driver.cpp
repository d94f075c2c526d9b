#include "platform/saia_driver.h"

#include <array>

#include "platform/link_silence.h"
#include "platform/link_socket.h"

int32_t Saia_Read_Op(Pcd_Space space) {
    return space == Pcd_Space::Flags       ? Op_Read_Flags
           : space == Pcd_Space::Registers ? Op_Read_Registers
                                           : Op_Read_Data_Block;
}

namespace {

// The stand-in: every call is one exchange with the simulated serial line "comN".
class Saia_Socket_Transport final : public Saia_Transport {
public:
    int32_t Open_Port(int32_t) override { return Link_Ok; }  // the serial port itself is always there
    void Close_Port(int32_t) override {}

    int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override {
        const Link_Request request = Saia_Read_Request(Saia_Read_Op(space), station, address, count);
        Link_Reply reply;
        const Link_Error error = Exchange_Link_Request(Com_Socket_Name(port_index + 1), request, reply);
        if (error != Link_Ok) return error;
        if (reply.Status != Link_Ok) return reply.Status;
        values = std::move(reply.Values);
        return Link_Ok;
    }

    int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first,
                        const std::vector<int32_t>& values) override {
        const Link_Request request = Saia_Write_Flags_Request(station, first, values);
        Link_Reply reply;
        const Link_Error error = Exchange_Link_Request(Com_Socket_Name(port_index + 1), request, reply);
        return error != Link_Ok ? error : reply.Status;
    }
};

Saia_Socket_Transport socket_transport;
Saia_Transport* active = &socket_transport;
std::array<bool, kPcd_Port_Count> port_open{};

// The channel's port when it has been opened, else -1.
int32_t Open_Port_Of(const PCD_Channel_Block& channel) {
    const int32_t port = Channel_Port_Index(channel);
    if (port < 0 || port >= kPcd_Port_Count || !port_open[static_cast<size_t>(port)]) return -1;
    return port;
}

QString Machine_Key(int32_t port, int32_t station) { return QStringLiteral("pcd %1/%2").arg(port).arg(station); }

// Fewer or more values than asked for is a broken answer (a data block may deliver fewer).
int32_t Checked_Read(const PCD_Channel_Block& channel, Pcd_Space space, int32_t address, int32_t count,
                     std::vector<int32_t>& values) {
    const int32_t port = Open_Port_Of(channel);
    if (port < 0) return Link_Error_Not_Open;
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

void Set_Saia_Transport(Saia_Transport* transport) { active = transport ? transport : &socket_transport; }

void Reset_Saia_Driver() {
    active = &socket_transport;
    port_open.fill(false);
}

int32_t PcdComOpen(PCD_Channel_Block& channel) {
    const int32_t port = Channel_Port_Index(channel);
    if (port < 0 || port >= kPcd_Port_Count) return Link_Error_Argument;
    const int32_t result = active->Open_Port(port);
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
    const QString key = Machine_Key(port, Channel_Station(channel));
    if (const int32_t silence = Link_Silence_Of(key); silence != Link_Ok) return silence;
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
