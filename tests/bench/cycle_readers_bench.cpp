// How long the cycle viewers' readers take to bring a long cycle file to its full cycle state,
// against reading and unscrambling the same file once.
//
//   bench_cycle_readers [--minutes N]   (default 600: a 10-hour cycle)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/common/archive_dates.h"
#include "core/viewers/cycle_report.h"
#include "core/viewers/washer_cycle.h"
#include "bench_support.h"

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int minutes = 600;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--minutes"));
    if (at > 0 && at + 1 < arguments.size()) minutes = std::max(1, arguments[at + 1].toInt());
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
    return ok ? 0 : 1;
}
