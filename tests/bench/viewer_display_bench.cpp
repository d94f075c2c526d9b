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

// The longest gap between the ticks of a 5 ms timer while `work` runs from the event loop and
// the window paints what it did.
qint64 Longest_Hold(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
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
            graph->grab().save(folder + QStringLiteral("/data_tab_%1.png").arg(QLatin1String(name)));
            Close_Viewers();
            Open_File_Viewer(kFile_Viewer, path, Other_Cycle_Viewer::Keep_Open);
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
    std::printf("%-24s %-12s %8s %10s %10s %10s %10s\n", "file", "through", "MB", "peak MB", "x size", "open ms",
                "tab ms");
    bool ok = true;
    for (const damaged_files::Damage& damage : damaged_files::Damaged_Files(mb * 1024 * 1024)) {
        if (!write(damage.Bytes)) return 1;
        const double size = double(damage.Bytes.size());
        const auto tab = peak_memory::Peak_Growth([&] { return Show_Data_Tab(path); });
        const auto file = peak_memory::Peak_Growth([&] { return Show_File_Viewer(path); });
        ok = ok && tab && tab->second && file && file->second;
        if (!ok) break;
        Graph* graph = nullptr;
        const qint64 open_hold = Longest_Hold([&] { graph = Open_Graph(path); });
        const qint64 tab_hold = graph ? Longest_Hold([&] { graph->TabStrip1_Click(2); }) : -1;
        Close_Viewers();
        const qint64 file_hold = Longest_Hold([&] { Show_File_Viewer(path); });
        Close_Viewers();
        std::printf("%-24s %-12s %8.1f %10.1f %10.2f %10lld %10lld\n", damage.Name, "data tab", size / 1048576.0,
                    tab->first / 1048576.0, double(tab->first) / size, (long long)open_hold, (long long)tab_hold);
        std::printf("%-24s %-12s %8.1f %10.1f %10.2f %10lld %10s\n", damage.Name, "file viewer", size / 1048576.0,
                    file->first / 1048576.0, double(file->first) / size, (long long)file_hold, "");
    }
    if (!ok) std::fprintf(stderr, "a damaged file was not shown\n");
    return ok ? 0 : 1;
}
