#pragma once
// The simulated plant: every configured machine, run on one clock, reached through the requests
// of the three links. Both the in-process links of the tests and vorandel-sim's sockets use it.

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <memory>
#include <vector>

#include "platform/link_protocol.h"
#include "sim/pcd_sterilizer_model.h"
#include "sim/panel_machine_model.h"
#include "sim/qd_sterilizer_model.h"
#include "sim/sim_clock.h"

class Sim_Plant {
public:
    explicit Sim_Plant(const Sim_Clock& clock) : clock_(clock) {}

    // Brings up every machine of the loaded settings tables: PCD sterilizers on the serial line of
    // "Machines Configuration", panel sterilizers and washers at their panels' addresses,
    // network-attached sterilizers at theirs. Each machine's first work order comes `stagger`
    // seconds after the one before it. What cannot be simulated is listed in `notes`.
    void Build_From_Settings(const Machine_Timing& timing, double stagger, QStringList& notes);
    // The same machines running on their own, for tooling that only asks what they would do: none
    // waits for a host, and none leaves reports in the real share. The settings are left as they were.
    void Build_Unattended(const Machine_Timing& timing, double stagger, QStringList& notes);
    void Add(std::unique_ptr<Sim_Machine> machine, const QString& factory_number = QString());
    // The date and time the machines' own clocks show at simulated second 0, for the machines added
    // from now on (before they run their first seconds).
    void Set_Calendar_Origin(const QDateTime& origin) { calendar_origin_ = origin; }
    // Runs every machine up to the clock's time.
    void Update();
    double Now() const { return clock_.Now(); }

    const std::vector<std::unique_ptr<Sim_Machine>>& Machines() const { return machines_; }
    Sim_Machine* Find(const QString& id) const;
    std::vector<int> Serial_Lines() const;

    // The requests of the links; each first brings the machines up to the clock's time. A station
    // that is not on the line stays silent, as on a real serial line.
    Sim_Answer Serial_Request(int com_number, const Sbus_Request& request);
    // Nothing when no panel has that address.
    std::optional<Sim_Answer> Panel_Request(const QString& ip_address, const Link_Request& request);
    Pcd_Sterilizer_Model* Find_Station(int com_number, int station) const;
    Panel_Machine_Model* Find_Panel(const QString& ip_address) const;
    QD_Sterilizer_Model* Find_QD(const QString& ip_address) const;

    // One control command (see link_protocol.txt); the reply begins with "ok" or "error".
    // `stepped` is the plant's clock when tests step it, else nothing.
    QString Control(const QString& command, Stepped_Clock* stepped);

private:
    const Sim_Clock& clock_;
    std::vector<std::unique_ptr<Sim_Machine>> machines_;
    std::optional<QDateTime> calendar_origin_;
};

// "COM1" to "COM4" give 1 to 4; any other text the first line, as the driver is opened.
int Com_Number_Of(const QString& com_port);
