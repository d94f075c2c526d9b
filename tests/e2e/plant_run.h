#pragma once
// One run of the demo plant for a test: a temporary copy of the demo folder (its settings pointed at
// the copy, a polling time of the test's choice, the work-order files of the simulated sterilizers),
// vorandel-sim on a stepped clock with its sockets in the copy, and the program run by
// vorandel-headless on the copy. Both processes are ended when the run ends, whatever happened.

#include <csignal>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

#include "support/temp_app_dir.h"

struct Plant_Timing {
    double First_Start = 5;
    double Cycle_Seconds = 100;
    double Idle_Seconds = 20;
    double Stagger = 5;
    int Fail_Every = 5;  // every this many cycles of a machine, one fails
};

// The settings file's bytes, changed by a test before they are written.
using Settings_Edit = std::function<void(QByteArray&)>;

// Sets the value of a setting in the settings file's bytes: the one line after its section line.
void Set_Setting(QByteArray& settings, const QByteArray& section_line, const QByteArray& value);

// Copies the demo folder into `dir` with its settings pointed at `dir`, the polling time given, the
// automatic printing off and `edit` applied, makes its archive and share folders, and loads the settings into this process.
void Copy_Demo_Plant(const Temp_App_Dir& dir, int polling_seconds, const Settings_Edit& edit = {});

class Plant_Run {
public:
    // Makes the copy and loads its settings into this process (for the expected cycles and texts).
    Plant_Run(const Plant_Timing& timing, int polling_seconds, const Settings_Edit& edit = {});
    ~Plant_Run();
    Plant_Run(const Plant_Run&) = delete;
    Plant_Run& operator=(const Plant_Run&) = delete;

    const Plant_Timing& Timing() const { return timing_; }
    QString Path(const QString& name) const { return dir_.Path(name); }
    QString Archive() const { return dir_.Path(QStringLiteral("archive")); }

    // Starts vorandel-sim, with `options` besides the run's own, and waits until it is ready;
    // false with `error` (and its output).
    bool Start_Sim(QString& error, const QStringList& options = {});
    // Starts vorandel-headless with these options besides the folder, socket folder and log.
    bool Start_Program(const QStringList& options, QString& error);
    bool Program_Running();
    // Waits for the program to end by itself; its exit status, or nothing when it still runs.
    std::optional<int> Wait_Program(int timeout_ms);

    std::optional<QString> Control(const QString& command);
    // Moves the plant's clock on; false when the simulator refuses or does not answer.
    bool Step(double seconds);
    std::optional<double> Now();
    // The value at an address of a machine, or nothing.
    std::optional<int> Peek(const QString& machine, const QString& address);

    QString Sim_Log() const;
    QString Program_Log() const;

    // Asks the program to close the normal way (SIGTERM, or the stop signal given) and waits; its
    // exit status, or nothing when it had to be killed.
    std::optional<int> Stop_Program(int timeout_ms = 40000, int signal_number = SIGTERM);
    void Stop_Sim();

private:
    Temp_App_Dir dir_;
    Plant_Timing timing_;
    QString socket_dir_;
    pid_t sim_ = -1;
    pid_t program_ = -1;
    std::optional<int> program_status_;
};

// Ends with a failure message when `condition` is not met within `timeout_ms`, checking it every
// `every_ms` and running `between` (for example a clock step) before each check.
bool Wait_For(const std::function<bool()>& condition, int timeout_ms, int every_ms,
              const std::function<void()>& between = {});
