#include "sim/plant.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <utility>

#include "core/archive/archive_paths.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/washer_model.h"

int Com_Number_Of(const QString& com_port) {
    for (int n = 1; n <= 4; ++n)
        if (com_port == QStringLiteral("COM%1").arg(n)) return n;
    return 1;
}

namespace {

// A network-attached sterilizer leaves its reports in the settings' shared folder when that is a
// folder of this computer; a folder on another computer's share is out of the simulation's reach.
void Publish_QD_Reports(QD_Sterilizer_Model& machine) {
    if (!QDir::isAbsolutePath(QD_Shared_Folder) || QD_Shared_Folder.startsWith(QLatin1String("\\\\"))) return;
    QD_Sim_Layout layout;
    layout.Report_Filename_Format = Report_Filename_Format;
    layout.AI_Filename_Format = AI_Filename_Format;
    layout.ReportData_Tag_Name = ReportData_Tag_Name;
    machine.Publish_Reports(QD_Shared_Folder, layout);
}

// The highest cycle number of the machine's ".QD" files in the archive (0 when there is none): a
// demo folder kept from an earlier run, or archived cycles generated for it, already hold these.
int32_t Highest_Archived_QD_Cycle(const QString& factory_number) {
    if (Commesse_Directory.isEmpty()) return 0;
    const QString prefix = QD_File_Base_Name(factory_number, 0).chopped(5);
    int32_t highest = 0;
    const QStringList names = QDir(Commesse_Directory).entryList({prefix + QStringLiteral("?????.QD")}, QDir::Files);
    for (const QString& name : names) {
        const QString digits = name.mid(prefix.size(), 5);
        if (std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            highest = std::max(highest, digits.toInt());
    }
    return highest;
}

}  // namespace

void Sim_Plant::Build_From_Settings(const Machine_Timing& timing, double stagger, QStringList& notes) {
    const int com_number = Com_Number_Of(Com_Port);
    Machine_Timing next = timing;
    auto staggered = [&]() {
        const Machine_Timing current = next;
        next.First_Start += stagger;
        return current;
    };
    auto address_taken = [&](const QString& ip, const QString& id) {
        if (!Find_Panel(ip) && !Find_QD(ip)) return false;
        notes << QStringLiteral("%1: address %2 is already taken by another machine; not simulated").arg(id, ip);
        return true;
    };
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        const Sterilizer_Record& s = Sterilizers[i];
        const QString id = QStringLiteral("S%1").arg(i);
        switch (s.Kind) {
            case Kind_PCD: {
                if (Find_Station(com_number, s.Station_Address)) {
                    notes << QStringLiteral("%1: station %2 is already on the line; not simulated")
                                 .arg(id)
                                 .arg(s.Station_Address);
                    break;
                }
                auto pcd = std::make_unique<Pcd_Sterilizer_Model>(id, s.Name, s.Number, s.Handshake_Enabled,
                                                                  staggered(), com_number, s.Station_Address);
                pcd->Set_Program_Temperatures(Programs_Of(s));
                Add(std::move(pcd), s.Factory_Number);
                break;
            }
            case Kind_Hakko: {
                if (address_taken(s.IP_Address, id)) break;
                auto panel = std::make_unique<Panel_Sterilizer_Model>(id, s.Name, s.Number, s.Handshake_Enabled,
                                                                      staggered(), s.IP_Address);
                panel->Set_Program_Temperatures(Programs_Of(s));
                Add(std::move(panel), s.Factory_Number);
                break;
            }
            case Kind_QD: {
                if (address_taken(s.IP_Address, id)) break;
                // Set up before it runs: a cycle it finishes at once already has its reports.
                auto qd = std::make_unique<QD_Sterilizer_Model>(id, s.Name, s.Number, s.Handshake_Enabled,
                                                                staggered(), s.IP_Address);
                Publish_QD_Reports(*qd);
                qd->Count_On_After(Highest_Archived_QD_Cycle(s.Factory_Number));
                Add(std::move(qd), s.Factory_Number);
                break;
            }
            default:
                notes << QStringLiteral("%1 %2: numbered 100 or more, never polled; not simulated").arg(id, s.Name);
        }
    }
    for (int i = 1; i <= Washer_Count; ++i) {
        const Washer_Record& w = Washers[i];
        const QString id = QStringLiteral("W%1").arg(i);
        if (address_taken(w.IP_Address, id)) continue;
        Add(std::make_unique<Washer_Model>(id, w.Name, w.Number, w.Handshake_Enabled, staggered(), w.IP_Address,
                                           w.Temperature_Factor),
            w.Factory_Number);
    }
}

