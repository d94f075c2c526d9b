#pragma once
// Timing work that runs in the calling thread on a machine whose load changes: the thread's own
// CPU time (user and system) counts, not the wall clock, so that time spent waiting for a core
// does not; two pieces of work timed against each other are each run three times, in turn with
// the other, and the shortest of its runs counts.

#include <time.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <QtGlobal>

namespace paired_timing {

// The calling thread's CPU time so far, in milliseconds.
inline double Thread_Cpu_Ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The CPU time `work` takes in the calling thread, in milliseconds.
inline double Cpu_Ms(const std::function<void()>& work) {
    const double start = Thread_Cpu_Ms();
    work();
    return Thread_Cpu_Ms() - start;
}

// The shortest of three timings of `first` and of `second`, in milliseconds of CPU time (at least 1).
inline std::pair<qint64, qint64> Best_Times(const std::function<void()>& first, const std::function<void()>& second) {
    qint64 best[2] = {-1, -1};
    for (int round = 0; round < 3; ++round) {
        int i = 0;
        for (const auto* run : {&first, &second}) {
            const qint64 took = std::max<qint64>(static_cast<qint64>(Cpu_Ms(*run)), 1);
            best[i] = best[i] < 0 ? took : std::min(best[i], took);
            ++i;
        }
    }
    return {best[0], best[1]};
}

}  // namespace paired_timing
