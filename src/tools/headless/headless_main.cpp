// vorandel-headless: the program itself (the same wiring, start-up, polling and shutdown) run without
// a display on the folder given, for a given time, with a scripted operator that answers every box at
// once. Test and demo tooling: the program has no such option. With --window the main window is shown
// on the display of the environment (the demo's virtual one) and pictured every minute.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/settings/settings.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_polling_window.h"
#include "gui/app/main_window.h"
#include "gui/app/runtime_folder.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"
#include "platform/link_socket.h"
#include "platform/serial_port_line.h"
#include "tools/common/tool_options.h"
#include "tools/headless/plant_summary.h"
#include "tools/headless/poll_profile.h"
#include "tools/headless/stop_between_telegrams.h"
#include "tools/headless/view_report.h"
#include "tools/headless/window_tour.h"
#include "tools/operator/headless_operator.h"

namespace {

constexpr char kTool[] = "vorandel-headless";
constexpr int kClose_Retry_Ms = 100;
constexpr int kClose_Give_Up_Ms = 30000;

const char kUsage[] =
    "usage: vorandel-headless FOLDER [options]\n"
    "  FOLDER                 the installation folder to run on (QUENVAR.INI, PREFERENCES.INI, archive)\n"
    "  --seconds N            how long the program runs before it is closed (default 60, at most 2000000)\n"
    "  --socket-dir DIR       where the simulator's link sockets are (default: the program's default)\n"
    "  --link-time-out-ms N   the link time-out (default 1000)\n"
    "  --answers FILE         the operator's rules: \"[machine] text prefix -> Yes No ...\" or \"-> Ok\"\n"
    "  --no-to N              the Nth question of the run is answered No (may be repeated)\n"
    "  --max-repeats N        a question repeated more than N times in one tick is answered No (default 3)\n"
    "  --answer-after N       a question about one machine, which does not hold the polls, stands open N s\n"
    "                         before it is answered (default 0: at the next tick)\n"
    "  --log FILE             also write the log to FILE\n"
    "  --profile              print how long each poll held the window\n"
    "  --screenshot FILE      save a picture of the main window before closing it (PNG)\n"
    "  --until-stopped        run until a SIGTERM, SIGINT or SIGHUP instead of --seconds\n"
    "  --window               show the main window on the display of the environment\n"
    "  --screenshots DIR      save a picture of the main window into DIR every minute\n"
    "  --screenshot-every N   seconds between those pictures (default 60)\n"
    "  --views                open both overview grids and a live window of each kind at the start,\n"
    "                         and write what each shows at the end\n"
    "  --tour-after N         after N seconds take the operator's round once (grids, live windows,\n"
    "                         cycle viewers, statistics, work-order search) and picture each window\n"
    "                         into the --screenshots folder (default FOLDER/screenshots)\n"
    "A SIGTERM, SIGINT or SIGHUP closes the program early, the normal way: no telegram leaves after\n"
    "it, so a download under way is given up and its cycle stays offered, while a store under way\n"
    "ends first; then the summary is written and the program closed. Inside a question (a retry\n"
    "loop) the question stays unanswered, the summary is written and the program ends.\n";

struct Options {
    bool Help = false;
    QString Folder;
    double Seconds = 60;
    QString Socket_Dir;
    int Link_Time_Out_Ms = 0;
    QString Answers;
    QList<int> No_To;
    int Max_Repeats = 3;
    double Answer_After = 0;
    QString Log_File;
    bool Profile = false;
    QString Screenshot;
    bool Until_Stopped = false;
    bool Window = false;
    QString Screenshots;
    double Screenshot_Every = 60;
    bool Views = false;
    double Tour_After = -1;
};

// Read before the application is made: it decides the platform.
bool Window_Asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0) return true;
    return false;
}

// The longest run and wait the tool takes: its timers count whole milliseconds in an int.
constexpr double kMost_Seconds = 2000000;
constexpr double kMost_Time_Out_Ms = 3600000;
constexpr qint64 kMost_Count = 1000000;

