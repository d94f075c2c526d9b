// How long storing one panel sterilizer cycle takes against the size of its work-order file: a new
// cycle (looked for, then appended and synced) and a repeat of the file's last cycle (looked for,
// then only acknowledged), each against one sequential read of the same file in the same run.
//
//   bench_store [--sizes 1,16,64,256] [--runs N]   (megabytes; defaults as shown, 5 runs)
//   bench_store --smoke                              (1 MB, one run: a check that it works)

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <fcntl.h>
#include <vector>
#include <unistd.h>

#include "core/archive/archive_writer.h"
#include "core/archive/download_result.h"
#include "core/common/archive_dates.h"
#include "core/settings/settings.h"
#include "bench_support.h"

using bench::Best_Of;
using bench::Number;

namespace {

// One cycle of ten minutes, one sample a second; `index` makes its start its own.
QList<Archive_Block> Panel_Cycle(int index) {
    QStringList header{QStringLiteral("Factory type number: F001"),
                       QStringLiteral("Start date: ") + QString::number(index / 86400).rightJustified(6, u'0'),
                       QStringLiteral("Start time: ") + Seconds_Time_Text(index % 86400),
                       QStringLiteral("Program: 3 - 134 STANDARD")};
    for (int s = 0; s < 600; ++s)
        header << QStringLiteral("01 ") + Seconds_Time_Text(s) + u' ' + Number(121 + s % 13, 1, 5) +
                      QStringLiteral(" 02.05 ") + Number(120.8 + s % 13, 1, 5) + QStringLiteral(" 02.04");
    return {Section_Block(51, header), Section_Block(52, {QStringLiteral("0083-Start sterilizing: 10:30:45 134.0 02.10")})};
}

// One sequential read of the whole file: the floor any look at all of it costs.
void Read_Once(const QString& path) {
    static std::vector<char> block(1 << 20);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes{1, 16, 64, 256};
    int runs = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--smoke")) {
            sizes = {1};
            runs = 1;
        } else if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& size : args[++i].split(u',')) sizes << size.toInt();
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else {
            std::fprintf(stderr, "usage: bench_store [--sizes 1,16,64,256] [--runs N] | --smoke\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    App_Dir = folder.path() + u'/';
    Commesse_Directory = folder.filePath(QStringLiteral("Commesse"));
    QDir().mkpath(Commesse_Directory);
    const QString path = Commesse_Directory + QStringLiteral("/AB12.VRK");

    std::printf("%8s %10s %12s %7s %12s %7s\n", "file MB", "read ms", "new ms", "ratio", "repeat ms", "ratio");
    bool stored_right = true;
    for (const int megabytes : sizes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        int index = 0;
        while (file.size() < qint64(megabytes) << 20) file.write(Encode_Blocks(Panel_Cycle(++index)));
        file.close();
        const qint64 size = QFileInfo(path).size();
        const QList<Archive_Block> last = Panel_Cycle(index);

        Read_Once(path);  // warm the cache
        const double floor = Best_Of(runs, [&] { Read_Once(path); });
        int next = index;
        const double stored = Best_Of(runs, [&] {
            stored_right = Append_Download(Archive_Kind::Sterilizer_Work_Order, QStringLiteral("AB12"), Panel_Cycle(++next)) ==
                               Download_Stored && stored_right;
            // Back to the file measured, outside the time that counts next.
            if (::truncate(QFile::encodeName(path).constData(), size) != 0) stored_right = false;
        });
        const double repeat = Best_Of(runs, [&] {
            stored_right = Append_Download(Archive_Kind::Sterilizer_Work_Order, QStringLiteral("AB12"), last) ==
                               Download_Already_Stored && stored_right;
        });
        std::printf("%8d %10.1f %12.1f %7.2f %12.1f %7.2f\n", megabytes, floor, stored, stored / std::max(floor, 1e-3),
                    repeat, repeat / std::max(floor, 1e-3));
    }
    if (!stored_right) std::fprintf(stderr, "a store did not give the result expected\n");
    return stored_right ? 0 : 1;
}
