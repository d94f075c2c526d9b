#include <gtest/gtest.h>

#include "core/links/qd_decision.h"

namespace qd_decision_test {

namespace {

TEST(QDDecision, cycle_numbers_are_named_in_runs_as_the_questions_and_the_log_name_them) {
    const struct {
        QList<int32_t> numbers;
        const char* text;
    } cases[] = {
        {{5}, "5"},
        {{5, 6}, "5 and 6"},
        {{5, 6, 7}, "5 to 7"},
        {{0, 2}, "0 and 2"},
        {{1, 2, 3, 7, 9, 10}, "1 to 3, 7, 9 and 10"},
        {{65534, 65535, 0, 1, 2}, "65534, 65535 and 0 to 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(QD_Cycle_Numbers_Text(c.numbers).toStdString(), c.text);
}

}  // namespace

}  // namespace qd_decision_test
