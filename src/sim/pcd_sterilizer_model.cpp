#include "sim/pcd_sterilizer_model.h"

#include <algorithm>
#include <cmath>

#include "core/common/code_page.h"
#include "platform/link_errors.h"
#include "platform/saia_driver.h"
#include "sim/display_states.h"
#include "sim/pcd_cycle_record.h"

namespace {

bool Flags_Exist(int64_t first, int64_t count) {
    return count >= 1 && first >= kPcd_First_Flag && first + count <= kPcd_First_Flag + kPcd_Flag_Count;
}

bool Registers_Exist(int64_t first, int64_t count) {
    if (count < 1) return false;
    if (first == kPcd_Count_Register) return count == 1;
    return first >= kPcd_First_Register && first + count <= kPcd_First_Register + kPcd_Register_Count;
}

bool Block_Exists(int64_t block) { return block >= kPcd_First_Block && block < kPcd_First_Block + kPcd_Block_Count; }

int32_t Scaled(double value, double factor) { return static_cast<int32_t>(std::lround(value * factor)); }

}  // namespace

Pcd_Sterilizer_Model::Pcd_Sterilizer_Model(QString id, QString name, int number, bool handshake,
                                           const Machine_Timing& timing, int com_number, int station)
    : Sim_Machine(std::move(id), std::move(name), number, handshake, timing),
      com_number_(com_number),
      station_(station) {
    On_Second();
}

QString Pcd_Sterilizer_Model::Link_Name() const {
    return QStringLiteral("COM%1 station %2").arg(com_number_).arg(station_);
}

void Pcd_Sterilizer_Model::Set_Cycle_Store(std::vector<int32_t> values) {
    rewrite_.reset();
    if (values.size() > static_cast<size_t>(kPcd_Block_Count) * kPcd_Block_Values)
        values.resize(static_cast<size_t>(kPcd_Block_Count) * kPcd_Block_Values);
    store_ = std::move(values);
}

int32_t Pcd_Sterilizer_Model::Record_Count() const {
    return rewrite_ ? rewrite_->Count : static_cast<int32_t>(store_.size());
}

void Pcd_Sterilizer_Model::Rewrite_Record(std::vector<int32_t> values, Rewrite_Order order, int after_requests,
                                          int values_per_request) {
    constexpr int kHeader_Values = 13;
    Rewrite rewrite;
    const int size = static_cast<int>(values.size());
    const int header = std::min(kHeader_Values, size);
    const auto Add = [&](int from, int to) {
        for (int i = from; i < to; ++i) rewrite.Steps.push_back(i);
    };
    if (order == Rewrite_Order::Header_First) {
        Add(0, header);
        Add(header, size);
        rewrite.Steps.push_back(-1);
    } else {
        Add(header, size);
        rewrite.Steps.push_back(-1);
        Add(0, header);
    }
    rewrite.Values = std::move(values);
    rewrite.Wait = std::max(after_requests, 0);
    rewrite.Per_Request = std::max(values_per_request, 1);
    rewrite.Count = static_cast<int32_t>(store_.size());
    rewrite_ = std::move(rewrite);
}

void Pcd_Sterilizer_Model::Rewrite_Record_Over(std::vector<int32_t> values, double seconds, int chunks) {
    constexpr int kHeader_Values = 13;
    Rewrite rewrite;
    const int size = static_cast<int>(values.size());
    const int header = std::min(kHeader_Values, size);
    for (int i = 0; i < header; ++i) rewrite.Steps.push_back(i);
    rewrite.Steps.push_back(-1);
    for (int i = header; i < size; ++i) rewrite.Steps.push_back(i);
    rewrite.Values = std::move(values);
    rewrite.Count = static_cast<int32_t>(store_.size());
    rewrite.Timed = true;
    rewrite.Start = Now();
    rewrite.Seconds = std::max(seconds, 0.0);
    rewrite.Chunks = std::max(chunks, 1);
    rewrite.At_Once = static_cast<size_t>(header) + 1;
    rewrite_ = std::move(rewrite);
    Advance_Rewrite(false);
}

// The record is written while the station goes on answering: a few values at each request, or
// what its own clock has come to.
void Pcd_Sterilizer_Model::Advance_Rewrite(bool on_request) {
    if (!rewrite_) return;
    Rewrite& r = *rewrite_;
    size_t target = r.Done;
    if (r.Timed) {
        const double parts = r.Seconds > 0 ? (Now() - r.Start) / r.Seconds * r.Chunks : r.Chunks;
        const auto due = static_cast<size_t>(std::clamp(std::floor(parts), 0.0, static_cast<double>(r.Chunks)));
        target = r.At_Once + (r.Steps.size() - r.At_Once) * due / static_cast<size_t>(r.Chunks);
    } else {
        if (!on_request) return;
        if (r.Wait > 0) {
            --r.Wait;
            return;
        }
        target = std::min(r.Steps.size(), r.Done + static_cast<size_t>(r.Per_Request));
    }
    for (; r.Done < target; ++r.Done) {
        const int at = r.Steps[r.Done];
        if (at < 0) {
            r.Count = static_cast<int32_t>(r.Values.size());
            continue;
        }
        if (static_cast<size_t>(at) >= store_.size()) store_.resize(static_cast<size_t>(at) + 1, 0);
        store_[static_cast<size_t>(at)] = r.Values[static_cast<size_t>(at)];
    }
    if (r.Done < r.Steps.size()) return;
    std::vector<int32_t> values = std::move(r.Values);
    rewrite_.reset();
    Set_Cycle_Store(std::move(values));
}

