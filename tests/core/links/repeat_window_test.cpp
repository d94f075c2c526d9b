// A flag raised again over an acknowledged cycle is only its offer repeated while every reading
// since the reset saw it raised, none of them far apart.

#include <gtest/gtest.h>

#include <vector>

#include "core/links/repeat_window.h"

namespace repeat_window_test {

namespace {

enum class Step { Reset, Raised, Broken };

struct Road {
    const char* name;
    std::vector<std::pair<Step, qint64>> steps;
    qint64 asked_at;
    bool repeat;
};

TEST(Repeat_Window, only_an_unbroken_run_of_raised_readings_is_a_repeat) {
    const qint64 w = kRepeat_Window_Ms;
    const std::vector<Road> roads = {
        {"nothing acknowledged in this run", {}, 1'000, false},
        {"read right after the reset", {{Step::Reset, 0}}, 10'000, true},
        {"readings every poll", {{Step::Reset, 0}, {Step::Raised, w - 1}, {Step::Raised, 2 * w - 2}}, 3 * w - 3, true},
        {"first reading too late", {{Step::Reset, 0}}, w + 1, false},
        {"a gap between readings", {{Step::Reset, 0}, {Step::Raised, 10}, {Step::Raised, w + 11}}, w + 12, false},
        {"a clear or failed reading", {{Step::Reset, 0}, {Step::Raised, 10}, {Step::Broken, 20}}, 30, false},
        {"raised after the window closed", {{Step::Reset, 0}, {Step::Broken, 5}, {Step::Raised, 10}}, 20, false},
        {"a new reset opens it again", {{Step::Reset, 0}, {Step::Broken, 5}, {Step::Reset, 10}}, 20, true},
    };
    for (const Road& road : roads) {
        Repeat_Window window;
        for (const auto& [step, at] : road.steps) {
            if (step == Step::Reset) window.Reset_Begun(at);
            if (step == Step::Raised) window.Raised_Read(at);
            if (step == Step::Broken) window.Broken();
        }
        EXPECT_EQ(window.Is_Repeat(road.asked_at), road.repeat) << road.name;
    }
}

}  // namespace

}  // namespace repeat_window_test
