#pragma once
// vorandel-sim started for one test: it reads the test's QUENVAR.INI, runs on a stepped clock,
// keeps its sockets in the test's folder, where the panel stand-in is pointed too, and serves its
// PCD line on a pseudo-terminal linked as "COM2" in that folder, where INSTALLATION.INI maps COM2.

#include <QString>
#include <QStringList>
#include <sys/types.h>

#include "support/temp_app_dir.h"

// Settings with one machine of each kind: S1 PCD station 5 on COM2, S2 panel sterilizer at
// 127.0.0.21, S3 and S4 network-attached at 127.0.0.2 and 127.0.0.3, W1 washer at 127.0.0.31; and
// the port map of INSTALLATION.INI.
void Write_Plant_Settings(const Temp_App_Dir& dir);

class Sim_Process {
public:
    // Starts the simulator on `dir` (first work order at 10 s, cycles of 100 s, 20 s idle; an
    // answer near the time-out 150 ms late) and waits until it is ready; the link stand-ins are pointed at its sockets, in `socket_dir` or
    // by default the folder "sock" of `dir`.
    explicit Sim_Process(const Temp_App_Dir& dir, const QString& socket_dir = QString());
    ~Sim_Process();
    Sim_Process(const Sim_Process&) = delete;
    Sim_Process& operator=(const Sim_Process&) = delete;

    bool Ready() const { return ready_; }
    // Its console output so far (for failure messages).
    QString Output() const;
    // One control command; the reply line, or "" when the simulator does not answer.
    QString Control(const QString& command);
    // The value at an address of a machine (peek), or -99999 when it cannot be read.
    int Peek(const QString& machine, const QString& address);

    void Stop();   // ends the process
    void Pause();  // the process stops answering but keeps its sockets
    void Resume();

private:
    QString dir_;
    QString socket_dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
