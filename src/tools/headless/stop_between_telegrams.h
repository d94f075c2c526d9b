#pragma once
// A run asked to stop sends no further telegram: every exchange after the signal fails at once,
// as with a machine gone silent, so that a download under way is given up between two telegrams
// and its machine keeps offering the cycle, while a store already under way ends as it would. A
// reply still awaited on a PCD line is waited for no longer either. A network-attached sterilizer's
// poll ends on its own at a stop (Stop_Asked): its Modbus link only connects no more, so that the
// acknowledgement of a cycle stored during the stop is written, as the program does. The panel and
// Modbus links wrap the transports active when they are made; the PCD line wraps the line given.

#include <functional>
#include <memory>

#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/sbus_transport.h"

using Stop_Check = std::function<bool()>;

class Stopping_Panel_Transport final : public Panel_Transport {
public:
    explicit Stopping_Panel_Transport(Stop_Check stop);
    int32_t Init(int32_t a, int32_t b, int32_t c, int32_t d) override;
    void Close() override { inner_.Close(); }
    int32_t Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count, int32_t mode,
                       std::vector<int16_t>& words) override;
    int32_t Write_Words(const QString& ip_address, int32_t area, int32_t address, const std::vector<int16_t>& words,
                        int32_t mode) override;

private:
    Panel_Transport& inner_;
    Stop_Check stop_;
};

class Stopping_Modbus_Transport final : public Modbus_Transport {
public:
    explicit Stopping_Modbus_Transport(Stop_Check stop);
    int32_t Check_Create() override { return inner_.Check_Create(); }
    int32_t Check_Time_Out(int32_t milliseconds) override { return inner_.Check_Time_Out(milliseconds); }
    std::unique_ptr<Modbus_Connection> Connect(const QString& ip_address, int time_out_ms, int32_t& error) override;

private:
    Modbus_Transport& inner_;
    Stop_Check stop_;
};

class Stopping_Saia_Line final : public Saia_Line {
public:
    Stopping_Saia_Line(Saia_Line& inner, Stop_Check stop) : inner_(inner), stop_(std::move(stop)) {}
    int32_t Open(int32_t port_index, int baud) override { return inner_.Open(port_index, baud); }
    void Close(int32_t port_index) override { inner_.Close(port_index); }
    int32_t Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) override;
    QByteArray Receive(int32_t port_index, Clock::time_point deadline) override;
    bool Lost(int32_t port_index) const override { return inner_.Lost(port_index); }

private:
    Saia_Line& inner_;
    Stop_Check stop_;
};
