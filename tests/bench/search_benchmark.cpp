// The set search against `grep -rl` over the same ".VRK" files of a generated archive, for a set
// code that no file holds (so both read every file to its end), and against the read floor; warm
// cache, several rounds, medians, measured in the same process run. The search runs as its window
// drives it, without the window: events are let in once per folder and file.
//
//   search_benchmark [--files 10000] [--rounds 5] [--dir folder]   the figures and the ratios
//   search_benchmark --smoke                                        a small archive, one round

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "archive_bench_support.h"
#include "core/stats/archive_search.h"

extern char** environ;

namespace {

// The bound of the set search in `grep -rl` times over the same files.
constexpr double kBound = 3.0;

const QString kCode = QStringLiteral("QQQQ000000000");

// Seconds `grep -rl` takes over the ".VRK" files of the archive (it finds none); negative when it
// cannot run.
double Grep_Seconds(const QString& archive) {
    const QByteArray folder = QFile::encodeName(archive);
    const QByteArray code = kCode.toLatin1();
    std::vector<char*> argv{const_cast<char*>("grep"), const_cast<char*>("-rl"), const_cast<char*>("--include=*.VRK"),
                            const_cast<char*>("-F"), const_cast<char*>(code.constData()),
                            const_cast<char*>(folder.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // 1: nothing found, as expected.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? seconds : -1;
}

struct Search_Figures {
    double Seconds = 0;
    int64_t Files_Read = 0;
    bool Found = false;
};

Search_Figures Set_Search_Seconds(const QString& archive) {
    Search_Figures figures;
    Set_Search search({[] {}, [&](const QString& current) { figures.Files_Read += current.endsWith(QLatin1String(".VRK")); }, {}});
    QElapsedTimer timer;
    timer.start();
    search.Run(kCode, archive, true);
    figures.Seconds = timer.nsecsElapsed() / 1e9;
    figures.Found = !search.Found_File().isEmpty();
    return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const auto Value = [&](const char* name, const QString& fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    const int64_t files = smoke ? 12 : Value("--files", QStringLiteral("10000")).toLongLong();
    const int rounds = smoke ? 1 : std::max(1, Value("--rounds", QStringLiteral("5")).toInt());
    QTemporaryDir temporary;
    const QString dir = smoke ? temporary.path() : Value("--dir", QDir::tempPath() + QStringLiteral("/vorandel-stats-bench"));
    if (!bench::Prepare_Archive(dir, files, smoke ? 2 : 12)) return 1;
    const QString archive = dir + QStringLiteral("/archive");
    const std::vector<QByteArray> vrk = bench::Archive_Files(archive, {QStringLiteral("*.VRK")});
    qint64 bytes = 0;
    for (const QByteArray& file : vrk) bytes += QFile(QFile::decodeName(file)).size();

    int64_t lines = 0;
    bench::Read_Floor_Seconds(vrk, lines);  // warms the cache
    Grep_Seconds(archive);
    Set_Search_Seconds(archive);
    std::vector<double> floor, grep, search;
    Search_Figures last;
    for (int r = 0; r < rounds; ++r) {
        floor.push_back(bench::Read_Floor_Seconds(vrk, lines));
        grep.push_back(Grep_Seconds(archive));
        last = Set_Search_Seconds(archive);
        search.push_back(last.Seconds);
    }
    if (last.Found || last.Files_Read != static_cast<int64_t>(vrk.size())) {
        std::fprintf(stderr, "the set search read %lld files of %lld%s\n", static_cast<long long>(last.Files_Read),
                     static_cast<long long>(vrk.size()), last.Found ? " and found the code" : "");
        return 1;
    }
    const double floor_median = bench::Median(floor), grep_median = bench::Median(grep),
                 search_median = bench::Median(search);
    if (grep_median < 0) {
        std::fprintf(stderr, "grep -rl did not run\n");
        return 1;
    }
    std::printf("%lld .VRK files, %.1f MB, %lld lines; %d rounds, warm\n", static_cast<long long>(vrk.size()),
                bytes / 1e6, static_cast<long long>(lines), rounds);
    std::printf("read floor (read() and line split): median %.3f s\n", floor_median);
    std::printf("grep -rl: median %.3f s\n", grep_median);
    std::printf("set search: median %.3f s, %.2f x grep -rl, %.2f x the read floor\n", search_median,
                search_median / grep_median, search_median / floor_median);
    if (smoke) return 0;
    return search_median <= kBound * grep_median ? 0 : 3;
}