Sim_Answer Pcd_Sterilizer_Model::Serve(const Sbus_Request& request) {
    Advance_Rewrite(true);
    const auto fault = Fault_For_Call(request.Command == Sbus_Write_Flags);
    // An answer late, shortly before the time-out, held back or damaged on the line is the
    // machine's answer: a write it answers is done.
    const bool answered = fault && (fault->How == Delivery::Late || fault->How == Delivery::Near ||
                                    fault->How == Delivery::Bad_Crc || fault->How == Delivery::Noise_Then_Late ||
                                    fault->How == Delivery::Bad_Crc_Then_Late || fault->How == Delivery::Held);
    if (fault && !answered) return *fault;
    Sim_Answer answer = Answer(request);
    if (fault) answer.How = fault->How;
    return answer;
}

Sim_Answer Pcd_Sterilizer_Model::Answer(const Sbus_Request& request) {
    Sim_Answer answer;
    const int32_t first = request.Address;
    switch (request.Command) {
        case Sbus_Read_Flags:
            if (!Flags_Exist(first, request.Count)) break;
            for (int32_t f = first; f < first + request.Count; ++f)
                answer.Values.push_back(Read_Value({kPcd_Type_Flag, f}, Flag(f)));
            // The controller begins its record once the host has seen the cycle finished.
            if (pending_record_ && first <= 903 && first + request.Count > 902 && (Flag(902) || Flag(903))) {
                std::vector<int32_t> values = std::move(*pending_record_);
                pending_record_.reset();
                const int chunks =
                    record_pieces_ > 0 ? record_pieces_ : std::max(1, static_cast<int>(std::lround(2 * record_pace_)));
                Rewrite_Record_Over(std::move(values), record_pace_, chunks);
            }
            return answer;
        case Sbus_Write_Flags:
            if (!Flags_Exist(first, static_cast<int64_t>(request.Flags.size()))) break;
            if (Faults().Refuses_Writes()) break;
            for (size_t k = 0; k < request.Flags.size(); ++k) {
                const int flag = first + static_cast<int>(k);
                // A reset of a flag the machine never raised answers another station's event.
                if (!request.Flags[k] && Flag(flag) == 0 && flag != kPcd_First_Flag)
                    Log(QStringLiteral("the host reset F%1, which was not raised").arg(flag));
                Flag(flag) = request.Flags[k] ? 1 : 0;
            }
            return answer;
        case Sbus_Read_Registers:
            if (!Registers_Exist(first, request.Count)) break;
            for (int32_t r = first; r < first + request.Count; ++r) {
                const int32_t value = r == kPcd_Count_Register ? Record_Count() : Register(r);
                answer.Values.push_back(Read_Value({kPcd_Type_Register, r}, value));
            }
            return answer;
        case Sbus_Read_Data_Block:
            if (!Block_Exists(first) || request.Count < 1 || request.Element + request.Count > kPcd_Block_Values) break;
            for (int32_t j = request.Element; j < request.Element + request.Count; ++j) {
                const size_t at =
                    static_cast<size_t>(first - kPcd_First_Block) * kPcd_Block_Values + static_cast<size_t>(j);
                answer.Values.push_back(Read_Value({first, j}, at < store_.size() ? store_[at] : 0));
            }
            return answer;
        default: break;
    }
    answer.Status = Link_Error_Refused;
    answer.Values.clear();
    return answer;
}

std::optional<Sim_Address> Pcd_Sterilizer_Model::Parse_Address(const QString& text) const {
    bool ok = false;
    if (text.startsWith(QLatin1String("DB"), Qt::CaseInsensitive)) {
        const QStringList parts = text.mid(2).split(u':');
        if (parts.size() != 2) return std::nullopt;
        bool ok_index = false;
        const int block = parts[0].toInt(&ok);
        const int index = parts[1].toInt(&ok_index);
        if (!ok || !ok_index || !Block_Exists(block) || index < 0 || index >= kPcd_Block_Values) return std::nullopt;
        return Sim_Address{block, index};
    }
    if (text.size() < 2) return std::nullopt;
    const int number = text.mid(1).toInt(&ok);
    if (!ok) return std::nullopt;
    const QChar type = text[0].toUpper();
    if (type == u'F' && Flags_Exist(number, 1)) return Sim_Address{kPcd_Type_Flag, number};
    if (type == u'R' && Registers_Exist(number, 1)) return Sim_Address{kPcd_Type_Register, number};
    return std::nullopt;
}

