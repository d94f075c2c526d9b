#include "sim/panel_machine_model.h"

#include "platform/link_errors.h"

Panel_Machine_Model::Panel_Machine_Model(QString id, QString name, int number, bool handshake,
                                         const Machine_Timing& timing, QString ip_address)
    : Sim_Machine(std::move(id), std::move(name), number, handshake, timing), ip_address_(std::move(ip_address)) {
    memory_.Add_Range(kPanel_Live_Area, kPanel_First_Handshake, 5);
    memory_.Add_Range(kPanel_Live_Area, kPanel_First_Live, kPanel_Live_Words);
}

Sim_Answer Panel_Machine_Model::Serve(const Link_Request& request) {
    if (auto fault = Fault_For_Call(request.Op == Op_Write_Words)) return *fault;
    Sim_Answer answer;
    if (request.Op == Op_Read_Words) {
        const auto words = memory_.Read(request.Unit, request.Address, request.Count);
        if (words) {
            for (size_t k = 0; k < words->size(); ++k)
                answer.Values.push_back(
                    Read_Value({request.Unit, request.Address + static_cast<int32_t>(k)}, (*words)[k]));
            return answer;
        }
    } else if (request.Op == Op_Write_Words && !Faults().Refuses_Writes() &&
               memory_.Contains(request.Unit, request.Address, static_cast<int64_t>(request.Values.size()))) {
        for (size_t k = 0; k < request.Values.size(); ++k)
            memory_.Set(request.Unit, request.Address + static_cast<int64_t>(k),
                        static_cast<int16_t>(request.Values[k]));
        return answer;
    }
    answer.Status = Link_Error_Refused;
    return answer;
}

std::optional<Sim_Address> Panel_Machine_Model::Parse_Address(const QString& text) const {
    const QStringList parts = text.split(u':');
    if (parts.size() != 2) return std::nullopt;
    bool ok_area = false, ok_address = false;
    const int area = parts[0].toInt(&ok_area);
    const int address = parts[1].toInt(&ok_address);
    if (!ok_area || !ok_address || !memory_.Contains(area, address, 1)) return std::nullopt;
    return Sim_Address{area, address};
}

std::optional<int32_t> Panel_Machine_Model::Peek(const Sim_Address& where) const {
    const auto word = memory_.Get(where.Unit, where.Address);
    if (!word) return std::nullopt;
    return *word;
}

bool Panel_Machine_Model::Poke(const Sim_Address& where, int32_t value) {
    return memory_.Set(where.Unit, where.Address, static_cast<int16_t>(value));
}

void Panel_Machine_Model::On_Refused() { memory_.Set(kPanel_Live_Area, kPanel_Word_Refused, 1); }

void Panel_Machine_Model::On_Accepted() { memory_.Set(kPanel_Live_Area, kPanel_Word_Accepted, 1); }

void Panel_Machine_Model::On_Finished(bool ok) {
    memory_.Set(kPanel_Live_Area, ok ? kPanel_Word_Finished_Ok : kPanel_Word_Finished_Failed, 1);
    memory_.Set(kPanel_Store_Area, kPanel_Stored_Word, 1);
}

bool Panel_Machine_Model::Waiting_For_Host() const {
    return memory_.Get(kPanel_Live_Area, kPanel_Word_Finished_Ok).value_or(0) == 1 ||
           memory_.Get(kPanel_Live_Area, kPanel_Word_Finished_Failed).value_or(0) == 1;
}

void Panel_Machine_Model::Put_Live(int offset, int32_t value) {
    memory_.Set(kPanel_Live_Area, kPanel_First_Live + offset, static_cast<int16_t>(value));
}

void Panel_Machine_Model::Put_Live_Text(int offset, int word_count, const QString& text) {
    memory_.Set_Text(kPanel_Live_Area, kPanel_First_Live + offset, word_count, text);
}
