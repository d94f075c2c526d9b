// How long the cycle viewers' readers take to bring a long cycle file to its full cycle state,
// against reading and unscrambling the same file once; then the peak memory a read adds, per file
// size, for healthy work-order files and damaged ones, as a multiple of the file's size.
//
//   bench_cycle_readers [--minutes N] [--memory-mb M]   (defaults 600: a 10-hour cycle; 32)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/archive/scrambler.h"
#include "core/common/archive_dates.h"
#include "core/viewers/cycle_report.h"
#include "core/viewers/washer_cycle.h"
#include "bench_support.h"
#include "support/peak_memory.h"

using bench::Best_Of;
using bench::Number;
using bench::QD_Cycle;

namespace {

// A washer cycle with pressures and conductivity.
QStringList Washer_Cycle(int seconds) {
    QStringList lines{QStringLiteral("[053-Cycle Data]"), QStringLiteral("Factory: W001"), QStringLiteral("IP: 127.0.0.31"),
                      QStringLiteral("Date: 150324"), QStringLiteral("Time: 060000"), QStringLiteral("End date: 150324"),
                      QStringLiteral("End time: 160000"), QStringLiteral("Code: W01"), QStringLiteral("Cycle: 2 - ANAESTHESIA"),
                      QStringLiteral("Operator: ANNA"), QStringLiteral("Result: 1 - Cycle OK"),
                      QStringLiteral("Temperature: 091 °C"), QStringLiteral("Time: 016 s"), QStringLiteral("A0: 259"),
                      QStringLiteral("A0: 254"), QStringLiteral("Status: 48"), QStringLiteral("Machine Cycle: 1")};
    for (int s = 0; s < seconds; ++s)
        lines << QStringLiteral("01 ") + Seconds_Time_Text(6 * 3600 + s) + u' ' + Number(35 + s % 50, 1, 5) +
                     QStringLiteral(" 040.0 095.0 ") + Number(34.7 + s % 50, 1, 5) + QStringLiteral(" 12.50 08.30 180");
    lines << QString() << QStringLiteral("[054-Cycle events]") << QStringLiteral("0096-Start phase: 06:00:00")
          << QStringLiteral("[055-Cycle consumptions]")
          << QStringLiteral("02 - TREATMENT: 055,0025,0025,0050,0000,0000,0000,0049,0000,0000,0000,000,012,000,000,000,012,000,000");
    return lines;
}

bool Measure(const char* name, const QString& path, const std::function<bool()>& read_cycle, int runs) {
    QStringList lines;
    QString error;
    const double baseline = Best_Of(runs, [&] { Read_Archive_Lines(path, lines, error); });
    bool read = true;
    const double full = Best_Of(runs, [&] { read = read_cycle() && read; });
    const double ratio = full / std::max(baseline, 1e-6);
    std::printf("%-22s %7lld lines  read+unscramble %8.2f ms  full cycle state %8.2f ms  ratio %.2f\n", name,
                static_cast<long long>(lines.size()), baseline, full, ratio);
    return read;
}

QByteArray Stored_Line(const QString& plain) { return Scramble_Line(plain.toLatin1(), 40) + "\r\n"; }

// Files of about `size` bytes: healthy work-order files of whole cycles, and damaged ones.
QByteArray Repeated_Cycles(const QStringList& cycle, qint64 size) {
    QByteArray one;
    for (const QString& line : cycle) one += Stored_Line(line);
    QByteArray bytes;
    do bytes += one;
    while (bytes.size() + one.size() <= size);
    return bytes;
}

QByteArray Short_Lines(const char* data_section, const char* sample, const char* section, qint64 size) {
    QByteArray bytes = Stored_Line(QLatin1String(data_section));
    const QByteArray line = Scramble_Line(sample, 40) + '\n';
    while (bytes.size() < size / 2) bytes += line;
    bytes += Stored_Line(QLatin1String(section));
    bytes.append(size - bytes.size(), '\n');
    return bytes;
}

bool Read_File(const QString& path, bool washer) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = path;
    request.Which = Cycle_Choice::Last;
    if (washer) {
        Washer_Cycle_State cycle;
        return Read_Washing_Cycle(request, cycle) != Read_Outcome::Not_Opened;
    }
    Sterilizer_Cycle_State cycle;
    return Read_Sterilizer_Cycle(request, cycle) != Read_Outcome::Not_Opened;
}

