// vorandel-sim: the simulated plant. Reads the program's "QUENVAR.INI" from the folder given and
// brings up every configured machine behind the same links the program uses.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "core/settings/settings.h"
#include "platform/link_socket.h"
#include "sim/plant.h"
#include "sim/plant_server.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void On_Stop_Signal(int) { stop_requested = 1; }

const char kUsage[] =
    "usage: vorandel-sim FOLDER [options]\n"
    "  FOLDER              the program's folder, holding QUENVAR.INI\n"
    "  --socket-dir DIR    where the local sockets go (default: the program's own default)\n"
    "  --clock demo|stepped  wall clock (default), or a clock moved by \"step\" commands\n"
    "  --cycle-seconds N   length of a cycle (default 180)\n"
    "  --idle-seconds N    pause after a cycle (default 30)\n"
    "  --first-start N     seconds to the first work order; below 0 the first cycle is already\n"
    "                      running (default: stepped 10, demo so that it ends at 15 s)\n"
    "  --first-end N       seconds to the end of the first cycle (sets --first-start)\n"
    "  --first-work-order N  the number of every machine's first work order (default 1)\n"
    "  --machine-work-orders  every sterilizer cycle without a ward work order (\"ZZ\" codes)\n"
    "  --fail-every N      every Nth cycle of a machine fails (default 5)\n"
    "  --stagger N         seconds between the machines' first work orders (default 6, stepped 0)\n"
    "  --late-ms N         how late a late answer comes from a panel or over Modbus (default 5000)\n"
    "  --near-ms N         how late an answer near the time-out comes on a PCD line (default 700)\n"
    "  --pcd-late-ms N     how late a late or held answer comes on a PCD line (default 1500)\n"
    "  --pcd-line COMn=PATH  a symbolic link at PATH to the pseudo-terminal of PCD line COMn\n";

std::optional<double> Number_After(const QStringList& args, int& i, double minimum = 0) {
    if (i + 1 >= args.size()) return std::nullopt;
    bool ok = false;
    const double value = args[++i].toDouble(&ok);
    if (!ok || value < minimum) return std::nullopt;
    return value;
}

// The first cycles of the demo end this many seconds after the plant comes up, one machine after
// the other, so that a new user sees cycles of every kind archived in the first minute.
constexpr double kDemo_First_End = 15;
constexpr double kDemo_Stagger = 6;

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QString folder;
    Server_Options options;
    options.Socket_Dir = Default_Link_Socket_Dir();
    bool stepped_clock = false;
    Machine_Timing timing;
    timing.Ward_Work_Orders = true;
    std::optional<double> stagger;
    std::optional<double> first_start;
    std::optional<double> first_end;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        std::optional<double> value;
        if (Help_Asked(arg)) return Show_Usage(QString::fromLatin1(kUsage));
        if (arg == QLatin1String("--socket-dir") && i + 1 < args.size()) {
            options.Socket_Dir = args[++i];
            continue;
        }
        if (arg == QLatin1String("--pcd-line") && i + 1 < args.size()) {
            const QString line = args[++i];
            const qsizetype eq = line.indexOf(u'=');
            bool ok = false;
            const int com = line.startsWith(QLatin1String("COM")) && eq > 3 ? line.mid(3, eq - 3).toInt(&ok) : 0;
            if (!ok || com < 1 || com > 4 || eq + 1 >= line.size()) {
                return Bad_Value("vorandel-sim", arg, QStringLiteral("COM1 to COM4, \"=\" and a path"), line);
            }
            options.Pcd_Lines[com] = line.mid(eq + 1);
            continue;
        }
        if (arg == QLatin1String("--clock") && i + 1 < args.size() &&
            (args[i + 1] == QLatin1String("demo") || args[i + 1] == QLatin1String("stepped"))) {
            stepped_clock = args[++i] == QLatin1String("stepped");
            continue;
        }
        if (arg == QLatin1String("--cycle-seconds") && (value = Number_After(args, i)) && *value > 0) {
            timing.Cycle_Seconds = *value;
        } else if (arg == QLatin1String("--idle-seconds") && (value = Number_After(args, i))) {
            timing.Idle_Seconds = *value;
        } else if (arg == QLatin1String("--first-start") &&
                   (value = Number_After(args, i, -std::numeric_limits<double>::max()))) {
            first_start = *value;
        } else if (arg == QLatin1String("--first-end") && (value = Number_After(args, i))) {
            first_end = *value;
        } else if (arg == QLatin1String("--first-work-order") && (value = Number_After(args, i, 1)) &&
                   *value <= kMax_First_Work_Order) {
            timing.First_Work_Order = static_cast<int>(*value);
        } else if (arg == QLatin1String("--fail-every") && (value = Number_After(args, i, 1)) && *value <= 1e6) {
            timing.Fail_Every = static_cast<int>(*value);
        } else if (arg == QLatin1String("--machine-work-orders")) {
            timing.Ward_Work_Orders = false;
        } else if (arg == QLatin1String("--stagger") && (value = Number_After(args, i))) {
            stagger = *value;
        } else if (arg == QLatin1String("--late-ms") && (value = Number_After(args, i))) {
            options.Late_Ms = static_cast<int>(*value);
        } else if (arg == QLatin1String("--near-ms") && (value = Number_After(args, i))) {
            options.Near_Ms = static_cast<int>(*value);
        } else if (arg == QLatin1String("--pcd-late-ms") && (value = Number_After(args, i))) {
            options.Pcd_Late_Ms = static_cast<int>(*value);
        } else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = arg;
        } else {
            return Bad_Argument("vorandel-sim", arg);
        }
    }
    if (folder.isEmpty())
        return Tool_Refusal("vorandel-sim", QStringLiteral("usage: vorandel-sim FOLDER [options] (--help lists them)"));

    if (first_end) first_start = *first_end - timing.Cycle_Seconds;
    if (!first_start && !stepped_clock) first_start = kDemo_First_End - timing.Cycle_Seconds;
    if (first_start) timing.First_Start = *first_start;

    QCoreApplication::setApplicationName(QStringLiteral("vorandel-sim"));
    QString error;
    if (!Load_Tool_Settings(folder, error)) {
        std::fprintf(stderr, "vorandel-sim: %s\n", qPrintable(error));
        return 1;
    }

    Demo_Clock demo_clock;
    Stepped_Clock test_clock;
    const Sim_Clock& clock = stepped_clock ? static_cast<const Sim_Clock&>(test_clock) : demo_clock;
    Sim_Plant plant(clock);
    if (!stepped_clock) {
        // The machines' clocks show the workstation's local date and time, as a real panel's does.
        const QDateTime now = QDateTime::currentDateTime();
        plant.Set_Calendar_Origin(QDateTime(now.date(), now.time(), Qt::UTC));
    }
    QStringList notes;
    plant.Build_From_Settings(timing, stagger.value_or(stepped_clock ? 0.0 : kDemo_Stagger), notes);

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, On_Stop_Signal);
    std::signal(SIGINT, On_Stop_Signal);

    Plant_Server server(plant, stepped_clock ? &test_clock : nullptr, options);
    if (!server.Start(error, notes)) {
        std::fprintf(stderr, "vorandel-sim: %s\n", qPrintable(error));
        return 1;
    }
    for (const QString& note : notes)
        std::printf("note: %s\n", qPrintable(note));
    for (const auto& machine : plant.Machines())
        std::printf("%s\n", qPrintable(machine->Describe()));
    std::printf("sockets in %s\nvorandel-sim ready\n", qPrintable(options.Socket_Dir));
    std::fflush(stdout);

    server.Run(stop_requested);
    return 0;
}