void Sim_Plant::Build_Unattended(const Machine_Timing& timing, double stagger, QStringList& notes) {
    std::array<bool, kMax_Machines> sterilizer_handshake{};
    std::array<bool, kMax_Machines> washer_handshake{};
    for (int i = 1; i <= Sterilizer_Count && i <= kMax_Machines; ++i)
        sterilizer_handshake[static_cast<size_t>(i - 1)] = std::exchange(Sterilizers[i].Handshake_Enabled, false);
    for (int i = 1; i <= Washer_Count && i <= kMax_Machines; ++i)
        washer_handshake[static_cast<size_t>(i - 1)] = std::exchange(Washers[i].Handshake_Enabled, false);
    const QString share = std::exchange(QD_Shared_Folder, QString());
    Build_From_Settings(timing, stagger, notes);
    QD_Shared_Folder = share;
    for (int i = 1; i <= Sterilizer_Count && i <= kMax_Machines; ++i)
        Sterilizers[i].Handshake_Enabled = sterilizer_handshake[static_cast<size_t>(i - 1)];
    for (int i = 1; i <= Washer_Count && i <= kMax_Machines; ++i)
        Washers[i].Handshake_Enabled = washer_handshake[static_cast<size_t>(i - 1)];
}

void Sim_Plant::Add(std::unique_ptr<Sim_Machine> machine, const QString& factory_number) {
    // Set before the machine runs: a cycle it has already run carries it.
    machine->Set_Factory_Number(factory_number);
    if (calendar_origin_) machine->Set_Calendar_Origin(*calendar_origin_);
    machine->Update(clock_.Now());
    machines_.push_back(std::move(machine));
}

void Sim_Plant::Update() {
    const double now = clock_.Now();
    for (const auto& machine : machines_)
        machine->Update(now);
}

Sim_Machine* Sim_Plant::Find(const QString& id) const {
    for (const auto& machine : machines_)
        if (machine->Id().compare(id, Qt::CaseInsensitive) == 0) return machine.get();
    return nullptr;
}

std::vector<int> Sim_Plant::Serial_Lines() const {
    std::vector<int> lines;
    for (const auto& machine : machines_)
        if (auto* pcd = dynamic_cast<Pcd_Sterilizer_Model*>(machine.get()))
            if (std::find(lines.begin(), lines.end(), pcd->Com_Number()) == lines.end())
                lines.push_back(pcd->Com_Number());
    return lines;
}

Panel_Machine_Model* Sim_Plant::Find_Panel(const QString& ip_address) const {
    for (const auto& machine : machines_)
        if (auto* panel = dynamic_cast<Panel_Machine_Model*>(machine.get()))
            if (panel->IP_Address() == ip_address) return panel;
    return nullptr;
}

QD_Sterilizer_Model* Sim_Plant::Find_QD(const QString& ip_address) const {
    for (const auto& machine : machines_)
        if (auto* qd = dynamic_cast<QD_Sterilizer_Model*>(machine.get()))
            if (qd->IP_Address() == ip_address) return qd;
    return nullptr;
}

Pcd_Sterilizer_Model* Sim_Plant::Find_Station(int com_number, int station) const {
    for (const auto& machine : machines_) {
        auto* pcd = dynamic_cast<Pcd_Sterilizer_Model*>(machine.get());
        if (pcd && pcd->Com_Number() == com_number && pcd->Station() == station) return pcd;
    }
    return nullptr;
}

Sim_Answer Sim_Plant::Serial_Request(int com_number, const Sbus_Request& request) {
    Update();
    if (Pcd_Sterilizer_Model* pcd = Find_Station(com_number, request.Station)) return pcd->Serve(request);
    Sim_Answer silent;
    silent.How = Delivery::Silent;
    return silent;
}

std::optional<Sim_Answer> Sim_Plant::Panel_Request(const QString& ip_address, const Link_Request& request) {
    Update();
    Panel_Machine_Model* panel = Find_Panel(ip_address);
    if (!panel) return std::nullopt;
    return panel->Serve(request);
}
