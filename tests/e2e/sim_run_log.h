#pragma once
// What the simulator says it ran, read from its console log: each machine's work orders with their
// program and operator, how each cycle ended, and whether the host reset the finished event.
//
// The log has one line per event: plant seconds, machine id and name, ": ", the event.

#include <QList>
#include <QString>
#include <map>

struct Sim_Run {
    QString Code;
    int Program = 0;
    QString Operator;  // first name and surname
    bool Refused = false;
    bool Finished = false;
    bool Ok = false;
    bool Reset_By_Host = false;  // the finished event was reset (handshake machines)
    double Accepted_At = -1;     // plant seconds, as logged
    double Finished_At = -1;
};

class Sim_Run_Log {
public:
    // Reads the log text; lines that are no machine events are skipped.
    explicit Sim_Run_Log(const QString& text);

    // The work orders of machine `id` ("S1", "W2") in order.
    QList<Sim_Run> Runs(const QString& id) const;
    // Machine ids in the log, sorted.
    QStringList Machines() const;

private:
    std::map<QString, QList<Sim_Run>> runs_;
};
