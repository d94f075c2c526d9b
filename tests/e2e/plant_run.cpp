/*
 * Runs the demo plant for end-to-end tests as child processes of the test. Spawn forks and execs a
 * tool with its output sent to a file in the run's temporary folder, and End, Stop_Program and
 * Stop_Sim signal and reap it. Plant_Run's constructor copies the demo folder and generates the
 * work orders. Start_Sim and Start_Program then give both tools `socket_dir_`, through which
 * Control, Step, Now and Peek reach the simulator. Readiness is found by polling the tools' output
 * files with Wait_For. A reaped process id is set to -1, so the destructor's End calls skip it.
 */
#include "plant_run.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/settings/settings.h"
#include "tools/plant/sim_control.h"

namespace {

// The simulator gets up to 10 s to write its ready line to sim.out.
constexpr int kSim_Start_Ms = 10000;

// Returns the child's pid, or -1 when fork fails, which End treats as nothing to end. `argv`
// points into the arrays held by `bytes`, so `bytes` must not change size once `argv` is filled.
// execv does not search PATH, so `program` must be a path.
pid_t Spawn(const QString& program, const QStringList& arguments, const QString& output) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(output);
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that dies leaves no plant running behind it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The output file is truncated and created owner-only; when it cannot be opened, the child
        // keeps the test's own stdout and stderr.
        const int fd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails: exit status 127, and _exit so the child runs none of the
        // parent's exit handlers.
        _exit(127);
    }
    return pid;
}