bool Parse(const QStringList& args, Options& options, QString& error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        QString bad_value;
        const auto number = [&](double minimum, double maximum, const char* unit) -> std::optional<double> {
            const auto text = value();
            const auto n = text ? Tool_Number(*text, minimum, maximum) : std::nullopt;
            if (!n && text) bad_value = Bad_Value_Line(arg, Number_Form(minimum, maximum, true, QLatin1String(unit)), *text);
            return n;
        };
        const auto whole = [&](qint64 minimum) -> std::optional<int> {
            const auto text = value();
            const auto n = text ? Tool_Whole_Number(*text, minimum, kMost_Count) : std::nullopt;
            if (!n && text) bad_value = Bad_Value_Line(arg, Whole_Number_Form(minimum, kMost_Count), *text);
            return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        };
        std::optional<double> n;
        std::optional<int> count;
        std::optional<QString> text;
        if (Help_Asked(arg)) {
            options.Help = true;
            return true;
        }
        if (arg == QLatin1String("--seconds") && (n = number(0, kMost_Seconds, "seconds"))) {
            options.Seconds = *n;
        } else if (arg == QLatin1String("--socket-dir") && (text = value())) {
            options.Socket_Dir = *text;
        } else if (arg == QLatin1String("--link-time-out-ms") && (n = number(1, kMost_Time_Out_Ms, "milliseconds"))) {
            options.Link_Time_Out_Ms = static_cast<int>(*n);
        } else if (arg == QLatin1String("--answers") && (text = value())) {
            options.Answers = *text;
        } else if (arg == QLatin1String("--no-to") && (count = whole(1))) {
            options.No_To << *count;
        } else if (arg == QLatin1String("--max-repeats") && (count = whole(0))) {
            options.Max_Repeats = *count;
        } else if (arg == QLatin1String("--answer-after") && (n = number(0, kMost_Seconds, "seconds"))) {
            options.Answer_After = *n;
        } else if (arg == QLatin1String("--log") && (text = value())) {
            options.Log_File = *text;
        } else if (arg == QLatin1String("--profile")) {
            options.Profile = true;
        } else if (arg == QLatin1String("--screenshot") && (text = value())) {
            options.Screenshot = *text;
        } else if (arg == QLatin1String("--until-stopped")) {
            options.Until_Stopped = true;
        } else if (arg == QLatin1String("--views")) {
            options.Views = true;
        } else if (arg == QLatin1String("--tour-after") && (n = number(0, kMost_Seconds, "seconds"))) {
            options.Tour_After = *n;
        } else if (arg == QLatin1String("--window")) {
            options.Window = true;
        } else if (arg == QLatin1String("--screenshots") && (text = value())) {
            options.Screenshots = *text;
        } else if (arg == QLatin1String("--screenshot-every") && (n = number(1, kMost_Seconds, "seconds"))) {
            options.Screenshot_Every = *n;
        } else if (!arg.startsWith(QLatin1String("--")) && options.Folder.isEmpty()) {
            options.Folder = arg;
        } else {
            error = bad_value.isEmpty() ? Bad_Argument_Line(arg) : bad_value;
            return false;
        }
    }
    if (options.Folder.isEmpty()) {
        error = QStringLiteral("usage: vorandel-headless FOLDER [options] (--help lists them)");
        return false;
    }
    return true;
}

// Standard output and the log file, one line at a time, so that a reader of either sees each line
// whole as soon as it is written.
class Run_Log {
public:
    bool Open(const QString& path, QString& error) {
        if (path.isEmpty()) return true;
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = QStringLiteral("cannot write %1: %2").arg(path, file_.errorString());
            return false;
        }
        return true;
    }
    void Line(const QString& text) {
        const QByteArray bytes = text.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
        if (file_.isOpen()) {
            file_.write(bytes);
            file_.flush();
        }
    }
    void Lines(const QStringList& lines) {
        for (const QString& line : lines) Line(line);
    }

private:
    QFile file_;
};

}  // namespace

