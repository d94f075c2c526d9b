// The statistics run against `cat` on a generated archive: both read every cycle file once (warm
// cache), several rounds, medians, measured in the same process run. The whole run is counted:
// listing, count, analyses, sorting and grid rows, for the sterilizer and the washer family; then
// the same run through the two statistics windows (offscreen), with their progress timer, events
// let in after every directory entry, the job grid and the statistics grids.
//
//   stats_benchmark [--files 10000] [--rounds 5] [--dir folder]   the figures and the ratio
//   stats_benchmark --smoke                                        a small archive, one round
//   stats_benchmark --pictures folder [--files 300]                 both windows after a run, as PNGs

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/archive_gen/archive_generator.h"
#include "core/settings/settings.h"
#include "core/stats/statistics_run.h"
#include "gui/printing/text_printer.h"
#include "gui/stats/statistics_form.h"

extern char** environ;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QStringList Archive_Files(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// Seconds `cat` takes to read the files to /dev/null; negative when it cannot run.
double Cat_Seconds(const QStringList& files) {
    std::vector<QByteArray> paths;
    paths.reserve(static_cast<size_t>(files.size()));
    for (const QString& file : files) paths.push_back(QFile::encodeName(file));
    std::vector<char*> argv{const_cast<char*>("cat")};
    for (QByteArray& path : paths) argv.push_back(path.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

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

    // A generated archive is kept between runs of the benchmark: its stamp names what made it.
    const QString stamp_path = dir + QStringLiteral("/generated.txt");
    const QByteArray stamp = QByteArray::number(static_cast<qlonglong>(files)) + " files, seed 20261214\n";
    QFile stamp_file(stamp_path);
    if (!(stamp_file.open(QIODevice::ReadOnly) && stamp_file.readAll() == stamp)) {
        stamp_file.close();
        QDir(dir + QStringLiteral("/archive")).removeRecursively();
        std::printf("generating %lld cycle files in %s ...\n", static_cast<long long>(files), qPrintable(dir));
        std::fflush(stdout);
        Archive_Generator_Options options;
        options.App_Dir = dir;
        options.Files = files;
        options.Sub_Folders = smoke ? 2 : 12;
        Generated_Archive generated;
        QString error;
        if (!Generate_Archive(options, generated, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile out(stamp_path);
        if (out.open(QIODevice::WriteOnly)) out.write(stamp);
    }
    App_Dir = dir + u'/';
    if (Load_Settings() != 0) return 1;
    const QString archive = dir + QStringLiteral("/archive");
    if (pictures) return Save_Pictures(archive, Value("--pictures", QStringLiteral("pictures")));
    const QStringList all = Archive_Files(archive);
    qint64 bytes = 0;
    for (const QString& file : all) bytes += QFileInfo(file).size();

    Cat_Seconds(all);  // warms the cache
    Statistics_Seconds(archive);
    Window_Seconds(archive);
    std::vector<double> cat, run, window;
    Run_Figures last, last_window;
    for (int r = 0; r < rounds; ++r) {
        cat.push_back(Cat_Seconds(all));
        last = Statistics_Seconds(archive);
        run.push_back(last.Seconds);
        last_window = Window_Seconds(archive);
        window.push_back(last_window.Seconds);
    }
    if (last_window.Jobs != all.size() || last_window.Files != all.size()) {
        std::fprintf(stderr, "the windows listed %lld work orders of %lld\n", static_cast<long long>(last_window.Jobs),
                     static_cast<long long>(all.size()));
        return 1;
    }
    if (last.Files != all.size() || last.Jobs != all.size()) {
        std::fprintf(stderr, "the run read %lld files and found %lld work orders of %lld\n",
                     static_cast<long long>(last.Files), static_cast<long long>(last.Jobs),
                     static_cast<long long>(all.size()));
        return 1;
    }
    const double cat_median = Median(cat), run_median = Median(run), window_median = Median(window);
    std::printf("%lld files, %.1f MB; %d rounds\n", static_cast<long long>(all.size()), bytes / 1e6, rounds);
    std::printf("cat: median %.3f s\nstatistics run (sterilizers + washers): median %.3f s\nratio %.2f\n", cat_median,
                run_median, cat_median > 0 ? run_median / cat_median : 0.0);
    std::printf("through the windows (sterilizers + washers): median %.3f s\nratio %.2f\n", window_median,
                cat_median > 0 ? window_median / cat_median : 0.0);
    if (smoke) return cat_median < 0 ? 1 : 0;
    return run_median <= 1.5 * cat_median && window_median <= 1.5 * cat_median ? 0 : 3;
}