std::optional<int32_t> Pcd_Sterilizer_Model::Peek(const Sim_Address& where) const {
    auto* self = const_cast<Pcd_Sterilizer_Model*>(this);
    if (where.Unit == kPcd_Type_Flag && Flags_Exist(where.Address, 1)) return self->Flag(where.Address);
    if (where.Unit == kPcd_Type_Register && where.Address == kPcd_Count_Register) return Record_Count();
    if (where.Unit == kPcd_Type_Register && Registers_Exist(where.Address, 1)) return self->Register(where.Address);
    if (Block_Exists(where.Unit) && where.Address >= 0 && where.Address < kPcd_Block_Values) {
        const size_t at =
            static_cast<size_t>(where.Unit - kPcd_First_Block) * kPcd_Block_Values + static_cast<size_t>(where.Address);
        return at < store_.size() ? store_[at] : 0;
    }
    return std::nullopt;
}

bool Pcd_Sterilizer_Model::Poke(const Sim_Address& where, int32_t value) {
    if (where.Unit == kPcd_Type_Flag && Flags_Exist(where.Address, 1)) {
        Flag(where.Address) = value != 0 ? 1 : 0;
        return true;
    }
    if (where.Unit == kPcd_Type_Register && Registers_Exist(where.Address, 1) && where.Address != kPcd_Count_Register) {
        Register(where.Address) = value;
        return true;
    }
    if (Block_Exists(where.Unit) && where.Address >= 0 && where.Address < kPcd_Block_Values) {
        const size_t at =
            static_cast<size_t>(where.Unit - kPcd_First_Block) * kPcd_Block_Values + static_cast<size_t>(where.Address);
        if (at >= store_.size()) store_.resize(at + 1, 0);
        store_[at] = value;
        return true;
    }
    return false;
}

void Pcd_Sterilizer_Model::On_Refused() { Flag(904) = 1; }

void Pcd_Sterilizer_Model::Store_Cycle(const Sterilizer_Cycle& cycle) {
    last_cycle_ = cycle;
    Set_Cycle_Store(Pcd_Cycle_Record(last_cycle_, Factory_Number(), station_));
}

void Pcd_Sterilizer_Model::On_Accepted() {
    Flag(901) = 1;
    running_ = Begin_Sterilizer_Cycle(Order(), Clock_Time());
}

void Pcd_Sterilizer_Model::On_Finished(bool ok) {
    Flag(ok ? 902 : 903) = 1;
    End_Sterilizer_Cycle(running_, ok, Clock_Time());
    last_cycle_ = running_;
    std::vector<int32_t> record = Pcd_Cycle_Record(last_cycle_, Factory_Number(), station_);
    if (keeps_tail_ && !store_.empty()) {
        const size_t tail = (store_.size() - 1) / kPcd_Block_Values * kPcd_Block_Values;
        std::vector<int32_t> kept = store_;
        std::copy_n(record.begin(), std::min(record.size(), tail), kept.begin());
        record = std::move(kept);
    }
    if (record_pace_ > 0)
        pending_record_ = std::move(record);
    else
        Set_Cycle_Store(std::move(record));
    running_ = Sterilizer_Cycle{};
}

bool Pcd_Sterilizer_Model::Waiting_For_Host() const {
    return flags_[902 - kPcd_First_Flag] != 0 || flags_[903 - kPcd_First_Flag] != 0;
}

void Pcd_Sterilizer_Model::Put_Text(int first_register, int register_count, const QString& text) {
    const QByteArray bytes = To_Ansi(text).left(4 * register_count);
    for (int r = 0; r < register_count; ++r) {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b) {
            const int at = 4 * r + b;
            const auto byte = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : uint8_t{0};
            value |= static_cast<uint32_t>(byte) << (8 * (3 - b));
        }
        Register(first_register + r) = static_cast<int32_t>(value);
    }
}

void Pcd_Sterilizer_Model::On_Second() {
    Advance_Rewrite(false);
    const bool running = State() == Cycle_State::Running;
    const Sterilizer_Live live = Sterilizer_At(Fraction(), running, Order().Fails, programs_.Set_Point(Order().Program));
    if (running) Record_Sterilizer_Second(running_, live, Clock_Time());
    flags_[0] = running ? 1 : 0;
    Register(900) = live.Alarm ? 1 : Pcd_State(State(), live);
    Register(903) = Order().Program;
    Register(905) = Pcd_Step(live);
    Register(907) = Scaled(live.Jacket_Temp, 10);
    Register(908) = Scaled(live.Chamber_Temp, 10);
    Register(910) = Scaled(live.Chamber_Pressure, 100);
    const auto remaining = static_cast<int32_t>(std::lround(Remaining()));
    Register(911) = remaining / 60 * 100 + remaining % 60;
    Register(912) = Scaled(live.Jacket_Temp_Set, 10);
    Register(913) = Scaled(live.Chamber_Temp_Set, 10);
    Register(915) = Scaled(live.Chamber_Pressure_Set, 100);
    Register(917) = live.Alarm ? 1 : 0;
    Register(918) = Pcd_Second_Alarm(State(), !last_cycle_.Start.isNull() && !last_cycle_.Ok);
    Put_Text(919, 3, Order().Code);
    Put_Text(922, 4, Order().Surname);
}
