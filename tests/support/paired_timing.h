#pragma once
// Two pieces of work timed against each other on a machine whose load changes: each is run three
// times, in turn with the other, and the shortest of its runs counts.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <utility>

namespace paired_timing {

// The shortest of three timings of `first` and of `second`, in milliseconds (at least 1).
inline std::pair<qint64, qint64> Best_Times(const std::function<void()>& first, const std::function<void()>& second) {
    qint64 best[2] = {-1, -1};
    for (int round = 0; round < 3; ++round) {
        int i = 0;
        for (const auto* run : {&first, &second}) {
            QElapsedTimer clock;
            clock.start();
            (*run)();
            const qint64 took = std::max<qint64>(clock.elapsed(), 1);
            best[i] = best[i] < 0 ? took : std::min(best[i], took);
            ++i;
        }
    }
    return {best[0], best[1]};
}

}  // namespace paired_timing
