#include "platform/libmodbus_transport.h"

#include <modbus/modbus.h>

#include <cerrno>

namespace {

int32_t Error_Of_Errno(int error_number) {
    switch (error_number) {
        case ETIMEDOUT: return Link_Error_Time_Out;
        case ECONNREFUSED:
        case EHOSTUNREACH:
        case ENETUNREACH: return Link_Error_Unreachable;
        case ECONNRESET:
        case EPIPE:
        case EBADF:
        case EMBBADDATA:
        case EMBBADCRC:
        case EMBMDATA:
        case EMBBADEXC:
        case EMBUNKEXC: return Link_Error_Dropped;
        default: return error_number > MODBUS_ENOBASE ? Link_Error_Refused : Link_Error_Dropped;
    }
}

class Libmodbus_Connection final : public Modbus_Connection {
public:
    explicit Libmodbus_Connection(modbus_t* context) : context_(context) {}
    ~Libmodbus_Connection() override {
        modbus_close(context_);
        modbus_free(context_);
    }
    Libmodbus_Connection(const Libmodbus_Connection&) = delete;
    Libmodbus_Connection& operator=(const Libmodbus_Connection&) = delete;

    int32_t Read_Registers(int32_t slave, int32_t first_register, int32_t count,
                           std::vector<uint16_t>& values) override {
        if (modbus_set_slave(context_, slave) != 0) return Link_Error_Argument;
        values.assign(static_cast<size_t>(count), 0);
        const int read =
            modbus_read_registers(context_, Modbus_Address_Of_Register(first_register), count, values.data());
        if (read == count) return Link_Ok;
        values.clear();
        return read < 0 ? Error_Of_Errno(errno) : Link_Error_Dropped;
    }

    int32_t Write_Registers(int32_t slave, int32_t first_register, const std::vector<uint16_t>& values) override {
        if (modbus_set_slave(context_, slave) != 0) return Link_Error_Argument;
        const int count = static_cast<int>(values.size());
        const int written =
            modbus_write_registers(context_, Modbus_Address_Of_Register(first_register), count, values.data());
        if (written == count) return Link_Ok;
        return written < 0 ? Error_Of_Errno(errno) : Link_Error_Dropped;
    }

private:
    modbus_t* context_;
};

}  // namespace

std::unique_ptr<Modbus_Connection> Libmodbus_Transport::Connect(const QString& ip_address, int time_out_ms,
                                                                int32_t& error) {
    const QByteArray host = ip_address.toLatin1();
    modbus_t* context = modbus_new_tcp(host.constData(), kModbus_Tcp_Port);
    if (!context) {
        error = Link_Error_Argument;
        return nullptr;
    }
    const auto seconds = static_cast<uint32_t>(time_out_ms / 1000);
    const auto microseconds = static_cast<uint32_t>(time_out_ms % 1000) * 1000;
    modbus_set_response_timeout(context, seconds, microseconds);
    modbus_set_byte_timeout(context, seconds, microseconds);
    if (modbus_connect(context) != 0) {
        error = Error_Of_Errno(errno);
        modbus_free(context);
        return nullptr;
    }
    error = Link_Ok;
    return std::make_unique<Libmodbus_Connection>(context);
}
