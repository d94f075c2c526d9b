#pragma once
// The three link transports served by a plant in the same process, for tests that drive the
// machines with a stepped clock. An answer that would come late, or never, fails as a time-out at
// once; a dropped connection fails as dropped. The PCD line carries the same S-Bus telegrams as a
// serial port, over an in-memory line.

#include <array>
#include <memory>

#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/sbus_transport.h"
#include "sim/plant.h"
#include "sim/sbus_slave.h"

// The serial ports as in-memory byte lines to the plant's PCD stations. A reply that comes after
// the time-out arrives once the waiting for it has ended; one shortly before it arrives at once; a
// held one arrives in front of the next reply.
class Sim_Saia_Line final : public Saia_Line {
public:
    explicit Sim_Saia_Line(Sim_Plant& plant) : plant_(plant) {}
    void Set_Open_Result(int32_t result) { open_result_ = result; }
    // Every byte the driver has put on a line and every byte that came back, in order.
    QByteArray Sent;
    QByteArray Received;

    int32_t Open(int32_t port_index, int baud) override;
    void Close(int32_t port_index) override;
    int32_t Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) override;
    QByteArray Receive(int32_t port_index, Clock::time_point deadline) override;
    bool Lost(int32_t) const override { return false; }

private:
    struct Port {
        std::unique_ptr<Sbus_Slave> Slave;
        QByteArray Input;
        QByteArray After_Time_Out;
        QByteArray Held;  // goes out back to back in front of the next answer
    };
    Port* Open_Port(int32_t port_index);

    Sim_Plant& plant_;
    int32_t open_result_ = Link_Ok;
    std::array<Port, kPcd_Port_Count> ports_;
};

class Sim_Saia_Transport final : public Saia_Transport {
public:
    explicit Sim_Saia_Transport(Sim_Plant& plant) : line_(plant) {}
    // What opening a port answers (0 = open), to test a driver that cannot open its port.
    void Set_Open_Result(int32_t result) { line_.Set_Open_Result(result); }
    Sim_Saia_Line& Line() { return line_; }

    int32_t Open_Port(int32_t port_index, int32_t baud_index) override {
        return sbus_.Open_Port(port_index, baud_index);
    }
    void Close_Port(int32_t port_index) override { sbus_.Close_Port(port_index); }
    int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override {
        return sbus_.Read(port_index, station, space, address, count, values);
    }
    int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first,
                        const std::vector<int32_t>& values) override {
        return sbus_.Write_Flags(port_index, station, first, values);
    }
    uint64_t Out_Of_Step_Count(int32_t port_index) const override { return sbus_.Out_Of_Step_Count(port_index); }
    void Await_Quiet(int32_t port_index) override { sbus_.Await_Quiet(port_index); }

private:
    Sim_Saia_Line line_;
    Sbus_Transport sbus_{line_};
};

class Sim_Panel_Transport final : public Panel_Transport {
public:
    explicit Sim_Panel_Transport(Sim_Plant& plant) : plant_(plant) {}
    // What the service's start answers (Link_Ok = ready), to test a service that does not start.
    void Set_Init_Result(int32_t error) { init_result_ = error; }

    int32_t Init(int32_t, int32_t, int32_t, int32_t) override { return init_result_; }
    void Close() override {}
    int32_t Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count, int32_t mode,
                       std::vector<int16_t>& words) override;
    int32_t Write_Words(const QString& ip_address, int32_t area, int32_t address, const std::vector<int16_t>& words,
                        int32_t mode) override;

private:
    Sim_Plant& plant_;
    int32_t init_result_ = Link_Ok;
};

class Sim_Modbus_Transport final : public Modbus_Transport {
public:
    explicit Sim_Modbus_Transport(Sim_Plant& plant) : plant_(plant) {}
    // What making a protocol object and setting its time-out answer, to test a library that refuses.
    void Set_Create_Result(int32_t error) { create_result_ = error; }
    void Set_Time_Out_Result(int32_t error) { time_out_result_ = error; }

    int32_t Check_Create() override { return create_result_; }
    int32_t Check_Time_Out(int32_t) override { return time_out_result_; }
    std::unique_ptr<Modbus_Connection> Connect(const QString& ip_address, int time_out_ms, int32_t& error) override;

private:
    Sim_Plant& plant_;
    int32_t create_result_ = Link_Ok;
    int32_t time_out_result_ = Link_Ok;
};

// The error a caller sees for an answer (Link_Ok when it came in time).
int32_t Error_Of_Answer(const Sim_Answer& answer);
