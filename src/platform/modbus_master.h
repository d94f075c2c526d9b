#pragma once
// The Modbus master calls the system makes: a protocol object with a handle, a time-out, and one
// TCP connection at a time to a machine, over which holding registers are read and written.
// Results are 0 on success except where noted. The connection comes from an exchangeable
// transport: real Modbus TCP over libmodbus, or in-process simulated machines in tests.

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/link_errors.h"

// Register number n travels on the wire as protocol address n - kModbus_Register_Base (register 1
// at address 0, as master libraries usually number them). The simulator maps addresses back with
// the same constant.
inline constexpr int kModbus_Register_Base = 1;
inline constexpr int kModbus_Tcp_Port = 502;
inline constexpr int kModbus_Max_Read = 125;   // function 3
inline constexpr int kModbus_Max_Write = 123;  // function 16

inline constexpr int Modbus_Address_Of_Register(int register_number) { return register_number - kModbus_Register_Base; }
inline constexpr int Modbus_Register_Of_Address(int address) { return address + kModbus_Register_Base; }

// One open connection to a machine.
class Modbus_Connection {
public:
    virtual ~Modbus_Connection() = default;
    // Function 3: Link_Ok with exactly `count` values, else a Link_Error.
    virtual int32_t Read_Registers(int32_t slave, int32_t first_register, int32_t count,
                                   std::vector<uint16_t>& values) = 0;
    // Function 16.
    virtual int32_t Write_Registers(int32_t slave, int32_t first_register, const std::vector<uint16_t>& values) = 0;
};

class Modbus_Transport {
public:
    virtual ~Modbus_Transport() = default;
    // Whether a protocol object may be made, and given this time-out: Link_Ok, else a Link_Error.
    virtual int32_t Check_Create() { return Link_Ok; }
    virtual int32_t Check_Time_Out(int32_t) { return Link_Ok; }
    // Connects to the machine at a dotted IPv4 address within the time-out; nothing and a Link_Error
    // when that fails.
    virtual std::unique_ptr<Modbus_Connection> Connect(const QString& ip_address, int time_out_ms, int32_t& error) = 0;
};

Modbus_Transport& Active_Modbus_Transport();
void Set_Modbus_Transport(Modbus_Transport* transport);
// libmodbus again; every protocol object destroyed, handles counted from 1 again.
void Reset_Modbus_Master();

// The handle of a new protocol object (not connected, time-out 1000 ms); 0 on failure.
int32_t _mbusMaster_createTcpProtocol();
int32_t _mbusMaster_setTimeout(int32_t handle, int32_t milliseconds);
// Non-zero while the protocol object holds an open connection.
int32_t _mbusMaster_isOpen(int32_t handle);
// `host`: the machine's address as a zero-terminated string of 16-bit characters, low byte first.
// A connection still open is closed first. An address that is not a dotted IPv4 address of at
// most 15 characters fails.
int32_t _mbusMaster_openTcpProtocol(int32_t handle, std::span<const uint8_t> host);
// Reads `count` holding registers from `start_register` into `buffer`, two bytes each, low byte
// first. Fails, writing nothing, when the buffer is smaller than 2 x count bytes.
int32_t _mbusMaster_readMultipleRegisters(int32_t handle, int32_t slave, int32_t start_register,
                                          std::span<uint8_t> buffer, int32_t count);
int32_t _mbusMaster_writeMultipleRegisters(int32_t handle, int32_t slave, int32_t start_register,
                                           std::span<const uint8_t> buffer, int32_t count);
int32_t _mbusMaster_closeProtocol(int32_t handle);
int32_t _mbusMaster_destroyProtocol(int32_t handle);

class Scoped_Modbus_Transport {
public:
    explicit Scoped_Modbus_Transport(Modbus_Transport& transport) { Set_Modbus_Transport(&transport); }
    ~Scoped_Modbus_Transport() { Reset_Modbus_Master(); }
    Scoped_Modbus_Transport(const Scoped_Modbus_Transport&) = delete;
    Scoped_Modbus_Transport& operator=(const Scoped_Modbus_Transport&) = delete;
};
