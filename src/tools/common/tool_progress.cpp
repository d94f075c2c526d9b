/*
 * Throttles and words a long tool's progress. Tool_Progress gives a count line at most once every
 * kInterval_Ms on a clock it is handed, and the elapsed time at the end. Terminal_Progress feeds
 * it a steady clock, writes each count over the last on standard error, and ends that line in
 * Finish.
 */
#include "tools/common/tool_progress.h"

#include <QElapsedTimer>
#include <memory>
#include <utility>
#include <cstdio>
#include <unistd.h>

Tool_Progress::Tool_Progress(std::function<int64_t()> now_ms, bool at_terminal)
    : now_ms_(std::move(now_ms)), at_terminal_(at_terminal), start_ms_(now_ms_()), last_ms_(start_ms_) {}

QString Tool_Progress::Count(int64_t done, int64_t planned, const QString& what) {
    if (!at_terminal_) return {};
    const int64_t now = now_ms_();
    // last_ms_ starts at the start time, so the first count comes one full interval after
    // construction. An empty text tells the caller to print nothing.
    if (now - last_ms_ < kInterval_Ms) return {};
    last_ms_ = now;
    return planned > 0 ? QStringLiteral("%1 of %2 %3").arg(done).arg(planned).arg(what)
                       : QStringLiteral("%1 %2").arg(done).arg(what);
}

QString Tool_Progress::Elapsed() const {
    const int64_t ms = now_ms_() - start_ms_;
    if (ms < 60'000) return QStringLiteral("in %1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1);
    // From one minute on, the tenths are dropped: 782500 ms gives "in 13 min 2 s".
    return QStringLiteral("in %1 min %2 s").arg(ms / 60'000).arg(ms % 60'000 / 1000);
}

namespace {

std::function<int64_t()> Steady_Clock() {
    // The shared_ptr lets each copy of the returned lambda keep the started timer alive.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<int64_t>(timer->elapsed()); };
}

}  // namespace

Terminal_Progress::Terminal_Progress(const char* tool)
    : tool_(tool), progress_(Steady_Clock(), isatty(fileno(stderr)) == 1) {}

void Terminal_Progress::Count(int64_t done, int64_t planned, const QString& what) {
    const QString count = progress_.Count(done, planned, what);
    if (count.isEmpty()) return;
    // "\r" returns to the start of the line so each count overwrites the last one. The flush shows
    // it at once.
    std::fprintf(stderr, "\r%s: %s", tool_, count.toLocal8Bit().constData());
    std::fflush(stderr);
    shown_ = true;
}

QString Terminal_Progress::Finish() {
    // exchange clears shown_, so a second Finish writes no second newline.
    if (std::exchange(shown_, false)) std::fputc('\n', stderr);
    return progress_.Elapsed();
}
