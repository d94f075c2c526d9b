// vorandel-views-bench: the live views on a simulated plant of ten sterilizers and ten washers, run
// in-process on a stepped clock. It opens both overview grids and every live window, polls the
// plant, then times the repaint of one live window of each kind while all twenty are open, and can
// save pictures of the grids and of one live window of each polled kind.
//
//   vorandel-views-bench [--seconds N] [--iterations N] [--shots DIR]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/common/prompts.h"
#include "core/settings/machine_tables.h"
#include "gui/app/instance_link.h"
#include "gui/app/runtime_folder.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/start_up.h"
#include "gui/app/view_notices.h"
#include "gui/app/wiring.h"
#include "gui/common/window_helpers.h"
#include "gui/views/lavatrice.h"
#include "gui/views/sterilizzatore.h"
#include "gui/views/view_makers.h"
#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"
#include "sim/in_process_links.h"
#include "sim/plant.h"
#include "tools/common/tool_options.h"

namespace {

// Used as the tool name in error messages from option parsing.
constexpr char kTool[] = "vorandel-views-bench";

// Every call is ignored, so nothing of a progress window is drawn during the run.
class Silent_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

// Notices go to the standard error stream; questions are answered No; progress is not shown.
class Bench_Prompts final : public Prompts {
public:
    void Show_Message(const QString& text, int) override { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); }
    bool Ask_Yes_No(const QString& text, int, bool) override {
        std::fprintf(stderr, "question (No): %s\n", qPrintable(text));
        return false;
    }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<Silent_Progress>();
    }
};

QStringList Settings(const QString& folder) {
    QStringList lines{"[Language]", "INGLESE", "[Commesse Directory]", folder + "/archive",
                      "[Machines Configuration]", "COM1,9600"};
    // Four PCD sterilizers, three panel sterilizers, three network-attached ones; ten washers.
    for (int i = 1; i <= 4; ++i) lines << QStringLiteral("Autoclave %1,%1,%1,0,PCD-%1").arg(i);
    for (int i = 5; i <= 7; ++i) lines << QStringLiteral("Autoclave %1,%1,127.0.0.%2,0,HK-%1,STANDARD").arg(i).arg(30 + i);
    for (int i = 8; i <= 10; ++i) lines << QStringLiteral("Autoclave %1,%1,127.0.0.%2,0,%1,QD").arg(i).arg(i);
    lines << "[Washing Machines Configuration]";
    for (int i = 1; i <= 10; ++i) lines << QStringLiteral("Washer %1,%1,127.0.0.%2,0,WD-%1,STANDARD,0.1").arg(i).arg(40 + i);
    lines << "[Machines Polling Time]" << "1";
    for (int m = 1; m <= 7; ++m) {
        // The first pass writes the section line; each later pass writes an empty line before its
        // machine's three cycle lines. Only machines 1 to 7 get cycles.
        lines << (m == 1 ? "[Machine Cycles]" : "");
        lines << QStringLiteral("%1,0,Bowie Dick,134").arg(m) << QStringLiteral("%1,1,Instruments 134,134").arg(m)
              << QStringLiteral("%1,2,Rubber 121,121").arg(m);
    }
    return lines;
}

// Writes each line as Latin-1 text ending in CR LF. It returns false only when the file cannot be
// opened, and an empty list gives an empty file.
bool Write_Lines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& line : lines) file.write(line.toLatin1() + "\r\n");
    return true;
}

// Times of one probe, in microseconds.
struct Timing {
    double mean_us = 0;
    double max_us = 0;
};