// The peak memory of a read per file size; false when what a file added to a read's fixed cost went
// over 3 x the file.
bool Measure_Memory(const QTemporaryDir& dir, qint64 largest_mb) {
    constexpr qint64 kMB = 1024 * 1024;
    struct Kind {
        const char* name;
        bool washer;
        std::function<QByteArray(qint64)> make;
    } kinds[] = {
        {"sterilizer healthy", false, [](qint64 size) { return Repeated_Cycles(QD_Cycle(24574), size); }},
        {"washer healthy", true, [](qint64 size) { return Repeated_Cycles(Washer_Cycle(24574), size); }},
        {"sterilizer short lines", false,
         [](qint64 size) { return Short_Lines("[051-Cycle Data]", "1  ", "[052-Cycle events]", size); }},
        {"washer short lines", true,
         [](qint64 size) { return Short_Lines("[053-Cycle Data]", "1 1:2 3 4", "[054-Cycle events]", size); }},
        {"zeros", false, [](qint64 size) { return QByteArray(size, '\0'); }},
        {"one long line", false,
         [](qint64 size) {
             const QByteArray section = Stored_Line(QStringLiteral("[051-Cycle Data]"));
             return section + Scramble_Line(QByteArray(size - section.size() - 1, '1'), 40);
         }},
    };
    std::printf("\npeak memory of a read (file limit %lld MB)\n", static_cast<long long>(kCycle_File_Limit_MB));
    std::printf("%-24s %10s %12s %8s %12s\n", "file", "size MB", "peak MB", "x size", "over refusal");
    // Over the limit: refused before anything is read.
    const QString path = dir.filePath(QStringLiteral("BIG.VRK"));
    QFile big(path);
    if (!big.open(QIODevice::WriteOnly) || !big.resize(kCycle_File_Limit_MB * kMB + 1)) return false;
    big.close();
    const auto peak = peak_memory::Peak_Growth([&] {
        Cycle_Request request;
        request.Source = 1;
        request.Filename = path;
        Sterilizer_Cycle_State cycle;
        return Read_Sterilizer_Cycle(request, cycle) == Read_Outcome::Too_Large;
    });
    if (!peak || !peak->second) return false;
    // What a read costs before it reads anything (the texts, the allocator's first arena): the bound
    // is on what the file adds to it.
    const qint64 baseline = peak->first;
    std::printf("%-24s %10.2f %12.2f %8.3f  refused\n", "over the limit", double(kCycle_File_Limit_MB * kMB + 1) / kMB,
                double(peak->first) / kMB, double(peak->first) / double(kCycle_File_Limit_MB * kMB + 1));
    bool within = true;
    for (const Kind& kind : kinds) {
        std::vector<qint64> sizes_mb;
        for (qint64 mb = 1; mb < largest_mb; mb *= 4) sizes_mb.push_back(mb);
        sizes_mb.push_back(largest_mb);
        for (const qint64 mb : sizes_mb) {
            const qint64 size = std::min(mb, kCycle_File_Limit_MB) * kMB;
            const QString path = dir.filePath(kind.washer ? QStringLiteral("M.LAV") : QStringLiteral("M.VRK"));
            const QByteArray bytes = kind.make(size);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
            file.close();
            const auto peak = peak_memory::Peak_Growth([&] { return Read_File(path, kind.washer); });
            if (!peak || !peak->second) return false;
            const double ratio = double(peak->first) / double(bytes.size());
            const double added = double(peak->first - baseline) / double(bytes.size());
            within = within && added <= 3;
            std::printf("%-24s %10.2f %12.2f %8.2f %11.2fx\n", kind.name, double(bytes.size()) / kMB,
                        double(peak->first) / kMB, ratio, added);
        }
    }
    if (!within) std::fprintf(stderr, "a read went over 3 x its file\n");
    return within;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int minutes = 600;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--minutes"));
    if (at > 0 && at + 1 < arguments.size()) minutes = std::max(1, arguments[at + 1].toInt());
    qint64 memory_mb = kCycle_File_Limit_MB;
    const qsizetype memory_at = arguments.indexOf(QStringLiteral("--memory-mb"));
    if (memory_at > 0 && memory_at + 1 < arguments.size()) memory_mb = std::max(1, arguments[memory_at + 1].toInt());
    const int seconds = minutes * 60;
    const int runs = minutes >= 60 ? 5 : 1;

    QTemporaryDir dir;
    const QString sterilizer = dir.filePath(QStringLiteral("ZZ123400057.QD"));
    const QString washer = dir.filePath(QStringLiteral("W01.LAV"));
    for (const auto& [path, lines] : {std::pair{sterilizer, QD_Cycle(seconds)}, std::pair{washer, Washer_Cycle(seconds)}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Encode_Blocks({Archive_Block{lines}})) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    bool ok = Measure("sterilizer (.QD)", sterilizer, [&] {
        Cycle_Request request;
        request.Source = 1;
        request.Filename = sterilizer;
        Sterilizer_Cycle_State cycle;
        if (Read_Sterilizer_Cycle(request, cycle) != Read_Outcome::Read) return false;
        const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
        Cycle_Report report;
        Fill_Cycle_Report(report, cycle, plateau, request);
        return plateau.Plateau_Start > 0;
    }, runs);
    ok = Measure("washer (.LAV)", washer, [&] {
        Cycle_Request request;
        request.Source = 1;
        request.Filename = washer;
        Washer_Cycle_State cycle;
        return Read_Washing_Cycle(request, cycle) == Read_Outcome::Read;
    }, runs) && ok;
    if (!ok) std::fprintf(stderr, "a cycle was not read\n");
    ok = Measure_Memory(dir, memory_mb) && ok;
    return ok ? 0 : 1;
}
