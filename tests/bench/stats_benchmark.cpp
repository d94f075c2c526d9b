// The statistics run against the read floor on a generated archive: the floor reads every cycle
// file once with plain read() calls and splits its lines (warm cache), several rounds, medians,
// measured in the same process run. The whole run is counted:
// listing, count, analyses, sorting and grid rows, for the sterilizer and the washer family; then
// the same run through the two statistics windows (offscreen), with their progress timer, events
// let in after every directory entry, the job grid and the statistics grids.
//
//   stats_benchmark [--files 10000] [--rounds 5] [--dir folder]   the figures and the ratios
//   stats_benchmark --smoke                                        a small archive, one round
//   stats_benchmark --pictures folder [--files 300]                 both windows after a run, as PNGs

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive_bench_support.h"
#include "core/settings/settings.h"
#include "core/stats/statistics_run.h"
#include "gui/printing/text_printer.h"
#include "gui/stats/statistics_form.h"

namespace {

// The bound of a run, through the engine or the windows, in read floors.
constexpr double kBound = 3.0;

struct Run_Figures {
    double Seconds = 0;
    int64_t Files = 0;
    int64_t Jobs = 0;
};

Run_Figures Statistics_Seconds(const QString& archive) {
    Statistics_Criteria criteria;
    criteria.Sub_Folders = true;
    Statistics_Sink sink;
    std::atomic_bool stop{false};
    Run_Figures figures;
    QElapsedTimer timer;
    timer.start();
    for (const Statistics_Family family : {Statistics_Family::Sterilizers, Statistics_Family::Washers}) {
        const Statistics_Results results = Run_Statistics(family, archive, criteria, sink, stop);
        figures.Files += results.Files_Analysed;
        figures.Jobs += results.Jobs.size();
    }
    figures.Seconds = timer.nsecsElapsed() / 1e9;
    return figures;
}

// The same run started from the windows' search command.
Run_Figures Window_Seconds(const QString& archive) {
    Commesse_Directory = archive;
    Run_Figures figures;
    QElapsedTimer timer;
    timer.start();
    for (const Statistics_Family family : {Statistics_Family::Sterilizers, Statistics_Family::Washers}) {
        Statistics_Form form(family);
        form.SubDir_Search_Check->setChecked(true);
        form.Search_Command_Click();
        figures.Jobs += form.Jobs().size();
        figures.Files += form.Results_Count_Text->text().toLongLong();
    }
    figures.Seconds = timer.nsecsElapsed() / 1e9;
    return figures;
}

// The report goes to a PDF file of the pictures' folder, as a printer named "PDF".
class Pdf_Report_Printer final : public Printer_Provider {
public:
    explicit Pdf_Report_Printer(QString path) : path_(std::move(path)) {}
    QStringList Installed() const override { return {QStringLiteral("PDF")}; }
    std::unique_ptr<QPrinter> Open(const QString&) const override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path_);
        printer->setResolution(96);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    }
    QString path_;
};

// Each window after a run over the archive: its criteria view, the statistics view and its second
// tab, and its printed report.
int Save_Pictures(const QString& archive, const QString& folder) {
    Commesse_Directory = archive;
    QDir().mkpath(folder);
    Pdf_Report_Printer printer{QString()};
    Set_Printer_Provider(&printer);
    Text_Printer = QStringLiteral("PDF");
    for (const Statistics_Family family : {Statistics_Family::Sterilizers, Statistics_Family::Washers}) {
        Statistics_Form form(family);
        form.show();
        form.SubDir_Search_Check->setChecked(true);
        form.Search_Command_Click();
        const QString name = folder + u'/' + form.objectName();
        const auto save = [&](const char* view) {
            QApplication::processEvents();
            return form.grab().save(name + QLatin1String(view) + QStringLiteral(".png"));
        };
        if (!save("_criteria")) return 1;
        form.Statistiche_Command_Click();
        if (!save("_statistics")) return 1;
        form.TabStrip1->setCurrentIndex(1);
        if (!save("_statistics_tab2")) return 1;
        printer.path_ = name + QStringLiteral("_report.pdf");
        form.Print_Command_Click();
    }
    Reset_Printer_Provider();
    std::printf("pictures in %s\n", qPrintable(folder));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool pictures = false;
    for (int i = 1; i < argc; ++i) pictures = pictures || QByteArray(argv[i]) == "--pictures";
    if (!pictures && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const auto Value = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    const int64_t files = smoke ? 12 : Value("--files", QString::fromLatin1(pictures ? "300" : "10000")).toLongLong();
    const int rounds = smoke ? 1 : std::max(1, Value("--rounds", QStringLiteral("5")).toInt());
    QTemporaryDir temporary;
    const QString dir = smoke ? temporary.path() : Value("--dir", QDir::tempPath() + QStringLiteral("/vorandel-stats-bench"));

    if (!bench::Prepare_Archive(dir, files, smoke ? 2 : 12)) return 1;
    App_Dir = dir + u'/';
    if (Load_Settings() != 0) return 1;
    const QString archive = dir + QStringLiteral("/archive");
    if (pictures) return Save_Pictures(archive, Value("--pictures", QStringLiteral("pictures")));
    const std::vector<QByteArray> all = bench::Archive_Files(archive);
    qint64 bytes = 0;
    for (const QByteArray& file : all) bytes += QFileInfo(QFile::decodeName(file)).size();
    const auto count = static_cast<int64_t>(all.size());

    int64_t lines = 0;
    bench::Read_Floor_Seconds(all, lines);  // warms the cache
    Statistics_Seconds(archive);
    Window_Seconds(archive);
    std::vector<double> floor, run, window;
    Run_Figures last, last_window;
    for (int r = 0; r < rounds; ++r) {
        floor.push_back(bench::Read_Floor_Seconds(all, lines));
        last = Statistics_Seconds(archive);
        run.push_back(last.Seconds);
        last_window = Window_Seconds(archive);
        window.push_back(last_window.Seconds);
    }
    if (last_window.Jobs != count || last_window.Files != count) {
        std::fprintf(stderr, "the windows listed %lld work orders of %lld\n", static_cast<long long>(last_window.Jobs),
                     static_cast<long long>(count));
        return 1;
    }
    if (last.Files != count || last.Jobs != count) {
        std::fprintf(stderr, "the run read %lld files and found %lld work orders of %lld\n",
                     static_cast<long long>(last.Files), static_cast<long long>(last.Jobs), static_cast<long long>(count));
        return 1;
    }
    const double floor_median = bench::Median(floor), run_median = bench::Median(run),
                 window_median = bench::Median(window);
    std::printf("%lld files, %.1f MB, %lld lines; %d rounds, warm\n", static_cast<long long>(count), bytes / 1e6,
                static_cast<long long>(lines), rounds);
    std::printf("read floor (read() and line split): median %.3f s\n", floor_median);
    std::printf("statistics run (sterilizers + washers): median %.3f s, %.2f x the read floor\n", run_median,
                run_median / floor_median);
    std::printf("through the windows (sterilizers + washers): median %.3f s, %.2f x the read floor\n", window_median,
                window_median / floor_median);
    if (smoke) return 0;
    return run_median <= kBound * floor_median && window_median <= kBound * floor_median ? 0 : 3;
}
