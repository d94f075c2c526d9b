/*
 * Keeps protocol objects in a table by integer handle, each with its own time-out, an optional
 * open connection made by the active transport, and the key of the machine it last tried to open.
 * The calls go create, then optionally set a time-out, open, read or write, close and destroy.
 * Register values cross as byte buffers, two bytes each, low byte first. Open, read and write
 * first ask whether the machine has gone silent in the current poll and return that error without
 * calling it; failed connects and calls are handed to Note_Link_Result.
 */
#include "platform/modbus_master.h"

#include <arpa/inet.h>

#include <map>

#include "core/links/modbus_registers.h"
#include "platform/libmodbus_transport.h"
#include "platform/link_silence.h"

namespace {

constexpr int32_t kDefault_Time_Out_Ms = 1000;

struct Protocol_Object {
    int32_t time_out_ms = kDefault_Time_Out_Ms;
    std::unique_ptr<Modbus_Connection> connection;
    QString machine_key;  // of the machine connected
};

Libmodbus_Transport libmodbus_transport;
// A null transport given to Set_Modbus_Transport falls back to libmodbus.
Modbus_Transport* active = &libmodbus_transport;
std::map<int32_t, Protocol_Object> protocols;
// Handles start at 1, since 0 is the failure value of creation, and are not reused until
// Reset_Modbus_Master.
int32_t next_handle = 1;

Protocol_Object* Find(int32_t handle) {
    const auto found = protocols.find(handle);
    return found == protocols.end() ? nullptr : &found->second;
}

// Protocol addresses are 16-bit: registers 1 to 65536.
bool Registers_Fit(int32_t start_register, int32_t count) {
    // 64-bit sum so a large start cannot overflow. Example: register 65536 with count 1 is address
    // 65535 + 1 = 65536, accepted; count 2 gives 65537, refused.
    return start_register >= kModbus_Register_Base &&
           int64_t{Modbus_Address_Of_Register(start_register)} + count <= 65536;
}

bool Is_Dotted_Address(const QString& text) {
    if (text.isEmpty() || text.size() > kModbus_Host_Max_Chars) return false;
    for (QChar c : text)
        if (!(c >= u'0' && c <= u'9') && c != u'.') return false;
    in_addr parsed{};
    // Only digits and dots get this far, so host names are refused; inet_pton decides whether it
    // is a valid IPv4 address.
    return inet_pton(AF_INET, text.toLatin1().constData(), &parsed) == 1;
}

}  // namespace

Modbus_Transport& Active_Modbus_Transport() { return *active; }

void Set_Modbus_Transport(Modbus_Transport* transport) { active = transport ? transport : &libmodbus_transport; }

void Reset_Modbus_Master() {
    protocols.clear();
    next_handle = 1;
    active = &libmodbus_transport;
}

int32_t _mbusMaster_createTcpProtocol() {
    // The transport may refuse new objects; the caller then gets handle 0.
    if (next_handle <= 0 || active->Check_Create() != Link_Ok) return 0;
    const int32_t handle = next_handle++;
    protocols.emplace(handle, Protocol_Object{});
    return handle;
}

int32_t _mbusMaster_setTimeout(int32_t handle, int32_t milliseconds) {
    Protocol_Object* protocol = Find(handle);
    if (!protocol) return Link_Error_Not_Open;
    // An unknown handle is reported before a bad time-out.
    if (milliseconds <= 0) return Link_Error_Argument;
    if (const int32_t refused = active->Check_Time_Out(milliseconds); refused != Link_Ok) return refused;
    protocol->time_out_ms = milliseconds;
    return Link_Ok;
}

int32_t _mbusMaster_isOpen(int32_t handle) {
    const Protocol_Object* protocol = Find(handle);
    return protocol && protocol->connection ? 1 : 0;
}

int32_t _mbusMaster_openTcpProtocol(int32_t handle, std::span<const uint8_t> host) {
    Protocol_Object* protocol = Find(handle);
    if (!protocol) return Link_Error_Not_Open;
    // The old connection is dropped before the new address is checked, so a failed open leaves the
    // object closed.
    protocol->connection.reset();
    const QString address = Wide_Bytes_To_Text(host);
    if (!Is_Dotted_Address(address)) return Link_Error_Argument;
    protocol->machine_key = QStringLiteral("modbus ") + address;
    // A machine already silent in this poll gets its recorded error without being contacted.
    if (const int32_t silence = Link_Silence_Of(protocol->machine_key); silence != Link_Ok) return silence;
    int32_t error = Link_Ok;
    protocol->connection = active->Connect(address, protocol->time_out_ms, error);
    if (!protocol->connection)
        return Note_Link_Result(protocol->machine_key, error != Link_Ok ? error : Link_Error_Unreachable);
    return Link_Ok;
}

int32_t _mbusMaster_readMultipleRegisters(int32_t handle, int32_t slave, int32_t start_register,
                                          std::span<uint8_t> buffer, int32_t count) {
    Protocol_Object* protocol = Find(handle);
    if (!protocol || !protocol->connection) return Link_Error_Not_Open;
    // Example: count 10 needs a buffer of at least 20 bytes.
    if (count < 1 || count > kModbus_Max_Read || 2 * static_cast<size_t>(count) > buffer.size() ||
        !Registers_Fit(start_register, count))
        return Link_Error_Argument;
    if (const int32_t silence = Link_Silence_Of(protocol->machine_key); silence != Link_Ok) return silence;
    std::vector<uint16_t> values;
    const int32_t result = Note_Link_Result(protocol->machine_key,
                                            protocol->connection->Read_Registers(slave, start_register, count, values));
    if (result != Link_Ok) return result;
    // A short or long answer counts as Dropped.
    if (values.size() != static_cast<size_t>(count)) return Link_Error_Dropped;
    for (size_t i = 0; i < values.size(); ++i) {
        // Example: value 0x1234 is stored as 0x34 then 0x12.
        buffer[2 * i] = static_cast<uint8_t>(values[i] & 0xFF);
        buffer[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    return Link_Ok;
}

int32_t _mbusMaster_writeMultipleRegisters(int32_t handle, int32_t slave, int32_t start_register,
                                           std::span<const uint8_t> buffer, int32_t count) {
    Protocol_Object* protocol = Find(handle);
    if (!protocol || !protocol->connection) return Link_Error_Not_Open;
    if (count < 1 || count > kModbus_Max_Write || 2 * static_cast<size_t>(count) > buffer.size() ||
        !Registers_Fit(start_register, count))
        return Link_Error_Argument;
    if (const int32_t silence = Link_Silence_Of(protocol->machine_key); silence != Link_Ok) return silence;
    std::vector<uint16_t> values(static_cast<size_t>(count));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    return Note_Link_Result(protocol->machine_key, protocol->connection->Write_Registers(slave, start_register, values));
}

int32_t _mbusMaster_closeProtocol(int32_t handle) {
    Protocol_Object* protocol = Find(handle);
    if (!protocol) return Link_Error_Not_Open;
    // The handle, its time-out and machine key remain, so the object can be opened again.
    protocol->connection.reset();
    return Link_Ok;
}

int32_t _mbusMaster_destroyProtocol(int32_t handle) {
    return protocols.erase(handle) == 1 ? Link_Ok : Link_Error_Not_Open;
}
