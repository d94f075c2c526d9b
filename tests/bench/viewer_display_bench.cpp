// What showing a damaged cycle file costs the windows: through the sterilizer viewer's data tab and
// through the work-order file viewer, the peak memory of the whole showing (measured in a forked
// child) as a multiple of the file, and the longest time the window's event loop was held.
//
//   bench_viewer_display [--mb M] [--shots FOLDER]   (default 32: the readers' limit)
// With --shots, pictures of the data tab and the file viewer on a healthy file and a damaged one
// are written into FOLDER as they would be drawn on the screen.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <time.h>

#include "bench_support.h"
#include "core/archive/archive_writer.h"
#include "core/viewers/cycle_files.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/viewers/show_file.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "support/damaged_files.h"
#include "support/peak_memory.h"

namespace {

qint64 Cpu_Ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The longest gap between the ticks of a 5 ms timer while `work` runs from the event loop and the
// window paints what it did, and the processor time the process spent in that gap (the gap alone
// grows on a loaded machine).
struct Hold {
    long long Wall = -1, Cpu = -1;
};
Hold Longest_Hold(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 last_cpu = Cpu_Ms();
    Hold longest{0, 0};
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 cpu = Cpu_Ms();
        if (clock.elapsed() - last > longest.Wall) longest = {clock.elapsed() - last, cpu - last_cpu};
        last = clock.elapsed();
        last_cpu = cpu;
    });
    bool done = false;
    QTimer::singleShot(20, [&] {
        work();
        done = true;
    });
    last = clock.elapsed();
    ticker.start();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 until = clock.elapsed() + 200;
    while (clock.elapsed() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return longest;
}

Graph* Open_Graph(const QString& path) {
    Open_File_Viewer(kSterilizer_Viewer, path, Other_Cycle_Viewer::Keep_Open);
    return qobject_cast<Graph*>(Find_Form(kSterilizer_Viewer));
}

bool Show_Data_Tab(const QString& path) {
    Graph* graph = Open_Graph(path);
    if (!graph || graph->Result_Code != 0) return false;
    graph->TabStrip1_Click(2);
    return !graph->grab().isNull();
}

bool Show_File_Viewer(const QString& path) {
    Open_File_Viewer(kFile_Viewer, path, Other_Cycle_Viewer::Keep_Open);
    QWidget* viewer = Find_Form(kFile_Viewer);
    return viewer && !viewer->grab().isNull();
}

void Close_Viewers() {
    for (QWidget* form : Loaded_Forms()) Unload_Form(form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 mb = kCycle_File_Limit_MB;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--mb"));
    if (at > 0 && at + 1 < arguments.size()) mb = std::clamp<qint64>(arguments[at + 1].toInt(), 1, kCycle_File_Limit_MB);
    Register_File_Viewer(kSterilizer_Viewer, []() -> File_Viewer_Window* { return new Graph(); });
    Register_File_Viewer(kFile_Viewer, []() -> File_Viewer_Window* { return new Show_File(); });
    const qsizetype shots_at = arguments.indexOf(QStringLiteral("--shots"));
    if (shots_at > 0 && shots_at + 1 < arguments.size()) {
        const QString folder = arguments[shots_at + 1];
        QTemporaryDir files;
        const QString healthy = files.filePath(QStringLiteral("ZZ123400057.QD"));
        const QString damaged = files.filePath(QStringLiteral("AB12.VRK"));
        QFile one(healthy), two(damaged);
        if (!one.open(QIODevice::WriteOnly) || one.write(Encode_Blocks({Archive_Block{bench::QD_Cycle(600)}})) < 0 ||
            !two.open(QIODevice::WriteOnly) || two.write(damaged_files::Damaged_Files(mb * 1024 * 1024)[0].Bytes) < 0)
            return 1;
        one.close();
        two.close();
        for (const auto& [name, path] : {std::pair{"healthy", healthy}, std::pair{"damaged", damaged}}) {
            Graph* graph = Open_Graph(path);
            if (!graph) return 1;
            graph->TabStrip1_Click(2);
            // The scroll bars come and go through the event loop.
            QCoreApplication::processEvents();
            graph->grab().save(folder + QStringLiteral("/data_tab_%1.png").arg(QLatin1String(name)));
            Close_Viewers();
            Open_File_Viewer(kFile_Viewer, path, Other_Cycle_Viewer::Keep_Open);
            QCoreApplication::processEvents();
            if (QWidget* viewer = Find_Form(kFile_Viewer))
                viewer->grab().save(folder + QStringLiteral("/file_viewer_%1.png").arg(QLatin1String(name)));
            Close_Viewers();
        }
        return 0;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AB12.VRK"));
    // What a showing costs before the file adds to it: a healthy small file.
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!write(damaged_files::Cycle() + damaged_files::kEvents_Line)) return 1;
    const auto base_tab = peak_memory::Peak_Growth([&] { return Show_Data_Tab(path); });
    const auto base_file = peak_memory::Peak_Growth([&] { return Show_File_Viewer(path); });
    if (!base_tab || !base_file) return 1;
    std::printf("fixed cost of a showing: data tab %.1f MB, file viewer %.1f MB\n\n", base_tab->first / 1048576.0,
                base_file->first / 1048576.0);
    // Every child is forked before the window paints here: painting starts threads, and a child
    // forked after that can wait for ever on a lock one of them held.
    struct Row {
        const char* name;
        double size;
        std::optional<std::pair<long long, bool>> tab, file;
    };
    std::vector<Row> rows;
    const std::vector<damaged_files::Damage> damages = damaged_files::Damaged_Files(mb * 1024 * 1024);
    for (const damaged_files::Damage& damage : damages) {
        if (!write(damage.Bytes)) return 1;
        rows.push_back({damage.Name, double(damage.Bytes.size()),
                        peak_memory::Peak_Growth([&] { return Show_Data_Tab(path); }),
                        peak_memory::Peak_Growth([&] { return Show_File_Viewer(path); })});
    }
    std::printf("%-24s %-12s %6s %9s %8s %9s %9s  (longest hold, ms of the process's time in it)\n", "file",
                "through", "MB", "peak MB", "x size", "open ms", "tab ms");
    bool ok = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        ok = ok && row.tab && row.tab->second && row.file && row.file->second;
        if (!ok) break;
        if (!write(damages[i].Bytes)) return 1;
        Graph* graph = nullptr;
        const Hold open = Longest_Hold([&] { graph = Open_Graph(path); });
        const Hold tab = graph ? Longest_Hold([&] { graph->TabStrip1_Click(2); }) : Hold{};
        Close_Viewers();
        const Hold file = Longest_Hold([&] { Show_File_Viewer(path); });
        Close_Viewers();
        std::printf("%-24s %-12s %6.1f %9.1f %8.2f %4lld (%4lld) %4lld (%4lld)\n", row.name, "data tab",
                    row.size / 1048576.0, row.tab->first / 1048576.0, double(row.tab->first) / row.size,
                    open.Wall, open.Cpu, tab.Wall, tab.Cpu);
        std::printf("%-24s %-12s %6.1f %9.1f %8.2f %4lld (%4lld)\n", row.name, "file viewer", row.size / 1048576.0,
                    row.file->first / 1048576.0, double(row.file->first) / row.size, file.Wall, file.Cpu);
    }
    if (!ok) std::fprintf(stderr, "a damaged file was not shown\n");
    return ok ? 0 : 1;
}
