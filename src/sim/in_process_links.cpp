/*
 * Serves the link transports from a plant in the same process, and Error_Of_Answer turns the
 * delivery a machine chose into the error a caller sees. The PCD line hands sent bytes to a
 * per-port S-Bus slave and sorts its outputs into an immediate buffer, an after-time-out buffer
 * and a held buffer, which Receive drains. The panel transport maps each request straight to the
 * plant. The Modbus connection updates the plant before every call and remembers a drop.
 */
#include "sim/in_process_links.h"

// Now and Near deliver the machine's own status, each late or absent delivery becomes a time-out,
// and each garbled or closed one a drop; the trailing return covers a value outside the listed
// cases.
int32_t Error_Of_Answer(const Sim_Answer& answer) {
    switch (answer.How) {
        case Delivery::Now:
        case Delivery::Near: return answer.Status;
        case Delivery::Late:
        case Delivery::Held:
        case Delivery::Silent: return Link_Error_Time_Out;
        case Delivery::Drop:
        case Delivery::Garbage:
        case Delivery::Bad_Crc:
        case Delivery::Noise_Then_Late:
        case Delivery::Bad_Crc_Then_Late: return Link_Error_Dropped;
    }
    return Link_Error_Dropped;
}

Sim_Saia_Line::Port* Sim_Saia_Line::Open_Port(int32_t port_index) {
    if (port_index < 0 || port_index >= kPcd_Port_Count) return nullptr;
    Port& port = ports_[static_cast<size_t>(port_index)];
    // A port counts as open only while it has a slave; Close resets it to an empty Port, so a
    // closed port gives null here.
    return port.Slave ? &port : nullptr;
}

int32_t Sim_Saia_Line::Open(int32_t port_index, int) {
    if (port_index < 0 || port_index >= kPcd_Port_Count) return Link_Error_Argument;
    // A result set with Set_Open_Result makes every open fail the same way and leaves the port
    // untouched.
    if (open_result_ != Link_Ok) return open_result_;
    // Reopening replaces the whole port, so any bytes still buffered from before are lost.
    ports_[static_cast<size_t>(port_index)] = Port{std::make_unique<Sbus_Slave>(plant_, port_index + 1), {}, {}, {}};
    return Link_Ok;
}

void Sim_Saia_Line::Close(int32_t port_index) {
    if (Port* port = Open_Port(port_index)) *port = Port{};
}

int32_t Sim_Saia_Line::Send(int32_t port_index, const QByteArray& bytes, Clock::time_point) {
    Port* port = Open_Port(port_index);
    if (!port) return Link_Error_Unreachable;
    Sent += bytes;
    for (const Sbus_Slave_Output& output : port->Slave->Take(bytes)) {
        // A late output waits for a Receive that finds nothing else; held outputs collect until an
        // output that goes out now, which then carries them in front of itself, back to back.
        if (output.How == Delivery::Late)
            port->After_Time_Out += output.Bytes;
        else if (output.How == Delivery::Held)
            port->Held += output.Bytes;
        else
            port->Input += std::exchange(port->Held, QByteArray()) + output.Bytes;
    }
    return Link_Ok;
}

QByteArray Sim_Saia_Line::Receive(int32_t port_index, Clock::time_point) {
    Port* port = Open_Port(port_index);
    if (!port) return {};
    QByteArray bytes = std::exchange(port->Input, QByteArray());
    // Only when nothing is waiting does the late answer move into Input, so the first Receive
    // after a late reply returns empty, as a caller's time-out, and the next one returns the late
    // bytes.
    if (bytes.isEmpty()) port->Input = std::exchange(port->After_Time_Out, QByteArray());
    Received += bytes;
    return bytes;
}

int32_t Sim_Panel_Transport::Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count,
                                        int32_t mode, std::vector<int16_t>& words) {
    const Link_Request request = Panel_Read_Request(area, address, count, mode);
    const auto answer = plant_.Panel_Request(ip_address, request);
    // No answer at all means the plant has no panel at that address; words is cleared only after a
    // good answer, so a failed read leaves the caller's vector as it was.
    if (!answer) return Link_Error_Unreachable;
    const int32_t error = Error_Of_Answer(*answer);
    if (error != Link_Ok) return error;
    words.clear();
    for (int32_t value : answer->Values)
        words.push_back(static_cast<int16_t>(value));
    return Link_Ok;
}

int32_t Sim_Panel_Transport::Write_Words(const QString& ip_address, int32_t area, int32_t address,
                                         const std::vector<int16_t>& words, int32_t mode) {
    const Link_Request request = Panel_Write_Request(area, address, words, mode);
    const auto answer = plant_.Panel_Request(ip_address, request);
    return answer ? Error_Of_Answer(*answer) : Link_Error_Unreachable;
}

namespace {

class Sim_Modbus_Connection final : public Modbus_Connection {
public:
    Sim_Modbus_Connection(Sim_Plant& plant, QString ip_address) : plant_(plant), ip_address_(std::move(ip_address)) {}

    int32_t Read_Registers(int32_t slave, int32_t first_register, int32_t count,
                           std::vector<uint16_t>& values) override {
        QD_Sterilizer_Model* machine = Machine();
        // A null machine means either an earlier drop on this connection or no sterilizer at the
        // address any more; both answer as dropped.
        if (!machine) return Link_Error_Dropped;
        const Sim_Answer answer = machine->Read_Registers(slave, first_register, count);
        // Kept latches a drop, so every later call on this connection fails as dropped without
        // reaching the machine.
        const int32_t error = Kept(Error_Of_Answer(answer));
        if (error != Link_Ok) return error;
        values.assign(answer.Values.begin(), answer.Values.end());
        return Link_Ok;
    }

    int32_t Write_Registers(int32_t slave, int32_t first_register, const std::vector<uint16_t>& values) override {
        QD_Sterilizer_Model* machine = Machine();
        if (!machine) return Link_Error_Dropped;
        return Kept(Error_Of_Answer(machine->Write_Registers(slave, first_register, {values.begin(), values.end()})));
    }

private:
    // A connection the machine dropped stays closed, as a TCP connection does.
    QD_Sterilizer_Model* Machine() {
        // The plant is updated on every call, even one that then finds the connection dropped.
        plant_.Update();
        return dropped_ ? nullptr : plant_.Find_QD(ip_address_);
    }
    int32_t Kept(int32_t error) {
        if (error == Link_Error_Dropped) dropped_ = true;
        return error;
    }

    Sim_Plant& plant_;
    QString ip_address_;
    bool dropped_ = false;
};

}  // namespace

std::unique_ptr<Modbus_Connection> Sim_Modbus_Transport::Connect(const QString& ip_address, int, int32_t& error) {
    // Connecting only checks that a sterilizer is at the address; the machine is looked up again
    // on every call, so one gone later fails as dropped.
    if (!plant_.Find_QD(ip_address)) {
        error = Link_Error_Unreachable;
        return nullptr;
    }
    error = Link_Ok;
    return std::make_unique<Sim_Modbus_Connection>(plant_, ip_address);
}
