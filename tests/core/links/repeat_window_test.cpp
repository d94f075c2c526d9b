// A flag raised again over an acknowledged cycle is only its offer repeated while every reading
// since the reset saw it raised, none of them far apart.

#include <gtest/gtest.h>

#include <vector>

#include "core/links/repeat_window.h"

namespace repeat_window_test {

namespace {

enum class Step { Reset, Unanswered, Raised, Unknown, Broken };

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
        // A read that tells nothing hides no clear flag after a reset without an answer, or between
        // two raised readings after the reset; after an answered reset it may hide the next offer.
        {"a lost reset, then an unknown read", {{Step::Reset, 0}, {Step::Unanswered, 1}, {Step::Unknown, 5}}, 10, true},
        {"a lost reset, unknown reads past the window",
         {{Step::Reset, 0}, {Step::Unanswered, 1}, {Step::Unknown, 5}, {Step::Unknown, w}},
         w + 1,
         false},
        {"an answered reset, then an unknown read", {{Step::Reset, 0}, {Step::Unknown, 5}, {Step::Raised, 10}}, 15, false},
        {"an unknown read between two raised ones",
         {{Step::Reset, 0}, {Step::Raised, 5}, {Step::Unknown, 10}, {Step::Raised, 15}},
         20,
         true},
        {"a lost reset, then a clear read", {{Step::Reset, 0}, {Step::Unanswered, 1}, {Step::Broken, 5}}, 10, false},
        {"a new reset is answered until told", {{Step::Reset, 0}, {Step::Unanswered, 1}, {Step::Reset, 5}, {Step::Unknown, 6}}, 10, false},
    };
    for (const Road& road : roads) {
        Repeat_Window window;
        for (const auto& [step, at] : road.steps) {
            if (step == Step::Reset) window.Reset_Begun(at);
            if (step == Step::Unanswered) window.Reset_Not_Answered();
            if (step == Step::Raised) window.Raised_Read(at);
            if (step == Step::Unknown) window.Unknown_Read();
            if (step == Step::Broken) window.Broken();
        }
        EXPECT_EQ(window.Is_Repeat(road.asked_at), road.repeat) << road.name;
    }
}

}  // namespace

}  // namespace repeat_window_test