// The exit status of `pid` once it has ended within `timeout_ms`; nothing while it runs.
std::optional<int> Wait_Exit(pid_t pid, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A do-while, so a timeout of 0 still makes one non-blocking waitpid, then sleeps 20 ms before
    // returning nothing.
    do {
        int status = 0;
        // A process ended by a signal gives 128 plus the signal: SIGTERM (15) gives 143. After
        // this the pid is reaped and cannot be waited on again.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        QThread::msleep(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// SIGTERM, up to 5 s to exit, then SIGKILL and a blocking wait. Setting `pid` to -1 makes a second
// call, such as the destructor after Stop_Sim, do nothing.
void End(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!Wait_Exit(pid, 5000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Empty when the file cannot be opened, as for an output file not yet written.
QString Read_All(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Runs `between` then `condition` every `every_ms`; after the deadline `condition` gets one last
// check without `between`, so a timeout of 0 checks exactly once.
bool Wait_For(const std::function<bool()>& condition, int timeout_ms, int every_ms,
              const std::function<void()>& between) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (between) between();
        if (condition()) return true;
        QThread::msleep(static_cast<unsigned long>(every_ms));
    }
    return condition();
}

// Replaces the line after the first match of `section_line`, keeping a trailing carriage return
// for CRLF files; a missing section leaves the bytes unchanged. Example: in "[Machines Polling
// Time]\r\n30\r\n", `line` indexes the 3, `end` the second newline, and "30\r" becomes "60\r".
void Set_Setting(QByteArray& settings, const QByteArray& section_line, const QByteArray& value) {
    const qsizetype section = settings.indexOf(section_line);
    if (section < 0) return;
    const qsizetype line = settings.indexOf('\n', section) + 1;
    const qsizetype end = settings.indexOf('\n', line);
    const bool cr = end > line && settings.at(end - 1) == '\r';
    settings.replace(line, end - line, value + (cr ? "\r" : ""));
}

void Copy_Demo_Plant(const Temp_App_Dir& dir, int polling_seconds, const Settings_Edit& edit) {
    const QDir demo(QStringLiteral(VORANDEL_DEMO_DIR));
    for (const QString& name : demo.entryList(QDir::Files)) {
        // The .in files are templates, filled in below with the copy's folder path.
        if (name.endsWith(QLatin1String(".in"))) continue;
        QFile::copy(demo.filePath(name), dir.Path(name));
    }
    QFile installation(demo.filePath(QStringLiteral("INSTALLATION.INI.in")));
    if (installation.open(QIODevice::ReadOnly))
        dir.Write(QStringLiteral("INSTALLATION.INI"),
                  installation.readAll().replace("@DEMO_DIR@", QFile::encodeName(QDir::cleanPath(dir.Path(QString())))));
    for (const char* folder : {"archive", "qd-archive", "qd-share"}) QDir().mkpath(dir.Path(folder));
    QFile in(demo.filePath(QStringLiteral("QUENVAR.INI.in")));
    // Without the template the settings stay empty and each Set_Setting below finds no section.
    QByteArray settings = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    settings.replace("@DEMO_DIR@", QFile::encodeName(QDir::cleanPath(dir.Path(QString()))));
    Set_Setting(settings, "[Machines Polling Time]", QByteArray::number(polling_seconds));
    // The demo prints every downloaded cycle on its PDF queue; a run here prints only when it
    // follows the printing, on a queue of its own.
    for (const char* section : {"[Auto Print Steril Graph]", "[Auto Print Steril Events]", "[Auto Print Wash Graph]",
                                "[Auto Print Wash Events]"})
        Set_Setting(settings, section, "0");
    // The test's edit runs after the polling time and printing switches are set, so it can
    // override them.
    if (edit) edit(settings);
    dir.Write(QStringLiteral("QUENVAR.INI"), settings);
    // Loaded only after the file is written, so this process reads the settings the program under
    // test reads.
    Load_Settings();
}

// `dir_` is declared before `socket_dir_`, so it already exists when its path is taken here.
Plant_Run::Plant_Run(const Plant_Timing& timing, int polling_seconds, const Settings_Edit& edit)
    : timing_(timing), socket_dir_(dir_.Path(QStringLiteral("sock"))) {
    Copy_Demo_Plant(dir_, polling_seconds, edit);

    // The work-order files, as the demo has them.
    const pid_t generator = Spawn(QStringLiteral(VORANDEL_WORK_ORDERS), {dir_.Path(QString()), QStringLiteral("--orders"), QStringLiteral("20")},
                                  dir_.Path(QStringLiteral("work-orders.out")));
    // Only waits up to 20 s; the generator's exit status is not checked.
    Wait_Exit(generator, 20000);
}

Plant_Run::~Plant_Run() {
    End(program_);
    End(sim_);
}

bool Plant_Run::Start_Sim(QString& error, const QStringList& options) {
    QDir().mkpath(socket_dir_);
    QFile::setPermissions(socket_dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    sim_ = Spawn(QStringLiteral(VORANDEL_SIM),
                 QStringList{dir_.Path(QString()), QStringLiteral("--socket-dir"), socket_dir_, QStringLiteral("--clock"),
                  QStringLiteral("stepped"), QStringLiteral("--first-start"), QString::number(timing_.First_Start),
                  QStringLiteral("--cycle-seconds"), QString::number(timing_.Cycle_Seconds),
                  QStringLiteral("--idle-seconds"), QString::number(timing_.Idle_Seconds), QStringLiteral("--stagger"),
                  QString::number(timing_.Stagger), QStringLiteral("--fail-every"), QString::number(timing_.Fail_Every),
                  QStringLiteral("--pcd-line"), QStringLiteral("COM1=") + socket_dir_ + QStringLiteral("/COM1")} +
                     options,
                 dir_.Path(QStringLiteral("sim.out")));
    bool ended = false;
    // `ended` is evaluated only while the ready line is missing, by a non-blocking wait that reaps
    // the simulator if it has exited.
    Wait_For([&] { return Sim_Log().contains(QLatin1String("vorandel-sim ready")) || (ended = Wait_Exit(sim_, 0).has_value()); },
             kSim_Start_Ms, 20);
    // An exited simulator is already reaped, so End must not signal its pid.
    if (ended) sim_ = -1;
    if (!Sim_Log().contains(QLatin1String("vorandel-sim ready"))) {
        error = QStringLiteral("vorandel-sim did not start:\n") + Sim_Log();
        return false;
    }
    return true;
}

bool Plant_Run::Start_Program(const QStringList& options, QString& error) {
    QStringList arguments{dir_.Path(QString()), QStringLiteral("--socket-dir"), socket_dir_, QStringLiteral("--log"),
                          dir_.Path(QStringLiteral("program.log"))};
    arguments << options;
    program_ = Spawn(QStringLiteral(VORANDEL_HEADLESS), arguments, dir_.Path(QStringLiteral("program.out")));
    // Ends early when the program exits; the error then quotes program.out, where its stdout and
    // stderr went.
    const bool started = Wait_For(
        [this] { return Program_Log().contains(QLatin1String("vorandel-headless: started")) || !Program_Running(); }, 20000, 20);
    // The wait also returns true when the program has exited, so the process is checked again.
    if (!started || !Program_Running()) {
        error = QStringLiteral("vorandel-headless did not start:\n") + Read_All(dir_.Path(QStringLiteral("program.out")));
        return false;
    }
    return true;
}

// Costs a 20 ms sleep while the program runs. The exit status is kept in `program_status_` because
// the reaped pid cannot be waited on twice.
bool Plant_Run::Program_Running() {
    if (program_ <= 0) return false;
    if (const auto status = Wait_Exit(program_, 0)) {
        program_status_ = status;
        program_ = -1;
        return false;
    }
    return true;
}

std::optional<int> Plant_Run::Wait_Program(int timeout_ms) {
    Wait_For([this] { return !Program_Running(); }, timeout_ms, 50);
    return Program_Running() ? std::nullopt : program_status_;
}

std::optional<QString> Plant_Run::Control(const QString& command) { return Sim_Control(socket_dir_, command); }

bool Plant_Run::Step(double seconds) {
    const auto reply = Control(QStringLiteral("step %1").arg(seconds));
    return reply && reply->startsWith(QLatin1String("ok"));
}

std::optional<double> Plant_Run::Now() { return Sim_Now(socket_dir_); }

std::optional<int> Plant_Run::Peek(const QString& machine, const QString& address) {
    const auto reply = Control(QStringLiteral("peek %1 %2").arg(machine, address));
    bool ok = false;
    // A reply of "ok 121" gives 121; no reply, another form, or text after "ok " that is not an
    // integer gives nothing.
    const int value = reply && reply->startsWith(QLatin1String("ok ")) ? reply->mid(3).toInt(&ok) : 0;
    if (!ok) return std::nullopt;
    return value;
}

QString Plant_Run::Sim_Log() const { return Read_All(dir_.Path(QStringLiteral("sim.out"))); }

QString Plant_Run::Program_Log() const { return Read_All(dir_.Path(QStringLiteral("program.log"))); }

std::optional<int> Plant_Run::Stop_Program(int timeout_ms, int signal_number) {
    // An ended program gets no signal; a never started one returns nothing.
    if (!Program_Running()) return program_status_;
    kill(program_, signal_number);
    if (const auto status = Wait_Program(timeout_ms)) return status;
    // The program is killed and reaped; `program_status_` stays unchanged and nothing is returned.
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
    program_ = -1;
    return std::nullopt;
}

void Plant_Run::Stop_Sim() { End(sim_); }
