// How long the sterilizer cycle viewer takes to open a long cycle file up to its drawn graph,
// against the reader's own time for the same file (the opening should take at most twice that).
//
//   bench_graph_opening [--minutes N]   (default 600: a 10-hour cycle, as the readers' benchmark)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench_support.h"
#include "core/archive/archive_writer.h"
#include "core/viewers/sterilizer_cycle.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/plot_canvas.h"
#include "gui/viewers/sterilizer_viewer.h"

using bench::Best_Of;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int minutes = 600;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--minutes"));
    if (at > 0 && at + 1 < arguments.size()) minutes = std::max(1, arguments[at + 1].toInt());
    const int runs = minutes >= 60 ? 5 : 1;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZZ123400057.QD"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(Encode_Blocks({Archive_Block{bench::QD_Cycle(minutes * 60)}})) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    bool read = true;
    const double reader = Best_Of(runs, [&] {
        Cycle_Request request;
        request.Source = 1;
        request.Filename = path;
        Sterilizer_Cycle_State cycle;
        read = Read_Sterilizer_Cycle(request, cycle) == Read_Outcome::Read && read;
    });

    Register_File_Viewer(kSterilizer_Viewer, []() -> File_Viewer_Window* { return new Graph(); });
    bool shown = true;
    int samples = 0;
    const double opening = Best_Of(runs, [&] {
        Open_File_Viewer(kSterilizer_Viewer, path, Other_Cycle_Viewer::Keep_Open);
        auto* graph = qobject_cast<Graph*>(Find_Form(kSterilizer_Viewer));
        shown = graph && graph->Result_Code == 0 && shown;
        if (!graph) return;
        // Drawn: whatever the opening left queued runs, and the window paints.
        QCoreApplication::processEvents();
        graph->grab();
        samples = graph->Cycle().Stored_Samples();
        Unload_Form(graph);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    std::printf("sterilizer (.QD) %d samples  reader %8.2f ms  Graph opened and drawn %8.2f ms  ratio %.2f\n", samples,
                reader, opening, opening / std::max(reader, 1e-6));
    if (!read || !shown) std::fprintf(stderr, "the cycle was not read or not shown\n");
    return read && shown ? 0 : 1;
}
