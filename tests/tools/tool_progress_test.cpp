// A long tool run counts at a terminal every few seconds, never more often and never into a file,
// and says at the end how long it took.

#include <gtest/gtest.h>

#include <QStringList>

#include "tools/common/tool_progress.h"

namespace tool_progress_test {

namespace {
// Fake clock in milliseconds, at namespace scope so capture-free lambdas can return it; each test
// sets it first.
int64_t clock_ms = 0;
}  // namespace

TEST(Tool_Progress, counts_at_a_terminal_once_an_interval_has_passed) {
    clock_ms = 1'000'000;
    Tool_Progress progress([] { return clock_ms; }, true);
    // A quarter interval per call: from 1,000,000 the clock is one full interval past the start at
    // the fourth call, and a line is expected at every fourth.
    const int64_t step = Tool_Progress::kInterval_Ms / 4;
    QStringList shown;
    for (int64_t done = 1; done <= 20; ++done) {
        clock_ms += step;
        const QString count = progress.Count(done, 20, QStringLiteral("files written"));
        if (!count.isEmpty()) shown << count;
    }
    EXPECT_EQ(shown, QStringList({"4 of 20 files written", "8 of 20 files written", "12 of 20 files written",
                                  "16 of 20 files written", "20 of 20 files written"}));
    clock_ms += Tool_Progress::kInterval_Ms;
    // With a total of 0 the count is shown without "of".
    EXPECT_EQ(progress.Count(21, 0, QStringLiteral("files written")), QStringLiteral("21 files written"));
}

TEST(Tool_Progress, counts_nothing_into_a_file_or_a_pipe) {
    clock_ms = 0;
    // With false, no call returns a line, though each comes two intervals after the last.
    Tool_Progress progress([] { return clock_ms; }, false);
    for (int64_t done = 1; done <= 5; ++done) {
        clock_ms += Tool_Progress::kInterval_Ms * 2;
        EXPECT_EQ(progress.Count(done, 5, QStringLiteral("files written")), QString());
    }
}

TEST(Tool_Progress, tells_the_time_taken) {
    struct Case {
        int64_t ms;
        const char* told;
    } cases[] = {{0, "in 0.0 s"}, {4'250, "in 4.3 s"}, {59'940, "in 59.9 s"}, {60'000, "in 1 min 0 s"},
                 {782'400, "in 13 min 2 s"}};
    for (const Case& c : cases) {
        clock_ms = 5'000;
        const Tool_Progress progress([] { return clock_ms; }, false);
        clock_ms += c.ms;
        EXPECT_EQ(progress.Elapsed(), QLatin1String(c.told)) << c.ms;
    }
}

}  // namespace tool_progress_test
