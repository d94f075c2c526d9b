#include "sim/in_process_links.h"

int32_t Error_Of_Answer(const Sim_Answer& answer) {
    switch (answer.How) {
        case Delivery::Now: return answer.Status;
        case Delivery::Late:
        case Delivery::Silent: return Link_Error_Time_Out;
        case Delivery::Drop: return Link_Error_Dropped;
    }
    return Link_Error_Dropped;
}

int32_t Sim_Saia_Transport::Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                                 std::vector<int32_t>& values) {
    const Link_Request request = Saia_Read_Request(Saia_Read_Op(space), station, address, count);
    Sim_Answer answer = plant_.Serial_Request(port_index + 1, request);
    const int32_t error = Error_Of_Answer(answer);
    if (error == Link_Ok) values = std::move(answer.Values);
    return error;
}

int32_t Sim_Saia_Transport::Write_Flags(int32_t port_index, int32_t station, int32_t first,
                                        const std::vector<int32_t>& values) {
    const Link_Request request = Saia_Write_Flags_Request(station, first, values);
    return Error_Of_Answer(plant_.Serial_Request(port_index + 1, request));
}

int32_t Sim_Panel_Transport::Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count,
                                        int32_t mode, std::vector<int16_t>& words) {
    const Link_Request request = Panel_Read_Request(area, address, count, mode);
    const auto answer = plant_.Panel_Request(ip_address, request);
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
        if (!machine) return Link_Error_Dropped;
        const Sim_Answer answer = machine->Read_Registers(slave, first_register, count);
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
    if (!plant_.Find_QD(ip_address)) {
        error = Link_Error_Unreachable;
        return nullptr;
    }
    error = Link_Ok;
    return std::make_unique<Sim_Modbus_Connection>(plant_, ip_address);
}