int main(int argc, char** argv) {
    // No display unless asked for: the run is the same wherever it happens.
    if (!Window_Asked(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
    Use_Own_Runtime_Folder();
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    Options options;
    QString error;
    if (!Parse(args, options, error)) return Tool_Refusal(kTool, error);
    if (options.Help) return Show_Usage(QString::fromLatin1(kUsage));
    const QString folder = QFileInfo(options.Folder).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) return Tool_Refusal(kTool, QStringLiteral("%1 is not a folder").arg(folder));
    Run_Log log;
    Answer_Rules rules;
    if (!log.Open(options.Log_File, error) || (!options.Answers.isEmpty() && !rules.Load(options.Answers, error)))
        return Tool_Refusal(kTool, error);
    for (int number : options.No_To) rules.Answer_No_To(number);

    Wire_Program();
    Hooks().Show_Splash = nullptr;
    if (!options.Socket_Dir.isEmpty()) Set_Link_Socket_Dir(options.Socket_Dir);
    if (options.Link_Time_Out_Ms > 0) Set_Link_Time_Out_Ms(options.Link_Time_Out_Ms);

    Headless_Operator operator_(std::move(rules), [&log](const QString& line) { log.Line(line); });
    operator_.Max_Repeats = options.Max_Repeats;
    operator_.Answer_After = options.Answer_After;
    Set_Prompts(&operator_);

    // Every tick and every poll goes past the profile and tells the operator whose poll asks.
    Poll_Profile profile;
    Main_Polling_Window main_side;
    Listening_Polling_Window listening(main_side, profile);
    listening.On_Machine_Polled = [&operator_](Machine_Family family, int machine) {
        operator_.Set_Machine(Polled_Name(family, machine));
    };
    Set_Polling_Window(&listening);
    // The PCD lines go past the profile too, which holds a long download against its line time.
    // After a stop signal no telegram leaves: a download under way ends between two of them.
    const Stop_Check stop_asked = [] { return Stop_Signal_Received(); };
    Stopping_Panel_Transport panel_links(stop_asked);
    Scoped_Panel_Transport panel_scope(panel_links);
    Stopping_Modbus_Transport modbus_links(stop_asked);
    Scoped_Modbus_Transport modbus_scope(modbus_links);
    Serial_Port_Line serial_ports;
    Stopping_Saia_Line stopping_line(serial_ports, stop_asked);
    Listening_Saia_Line listening_line(stopping_line, profile);
    Sbus_Transport sbus(listening_line);
    Scoped_Saia_Transport sbus_scope(sbus);
    const auto poll = Hooks().Poll_Next_Machines;
    Hooks().Poll_Next_Machines = [&, poll] {
        operator_.New_Tick();
        profile.Begin_Tick();
        if (poll) poll();
        profile.End_Tick();
        operator_.Set_Machine(QString());
    };

    // The close runs from the event loop; a signal that comes before it runs is taken up there.
    bool loop_running = false;
    std::function<void()> close_run;
    const Stop_Signal_Watch stop_signals({SIGTERM, SIGINT, SIGHUP}, [&] {
        if (loop_running && close_run) close_run();
    });

    if (options.Until_Stopped)
        log.Line(QStringLiteral("vorandel-headless: running on %1 until stopped").arg(folder));
    else
        log.Line(QStringLiteral("vorandel-headless: running on %1 for %2 s")
                     .arg(folder, QString::number(options.Seconds, 'g', QLocale::FloatingPointShortest)));
    const QDateTime run_start = QDateTime::currentDateTime();
    Main main;
    Instance_Link link(folder);
    if (!Start_Up(main, QStringList(), folder, link)) {
        const int status = QApplication::exec();
        const QString ended =
            QStringLiteral("vorandel-headless: the start-up ended the program (status %1)").arg(status);
        log.Line(ended);
        // The notices that said why are in the log; a caller reading only stderr learns that it ended.
        std::fprintf(stderr, "%s\n", qPrintable(ended));
        return status == 0 ? 1 : status;
    }
    log.Line(QStringLiteral("vorandel-headless: started; polling every %1 ms").arg(main.Timer1.interval()));
    // Without a window manager nobody maximises the window: it takes the whole screen itself.
    if (options.Window && main.screen()) main.setGeometry(main.screen()->availableGeometry());
    Opened_Views views;
    if (options.Views) log.Lines(views.Open());

    QTimer screenshots;
    int screenshot_count = 0;
    const auto Take_Screenshot = [&] {
        const QString path = QDir(options.Screenshots)
                                 .filePath(QStringLiteral("main-window-%1.png")
                                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        const bool saved = main.grab().save(path, "PNG");
        ++screenshot_count;
        log.Line(QStringLiteral("screenshot %1 of the main window: %2 %3")
                     .arg(screenshot_count)
                     .arg(path, saved ? QStringLiteral("saved") : QStringLiteral("NOT SAVED")));
    };
    if (!options.Screenshots.isEmpty()) {
        QDir().mkpath(options.Screenshots);
        QObject::connect(&screenshots, &QTimer::timeout, &main, Take_Screenshot);
        screenshots.start(static_cast<int>(options.Screenshot_Every * 1000));
    }

    if (options.Tour_After >= 0) {
        const QString tour_folder =
            options.Screenshots.isEmpty() ? QDir(folder).filePath(QStringLiteral("screenshots")) : options.Screenshots;
        QTimer::singleShot(static_cast<int>(options.Tour_After * 1000), &main, [&main, &log, tour_folder] {
            log.Line(QStringLiteral("----- the operator's round of the windows"));
            log.Lines(Take_Window_Tour(main, tour_folder));
        });
    }

    bool closing = false;
    int close_waited_ms = 0;
    QTimer close_retry;
    close_retry.setInterval(kClose_Retry_Ms);
    const auto Try_Close = [&] {
        if (main.close()) {
            close_retry.stop();
            log.Line(QStringLiteral("vorandel-headless: closed the normal way after %1 s").arg(operator_.Elapsed(), 0, 'f', 1));
            QApplication::exit(0);
            return;
        }
        close_waited_ms += kClose_Retry_Ms;
        if (close_waited_ms > kClose_Give_Up_Ms) {
            log.Line(QStringLiteral("vorandel-headless: the main window refused to close"));
            QApplication::exit(1);
        }
    };
    QObject::connect(&close_retry, &QTimer::timeout, &main, Try_Close);
    const auto Summary = [&] {
        log.Line(QStringLiteral("----- summary after %1 s").arg(operator_.Elapsed(), 0, 'f', 1));
        log.Lines(Machine_Summary());
        log.Lines(Lamp_Summary(main));
        log.Lines(Archive_Summary(Commesse_Directory, run_start));
        log.Line(QStringLiteral("operator: %1 notices, %2 questions (%3 answered Yes), %4 progress windows")
                     .arg(operator_.Notices())
                     .arg(operator_.Questions())
                     .arg(operator_.Yes_Answers())
                     .arg(operator_.Progress_Windows()));
        for (const auto& [text, count] : operator_.Texts_Seen())
            log.Line(QStringLiteral("  %1 x %2").arg(count, 4).arg(text));
        if (options.Profile) log.Lines(profile.Report(Link_Time_Out_Ms()));
        if (options.Views) log.Lines(views.Report());
        if (!options.Screenshot.isEmpty()) {
            const bool saved = main.grab().save(options.Screenshot, "PNG");
            log.Line(QStringLiteral("screenshot %1: %2").arg(options.Screenshot, saved ? QStringLiteral("saved") : QStringLiteral("NOT SAVED")));
        }
    };
    const auto Close_Run = [&] {
        if (closing) return;
        closing = true;
        Summary();
        log.Line(QStringLiteral("----- closing"));
        operator_.Set_Closing();
        close_retry.start();
        Try_Close();
    };

    if (!options.Until_Stopped) QTimer::singleShot(static_cast<int>(options.Seconds * 1000), &main, Close_Run);
    close_run = Close_Run;
    QTimer::singleShot(0, &main, [&] {
        loop_running = true;
        if (Stop_Signal_Received()) Close_Run();
    });
    // Inside a question the poll under it would go on after any answer: the run ends there.
    operator_.Stop_Asked = [] { return Stop_Signal_Received(); };
    operator_.End_Run = [&] {
        if (!closing) Summary();
        log.Line(QStringLiteral("vorandel-headless: ended on a signal after %1 s, inside a question")
                     .arg(operator_.Elapsed(), 0, 'f', 1));
        End_At_Once(0);
    };

    const int status = QApplication::exec();
    Set_Polling_Window(nullptr);
    Set_Prompts(nullptr);
    return status;
}