// Repaints the window `iterations` times, the record alternating between two states of the plant.
template <typename Record>
Timing Time_Refresh(QWidget* window, Record& record, const Record& a, const Record& b, int iterations, bool events) {
    // The window must be a Live_Machine_View: Refresh_Data is called through this cast.
    auto* view = dynamic_cast<Live_Machine_View*>(window);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < iterations; ++i) {
        // Call 0 loads b, call 1 loads a, and so on, so every refresh finds the record changed
        // since the previous one.
        record = i % 2 ? a : b;
        timer.start();
        view->Refresh_Data();
        if (events) {
            // Only the painted runs force a synchronous repaint. Without it the time covers
            // Refresh_Data alone.
            window->repaint();
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    // Leaves the record in state a, so later probes and the poll notices start from the same plant
    // state.
    record = a;
    Timing t;
    for (double us : times) t.mean_us += us;
    // The divisor is at least 1, so an empty run yields a mean of 0 instead of dividing by zero.
    // For example, 2000 calls totalling 500000 µs give a mean of 250 µs.
    t.mean_us /= std::max<size_t>(times.size(), 1);
    t.max_us = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a platform choice or a display, the Qt offscreen platform lets the bench run
    // headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Use_Own_Runtime_Folder();
    QApplication app(argc, argv);
    // Defaults: 420 stepped seconds of polling and 2000 timed calls per probe.
    int seconds = 420;
    int iterations = 2000;
    QString shots;
    const QStringList args = app.arguments();
    const QString usage = QStringLiteral("usage: vorandel-views-bench [--seconds N] [--iterations N] [--shots DIR]\n");
    // A plant day of polls, and calls enough for any timing.
    const struct {
        const char* name;
        int* value;
        qint64 least;
        qint64 most;
    } numbers[] = {{"--seconds", &seconds, 0, 86400}, {"--iterations", &iterations, 1, 10000000}};
    for (int i = 1; i < args.size(); ++i) {
        if (Help_Asked(args[i])) return Show_Usage(usage);
        const auto number = std::find_if(std::begin(numbers), std::end(numbers),
                                         [&](const auto& option) { return args[i] == QLatin1String(option.name); });
        // A number option given as the last argument has no value, so it falls through to
        // Bad_Argument.
        if (number != std::end(numbers) && i + 1 < args.size()) {
            const auto value = Tool_Whole_Number(args[i + 1], number->least, number->most);
            // An out-of-range or non-numeric value, such as "--iterations 0", ends the tool with
            // the accepted form.
            if (!value) return Bad_Value(kTool, args[i], Whole_Number_Form(number->least, number->most), args[i + 1]);
            *number->value = static_cast<int>(*value);
            ++i;
        } else if (args[i] == "--shots" && i + 1 < args.size()) {
            shots = args[++i];
        } else {
            return Bad_Argument(kTool, args[i]);
        }
    }

    // The installation lives in a temporary folder, which QTemporaryDir removes when main returns.
    QTemporaryDir dir;
    const QString folder = dir.path();
    QDir().mkpath(folder + "/archive");
    const QDir pictures(QStringLiteral(VORANDEL_SOURCE_DIR "/demo"));
    // Copies the demo pictures so the views find their images in the installation folder.
    for (const QString& name : pictures.entryList({"*.ico", "*.gif", "*.GIF"}, QDir::Files))
        QFile::copy(pictures.filePath(name), folder + '/' + name);
    Write_Lines(folder + "/QUENVAR.INI", Settings(folder));
    // An empty preferences file.
    Write_Lines(folder + "/PREFERENCES.INI", {});

    Bench_Prompts prompts;
    // Set before Start_Up, so every notice or question during start-up goes to the bench prompts.
    Set_Prompts(&prompts);
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    Sim_Saia_Transport saia(plant);
    Sim_Panel_Transport panel(plant);
    Sim_Modbus_Transport modbus(plant);
    // Declared after the transports they take, so they are destroyed before those transports.
    Scoped_Saia_Transport saia_scope(saia);
    Scoped_Panel_Transport panel_scope(panel);
    Scoped_Modbus_Transport modbus_scope(modbus);

    Wire_Links();
    Wire_Views();
    Main main;
    Instance_Link link(folder + '/');
    // Start_Up reads the QUENVAR.INI written above from this folder.
    if (!Start_Up(main, {}, folder + '/', link)) {
        std::fprintf(stderr, "the program did not start on the simulated plant\n");
        return 1;
    }
    // The program's own timer is stopped; polling then happens only in the stepped loop below.
    main.Timer1.stop();
    Machine_Timing timing;
    timing.First_Start = 5;
    timing.Cycle_Seconds = 900;
    timing.Idle_Seconds = 30;
    QStringList notes;
    // The plant is built from the same settings the program loaded, so every configured machine
    // has a simulated counterpart.
    plant.Build_From_Settings(timing, 37, notes);
    main.show();

    Show_Overview_Grid(Machine_Family::Sterilizers);
    Show_Overview_Grid(Machine_Family::Washers);
    std::vector<QWidget*> sterilizer_windows, washer_windows;
    // Window i of each list belongs to machine i + 1, which the probes and pictures below rely on.
    for (int i = 1; i <= Sterilizer_Count; ++i) sterilizer_windows.push_back(Open_Live_Window(u'S', i, false));
    for (int i = 1; i <= Washer_Count; ++i) washer_windows.push_back(Open_Live_Window(u'L', i, false));

    // Each step advances the clock by one second, updates the plant and asks the installed poll
    // hook for the next machines. It then processes events so that views receive their notices.
    auto run = [&](int span) {
        for (int s = 0; s < span; ++s) {
            clock.Advance(1);
            plant.Update();
            if (Hooks().Poll_Next_Machines) Hooks().Poll_Next_Machines();
            QApplication::processEvents();
        }
    };
    run(seconds);
    // State a is taken after the main run and state b seven steps later. Time_Refresh switches
    // between the two.
    const auto sterilizers_a = Sterilizers;
    const auto washers_a = Washers;
    run(7);
    const auto sterilizers_b = Sterilizers;
    const auto washers_b = Washers;

    const struct {
        const char* kind;
        bool sterilizer;
        int machine;
    } probes[] = {{"PCD sterilizer", true, 1}, {"panel sterilizer", true, 5}, {"network-attached sterilizer", true, 8},
                  {"washer", false, 1}};
    std::printf("repaint of one live window with %d sterilizer and %d washer windows and both grids open, %d calls:\n",
                static_cast<int>(sterilizer_windows.size()), static_cast<int>(washer_windows.size()), iterations);
    bool within = true;
    for (const auto& probe : probes) {
        QWidget* window = probe.sterilizer ? sterilizer_windows[static_cast<size_t>(probe.machine - 1)]
                                           : washer_windows[static_cast<size_t>(probe.machine - 1)];
        Timing refresh, painted;
        if (probe.sterilizer) {
            refresh = Time_Refresh(window, Sterilizers[probe.machine], sterilizers_a[probe.machine],
                                   sterilizers_b[probe.machine], iterations, false);
            // Painted runs use a tenth of the calls, at least one: 2000 gives 200 and 5 gives 1.
            painted = Time_Refresh(window, Sterilizers[probe.machine], sterilizers_a[probe.machine],
                                   sterilizers_b[probe.machine], std::max(1, iterations / 10), true);
        } else {
            refresh = Time_Refresh(window, Washers[probe.machine], washers_a[probe.machine], washers_b[probe.machine],
                                   iterations, false);
            painted = Time_Refresh(window, Washers[probe.machine], washers_a[probe.machine], washers_b[probe.machine],
                                   std::max(1, iterations / 10), true);
        }
        // Only the mean of Refresh_Data without painting counts toward the verdict, and its limit
        // is 1000 µs.
        within = within && refresh.mean_us <= 1000;
        std::printf("  %-28s Refresh_Data %7.1f us mean, %7.1f us max; with the window's own painting %7.1f us mean\n",
                    probe.kind, refresh.mean_us, refresh.max_us, painted.mean_us);
    }
    // A whole poll notice: the machine's window and its family's grid.
    QElapsedTimer timer;
    timer.start();
    // Same count as the painted runs.
    const int notices = std::max(1, iterations / 10);
    for (int i = 0; i < notices; ++i) Deliver_View_Notices(Machine_Family::Washers, 3, Washers[3].Name);
    // The mean is the total time divided by the number of notices.
    std::printf("  poll notice (live window and grid row)  %7.1f us mean\n",
                static_cast<double>(timer.nsecsElapsed()) / 1000.0 / notices);

    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // One window of each polled kind in front, the grids alone, and the whole main window.
        for (QWidget* window : sterilizer_windows) Form_Frame(window)->hide();
        // Every live window is hidden first, so the grid and main-window pictures show the grids
        // alone.
        for (QWidget* window : washer_windows) Form_Frame(window)->hide();
        Form_Frame(Find_Form("Sterilizzatori_Form"))->grab().save(shots + "/grid-sterilizers.png");
        Form_Frame(Find_Form("Lavatrici_Form"))->grab().save(shots + "/grid-washers.png");
        main.grab().save(shots + "/main-grids.png");
        const struct {
            const char* file;
            QWidget* window;
        } live[] = {{"live-pcd.png", sterilizer_windows[0]},   {"live-panel.png", sterilizer_windows[4]},
                    {"live-network.png", sterilizer_windows[7]}, {"live-washer-1.png", washer_windows[0]},
                    {"live-washer-2.png", washer_windows[1]}};
        for (const auto& shot : live) {
            // The second washer is switched to page 2, so the two washer pictures show different
            // pages.
            if (shot.window == washer_windows[1]) static_cast<Lavatrice*>(shot.window)->Show_Page(2);
            Form_Frame(shot.window)->show();
            // Lets the newly shown frame be laid out and painted before it is grabbed.
            QApplication::processEvents();
            Form_Frame(shot.window)->grab().save(shots + '/' + shot.file);
        }
        std::printf("pictures in %s\n", qPrintable(shots));
    }
    for (QWidget* window : sterilizer_windows) Unload_Form(window);
    for (QWidget* window : washer_windows) Unload_Form(window);
    main.Timer1.stop();
    // Cleared before `prompts` leaves scope, so the prompt pointer never outlives the object.
    Set_Prompts(nullptr);
    // The exit status stays 0 whatever the verdict, so only this line reports it.
    std::printf(within ? "every mean repaint within 1 ms\n" : "a mean repaint above 1 ms\n");
    return 0;
}
