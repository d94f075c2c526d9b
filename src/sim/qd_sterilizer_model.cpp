#include "sim/qd_sterilizer_model.h"

#include <cmath>

#include "core/common/code_page.h"
#include "platform/link_errors.h"

namespace {

bool Registers_Exist(int64_t first, int64_t count) {
    return count >= 1 && first >= kQD_Sim_First_Register &&
           first + count <= kQD_Sim_First_Register + kQD_Sim_Register_Count;
}

Sim_Answer Refused() {
    Sim_Answer answer;
    answer.Status = Link_Error_Refused;
    return answer;
}

}  // namespace

QD_Sterilizer_Model::QD_Sterilizer_Model(QString id, QString name, int number, bool handshake,
                                         const Machine_Timing& timing, QString ip_address)
    : Sim_Machine(std::move(id), std::move(name), number, handshake, timing), ip_address_(std::move(ip_address)) {
    On_Second();
}

Sim_Answer QD_Sterilizer_Model::Read_Registers(int32_t unit, int32_t first_register, int32_t count) {
    if (auto fault = Fault_For_Call()) return *fault;
    if (unit != kQD_Unit || !Registers_Exist(first_register, count)) return Refused();
    Sim_Answer answer;
    for (int32_t r = first_register; r < first_register + count; ++r)
        answer.Values.push_back(static_cast<uint16_t>(Read_Value({0, r}, Register(r))));
    return answer;
}

Sim_Answer QD_Sterilizer_Model::Write_Registers(int32_t unit, int32_t first_register,
                                                const std::vector<int32_t>& values) {
    if (auto fault = Fault_For_Call()) return *fault;
    if (unit != kQD_Unit || first_register != kQD_Acknowledged_Register || values.size() != 1 ||
        Faults().Refuses_Writes())
        return Refused();
    Register(kQD_Acknowledged_Register) = static_cast<uint16_t>(values[0]);
    return Sim_Answer{};
}

std::optional<Sim_Address> QD_Sterilizer_Model::Parse_Address(const QString& text) const {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || !Registers_Exist(number, 1)) return std::nullopt;
    return Sim_Address{0, number};
}

std::optional<int32_t> QD_Sterilizer_Model::Peek(const Sim_Address& where) const {
    if (where.Unit != 0 || !Registers_Exist(where.Address, 1)) return std::nullopt;
    return registers_[static_cast<size_t>(where.Address - kQD_Sim_First_Register)];
}

bool QD_Sterilizer_Model::Poke(const Sim_Address& where, int32_t value) {
    if (where.Unit != 0 || !Registers_Exist(where.Address, 1)) return false;
    Register(where.Address) = static_cast<uint16_t>(value);
    return true;
}

void QD_Sterilizer_Model::On_Accepted() {
    running_ = Sterilizer_Cycle{};
    running_.Order = Order();
}

void QD_Sterilizer_Model::On_Finished(bool ok) {
    running_.Ok = ok;
    last_cycle_ = std::move(running_);
    running_ = Sterilizer_Cycle{};
    Register(kQD_Finished_Register) = static_cast<uint16_t>(Register(kQD_Finished_Register) + 1);
}

void QD_Sterilizer_Model::Put_Text(int first_register, int register_count, const QString& text) {
    const QByteArray bytes = To_Ansi(text).left(2 * register_count);
    for (int r = 0; r < register_count; ++r) {
        const auto low = 2 * r < bytes.size() ? static_cast<uint8_t>(bytes[2 * r]) : uint8_t{0};
        const auto high = 2 * r + 1 < bytes.size() ? static_cast<uint8_t>(bytes[2 * r + 1]) : uint8_t{0};
        Register(first_register + r) = static_cast<uint16_t>(low | (high << 8));
    }
}

void QD_Sterilizer_Model::On_Second() {
    const bool running = State() == Cycle_State::Running;
    const Sterilizer_Live live = Sterilizer_At(Fraction(), running, Order().Fails);
    if (running) running_.Samples.push_back(live);
    Put(3201, Order().Number);
    Put(3202, Order().Program);
    Put_Text(3203, 30, QStringLiteral("PROGRAM %1 134C").arg(Order().Program));
    Put(3233, live.Phase);
    Put_Text(3234, 13, live.Phase_Name);
    Put(3247, live.Alarm ? 1 : 0);
    Put(3248, std::lround(live.Chamber_Temp * 10));
    Put(3249, std::lround(live.Chamber_Pressure * 100));
    Put(3250, std::lround(live.Jacket_Temp * 10));
    Put(3251, std::lround(live.Recorder_Temp * 10));
    Put(3252, std::lround(live.Recorder_Pressure * 100));
    Put(3253, std::lround(live.Chamber_Temp_Set * 10));
    Put(3254, std::lround(live.Jacket_Temp_Set * 10));
    Put(3255, std::lround(live.Chamber_Pressure_Set * 100));
    Put(3256, std::lround(Timing().Cycle_Seconds));
    Put(3257, std::lround(Remaining()));
    Put_Text(3258, 10, Order().First_Name + u' ' + Order().Surname);
    if (live.Alarm) Put_Text(3270, 15, QStringLiteral("LOW TEMPERATURE"));
}
