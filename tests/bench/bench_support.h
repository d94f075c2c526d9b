#pragma once
// What the benchmarks share: long cycle files and the timing of a piece of work.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

#include "core/common/archive_dates.h"

namespace bench {

inline QString Number(double value, int decimals, int width) { return QString::number(value, 'f', decimals).rightJustified(width, u'0'); }

// A network-attached sterilizer cycle: one sample line a second with its time.
inline QStringList QD_Cycle(int seconds) {
    QStringList lines{QStringLiteral("[100-Cycle Data]"), QStringLiteral("Serial: 1234"), QStringLiteral("IP: 127.0.0.1"),
                      QStringLiteral("Date: 150324"), QStringLiteral("Time: 060000"), QStringLiteral("End date: 150324"),
                      QStringLiteral("End time: 160000"), QStringLiteral("File: ZZ123400057"),
                      QStringLiteral("Cycle: 3 - Wrapped 134"), QStringLiteral("Operator: ROSSI"),
                      QStringLiteral("Result: 1 - Cycle OK"), QStringLiteral("Sterilizing temperature: 134 °C"),
                      QStringLiteral("F0: 15")};
    for (int s = 0; s < seconds; ++s) {
        const double t = s % 3600 < 1200 ? 134.2 : 90 + (s % 40);
        lines << QStringLiteral("01 ") + Seconds_Time_Text(6 * 3600 + s) + u' ' + Number(t, 1, 5) + u' ' +
                     Number(2.1, 2, 5) + u' ' + Number(t - 0.2, 1, 5) + u' ' + Number(2.09, 2, 5);
    }
    lines << QStringLiteral("[101-Cycle events]") << QStringLiteral("0083-Start sterilizing: 06:00:00 134.2 2.10");
    return lines;
}

// The best of a few runs, in milliseconds.
inline double Best_Of(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

}  // namespace bench
