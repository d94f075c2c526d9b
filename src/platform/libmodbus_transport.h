#pragma once
// Real Modbus TCP to port 502 through libmodbus: function 3 to read, function 16 to write.

#include "platform/modbus_master.h"

class Libmodbus_Transport final : public Modbus_Transport {
public:
    std::unique_ptr<Modbus_Connection> Connect(const QString& ip_address, int time_out_ms, int32_t& error) override;
};
