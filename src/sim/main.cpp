// vorandel-sim: the simulated plant. Reads the program's "QUENVAR.INI" from the folder given and
// brings up every configured machine behind the same links the program uses.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/settings/settings.h"
#include "platform/link_socket.h"
#include "sim/plant.h"
#include "sim/plant_server.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"

namespace {

// Set by the signal handler and handed to the server's run loop; volatile sig_atomic_t makes a
// write from a handler well defined.
volatile std::sig_atomic_t stop_requested = 0;

// The handler only sets the flag; stopping itself is left to the server's Run.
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

// The first cycles of the demo end this many seconds after the plant comes up, one machine after
// the other, so that a new user sees cycles of every kind archived in the first minute.
constexpr double kDemo_First_End = 15;
// Seconds between the machines' first work orders on the demo clock; on the stepped clock the
// default is 0.
constexpr double kDemo_Stagger = 6;
// A plant year, and an hour of lateness: beyond them no test or demo has anything to see.
constexpr double kMax_Seconds = 366 * 86400;
constexpr double kMax_Ms = 3600 * 1000;

}  // namespace

// Parses the arguments, settles the first cycle's start, loads the settings, builds the plant on
// the chosen clock and serves it until SIGTERM or SIGINT sets the stop flag; every argument error
// returns before any machine is built.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QString folder;
    Server_Options options;
    // Starts from the program's default socket folder, so --socket-dir is optional.
    options.Socket_Dir = Default_Link_Socket_Dir();
    bool stepped_clock = false;
    Machine_Timing timing;
    // Ward work orders are on unless --machine-work-orders turns them off.
    timing.Ward_Work_Orders = true;
    // Left empty to tell an option not given from one given as 0; their defaults depend on the
    // clock and the cycle length and are settled after parsing.
    std::optional<double> stagger;
    std::optional<double> first_start;
    std::optional<double> first_end;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Help anywhere on the line shows the usage and exits, even after other options.
        if (Help_Asked(arg)) return Show_Usage(QString::fromLatin1(kUsage));
        // An option given last without its value matches none of these checks, starts with "--"
        // and so ends as a bad argument.
        if (arg == QLatin1String("--socket-dir") && i + 1 < args.size()) {
            options.Socket_Dir = args[++i];
            continue;
        }
        if (arg == QLatin1String("--pcd-line") && i + 1 < args.size()) {
            const QString line = args[++i];
            const qsizetype eq = line.indexOf(u'=');
            bool ok = false;
            // Takes the digits between "COM" and "=": "COM2=/tmp/pcd2" gives 2 and the path
            // "/tmp/pcd2"; without "COM", or with "=" at position 3 or earlier, ok stays false.
            const int com = line.startsWith(QLatin1String("COM")) && eq > 3 ? line.mid(3, eq - 3).toInt(&ok) : 0;
            // Refuses a number outside 1 to 4 and an empty path after "=".
            if (!ok || com < 1 || com > 4 || eq + 1 >= line.size()) {
                return Bad_Value("vorandel-sim", arg, QStringLiteral("COM1 to COM4, \"=\" and a path"), line);
            }
            // A second --pcd-line for the same COM number replaces the first path.
            options.Pcd_Lines[com] = line.mid(eq + 1);
            continue;
        }
        // Only "demo" or "stepped" is taken as a clock; any other value leaves --clock to be
        // refused as a bad argument.
        if (arg == QLatin1String("--clock") && i + 1 < args.size() &&
            (args[i + 1] == QLatin1String("demo") || args[i + 1] == QLatin1String("stepped"))) {
            stepped_clock = args[++i] == QLatin1String("stepped");
            continue;
        }
        // Every number of the plant becomes a whole number of milliseconds or a count somewhere.
        struct Number_Option {
            const char* name;
            double minimum;
            double maximum;
            bool minimum_taken;
            const char* unit;
        };
        static const Number_Option kNumbers[] = {
            {"--cycle-seconds", 0, kMax_Seconds, false, "seconds"},
            {"--idle-seconds", 0, kMax_Seconds, true, "seconds"},
            {"--first-start", -kMax_Seconds, kMax_Seconds, true, "seconds"},
            {"--first-end", 0, kMax_Seconds, true, "seconds"},
            {"--first-work-order", 1, kMax_First_Work_Order, true, ""},
            {"--fail-every", 1, 1e6, true, ""},
            {"--stagger", 0, kMax_Seconds, true, "seconds"},
            {"--late-ms", 0, kMax_Ms, true, "milliseconds"},
            {"--near-ms", 0, kMax_Ms, true, "milliseconds"},
            {"--pcd-late-ms", 0, kMax_Ms, true, "milliseconds"},
        };
        const Number_Option* number = nullptr;
        // The names in the table differ, so at most one entry matches.
        for (const Number_Option& option : kNumbers)
            if (arg == QLatin1String(option.name)) number = &option;
        if (number && i + 1 < args.size()) {
            const QString text = args[++i];
            // An option with an empty unit is a count and is read as a whole number within its
            // range; the others go through Tool_Number with the range and minimum_taken.
            const bool whole = QLatin1String(number->unit).isEmpty();
            std::optional<double> value;
            if (!whole)
                value = Tool_Number(text, number->minimum, number->maximum, number->minimum_taken);
            else if (const auto count = Tool_Whole_Number(text, static_cast<qint64>(number->minimum),
                                                          static_cast<qint64>(number->maximum)))
                value = static_cast<double>(*count);
            if (!value) {
                // The message shows the accepted form built from the same range and unit as the
                // check that failed.
                const QString form = whole ? Whole_Number_Form(static_cast<qint64>(number->minimum),
                                                               static_cast<qint64>(number->maximum))
                                           : Number_Form(number->minimum, number->maximum, number->minimum_taken,
                                                         QLatin1String(number->unit));
                return Bad_Value("vorandel-sim", arg, form, text);
            }
            // The table above and this chain must name the same options in step: the final else
            // takes whatever is left, which is --pcd-late-ms.
            if (arg == QLatin1String("--cycle-seconds")) timing.Cycle_Seconds = *value;
            else if (arg == QLatin1String("--idle-seconds")) timing.Idle_Seconds = *value;
            else if (arg == QLatin1String("--first-start")) first_start = *value;
            else if (arg == QLatin1String("--first-end")) first_end = *value;
            else if (arg == QLatin1String("--first-work-order")) timing.First_Work_Order = static_cast<int>(*value);
            else if (arg == QLatin1String("--fail-every")) timing.Fail_Every = static_cast<int>(*value);
            else if (arg == QLatin1String("--stagger")) stagger = *value;
            else if (arg == QLatin1String("--late-ms")) options.Late_Ms = static_cast<int>(*value);
            else if (arg == QLatin1String("--near-ms")) options.Near_Ms = static_cast<int>(*value);
            else options.Pcd_Late_Ms = static_cast<int>(*value);
            continue;
        }
        if (arg == QLatin1String("--machine-work-orders")) {
            timing.Ward_Work_Orders = false;
        } else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = arg;
        } else {
            return Bad_Argument("vorandel-sim", arg);
        }
    }
    if (folder.isEmpty())
        return Tool_Refusal("vorandel-sim", QStringLiteral("usage: vorandel-sim FOLDER [options] (--help lists them)"));

    // This runs after parsing, so --cycle-seconds counts wherever it stands, and --first-end
    // overrides --first-start: with --cycle-seconds 180, --first-end 20 starts the first cycle at
    // -160, already running.
    if (first_end) first_start = *first_end - timing.Cycle_Seconds;
    // On the demo clock with no start given, the first cycle is timed to end at 15 s (with
    // 180-second cycles it starts at -165); the stepped clock keeps Machine_Timing's own value.
    if (!first_start && !stepped_clock) first_start = kDemo_First_End - timing.Cycle_Seconds;
    if (first_start) timing.First_Start = *first_start;

    QCoreApplication::setApplicationName(QStringLiteral("vorandel-sim"));
    QString error;
    // A settings failure ends the program with 1 before any machine exists.
    if (!Load_Tool_Settings(folder, error)) {
        std::fprintf(stderr, "vorandel-sim: %s\n", qPrintable(error));
        return 1;
    }

    Demo_Clock demo_clock;
    Stepped_Clock test_clock;
    // Both clocks live on main's stack for the whole run and the flag picks which one the plant
    // uses.
    const Sim_Clock& clock = stepped_clock ? static_cast<const Sim_Clock&>(test_clock) : demo_clock;
    Sim_Plant plant(clock);
    if (!stepped_clock) {
        // The machines' clocks show the workstation's local date and time, as a real panel's does.
        const QDateTime now = QDateTime::currentDateTime();
        // The local date and time are relabelled as UTC, so the plant's calendar reads the local
        // wall time with no zone shift.
        plant.Set_Calendar_Origin(QDateTime(now.date(), now.time(), Qt::UTC));
    }
    QStringList notes;
    // The stagger defaults to 6 s on the demo clock and 0 on the stepped one; notes collects
    // messages that are printed once the server has started.
    plant.Build_From_Settings(timing, stagger.value_or(stepped_clock ? 0.0 : kDemo_Stagger), notes);

    // SIGPIPE is ignored, so writing to a socket whose peer has gone returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, On_Stop_Signal);
    std::signal(SIGINT, On_Stop_Signal);

    // The server is given the stepped clock only; on the demo clock it gets null.
    Plant_Server server(plant, stepped_clock ? &test_clock : nullptr, options);
    if (!server.Start(error, notes)) {
        std::fprintf(stderr, "vorandel-sim: %s\n", qPrintable(error));
        return 1;
    }
    for (const QString& note : notes)
        std::printf("note: %s\n", qPrintable(note));
    for (const auto& machine : plant.Machines())
        std::printf("%s\n", qPrintable(machine->Describe()));
    // The "ready" line is printed last and stdout is flushed, so it reaches a reader on a pipe at
    // once, after all notes and machine lines.
    std::printf("sockets in %s\nvorandel-sim ready\n", qPrintable(options.Socket_Dir));
    std::fflush(stdout);

    // Run is handed the flag that the SIGTERM and SIGINT handlers set; main returns 0 once Run
    // comes back.
    server.Run(stop_requested);
    return 0;
}
