// vorandel-plant-clock: drives a simulator started with "--clock stepped" faster than the wall
// clock, and sends it control commands. Test and demo tooling.

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <cstdio>

#include "tools/common/tool_options.h"
#include "tools/plant/sim_control.h"

namespace {

// Names the tool in the refusal lines of Bad_Value, Bad_Argument and Tool_Refusal.
constexpr char kTool[] = "vorandel-plant-clock";

// Only the signal handler writes this flag and only the stepping loop reads it; volatile
// sig_atomic_t is the type a handler may set. The loop sees the change at its next check, after
// the current step and sleep.
volatile std::sig_atomic_t stop_requested = 0;
void On_Stop_Signal(int) { stop_requested = 1; }

const char kUsage[] =
    "usage: vorandel-plant-clock SOCKET_DIR [options]\n"
    "  SOCKET_DIR        the simulator's socket folder (its --socket-dir)\n"
    "  --command TEXT    a control command sent first, its reply printed (may be repeated)\n"
    "  --for SECONDS     plant seconds to run the clock for (default 0: only the commands)\n"
    "  --rate N          plant seconds per wall second (default 60)\n"
    "  --tick-ms N       how often the clock is stepped (default 100)\n"
    "--command help lists the simulator's commands.\n";

// What the simulator's control socket answers to.
const char kCommands[] =
    "The simulator's commands (ID: S1, S2, ... the sterilizers, W1, W2, ... the washers, in the\n"
    "settings' order; ADDRESS: F900, R917 or DB4100:5 on a PCD sterilizer, 0:951 or 2:100016 on a\n"
    "panel, a register such as 3269 on a network-attached sterilizer):\n"
    "help                               this list (answered by vorandel-plant-clock itself)\n"
    "now                                the plant's clock\n"
    "step SECONDS                       moves a stepped clock (vorandel-sim --clock stepped)\n"
    "state [ID]                         what each machine (or one) is doing\n"
    "peek ID ADDRESS                    reads a value\n"
    "poke ID ADDRESS VALUE              writes a value\n"
    "fault ID fail|late|drop N|every    the machine's Nth call from now (or every call) fails,\n"
    "                                   answers late, or is dropped\n"
    "fault ID silent|garbage|bad-crc|near-late N|every\n"
    "fault ID noise-late|bad-crc-late|held N|every   PCD lines\n"
    "fault ID fail-write|late-write|drop-write N|every   the same for writes only\n"
    "fault ID refuse-writes             every write is refused (handshake resets, acknowledgements)\n"
    "fault ID corrupt ADDRESS VALUE     the next read of ADDRESS gives VALUE\n"
    "clear ID                           no more faults\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString socket_dir;
    QStringList commands;
    double run_for = 0, rate = 60, tick_ms = 100;
    // The numbers each option takes: from (or above) a bound to a most. A plant year, a wall hour
    // between steps and a rate far past any test's keep every step a number the simulator takes.
    struct Number_Option {
        const char* name;
        double* value;
        double bound;
        // Says whether the bound itself is accepted: --for from 0, --rate only above 0, --tick-ms
        // from 1.
        bool bound_taken;
        // The largest value: 31622400 seconds is 366 days, and 3600000 milliseconds is one hour.
        double most;
        const char* unit;
    } const numbers[] = {{"--for", &run_for, 0, true, 31622400, "seconds"},
                         {"--rate", &rate, 0, false, 100000, ""},
                         {"--tick-ms", &tick_ms, 1, true, 3600000, "milliseconds"}};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Help ends the run wherever it stands among the arguments, unless an earlier argument was
        // already refused.
        if (Help_Asked(arg)) return Show_Usage(QString::fromLatin1(kUsage));
        const Number_Option* number = nullptr;
        for (const Number_Option& option : numbers)
            if (arg == QLatin1String(option.name)) number = &option;
        // A numeric option with no value after it falls through to the last branch and is refused;
        // given twice, the later value wins.
        if (number && i + 1 < args.size()) {
            const auto value = Tool_Number(args[i + 1], number->bound, number->most, number->bound_taken);
            if (!value)
                return Bad_Value(kTool, arg,
                                 Number_Form(number->bound, number->most, number->bound_taken, QLatin1String(number->unit)),
                                 args[i + 1]);
            *number->value = *value;
            ++i;
        } else if (arg == QLatin1String("--command") && i + 1 < args.size()) {
            commands << args[++i];
        } else if (!arg.startsWith(QLatin1String("--")) && socket_dir.isEmpty()) {
            socket_dir = arg;
        } else {
            return Bad_Argument(kTool, arg);
        }
    }
    if (socket_dir.isEmpty())
        return Tool_Refusal(kTool, QStringLiteral("usage: vorandel-plant-clock SOCKET_DIR [options] (--help lists them)"));
    for (const QString& command : commands) {
        // help is answered here and never sent, so it works without a simulator.
        if (command.trimmed().compare(QLatin1String("help"), Qt::CaseInsensitive) == 0) {
            std::fputs(kCommands, stdout);
            continue;
        }
        const auto reply = Sim_Control(socket_dir, command);
        std::printf("%s -> %s\n", qPrintable(command), reply ? qPrintable(*reply) : "(no answer)");
        // Any command not answered "ok" ends the run with 1, before later commands are sent and
        // before the clock runs.
        if (!reply || !reply->startsWith(QLatin1String("ok"))) return 1;
    }
    // The handlers are installed only now, so a signal during the commands still ends the program
    // at once.
    std::signal(SIGTERM, On_Stop_Signal);
    std::signal(SIGINT, On_Stop_Signal);
    // Plant seconds per step: with the defaults, 60 * 100 / 1000 = 6.
    const double step = rate * tick_ms / 1000.0;
    double advanced = 0;
    // advanced grows a whole step at a time, so the plant can run past --for by up to one step:
    // --for 10 with 6-second steps takes two steps, 12 s.
    while (advanced < run_for && !stop_requested) {
        const auto reply = Sim_Control(socket_dir, QStringLiteral("step %1").arg(step));
        if (!reply || !reply->startsWith(QLatin1String("ok"))) {
            std::fprintf(stderr, "vorandel-plant-clock: step refused: %s\n", reply ? qPrintable(*reply) : "(no answer)");
            return 1;
        }
        advanced += step;
        // The sleep comes on top of the round trip, so the plant runs at most at --rate, and
        // slower when the simulator answers slowly.
        QThread::msleep(static_cast<unsigned long>(tick_ms));
    }
    if (run_for > 0) {
        const auto now = Sim_Now(socket_dir);
        // -1 is printed when the clock cannot be read.
        std::printf("plant clock at %.0f s\n", now.value_or(-1));
    }
    return 0;
}
