#include <gtest/gtest.h>

#include "core/archive/event_texts.h"
#include "core/common/texts.h"
#include "support/temp_app_dir.h"

namespace event_texts_test {

namespace {

// This is the separator between the two parts of a sterilizer code from 200 up.
const QString kArrow = QStringLiteral(" --> ");

}  // namespace

TEST(Event_Texts, sterilizer_codes_give_their_texts_and_phase_changes_two_texts) {
    Temp_App_Dir app;
    Language = 1;
    struct Case {
        int32_t code;
        QString text;
    } cases[] = {
        {0, Get_Text(430.5)},
        {7, Get_Text(430.5)},
        {8, Get_Text(431.5)},
        {14, Get_Text(437.5)},
        {16, Get_Text(438.5)},
        {23, Get_Text(438.5)},
        {30, Get_Text(443.5)},
        {64, Get_Text(465.5)},
        {82, Get_Text(470.5)},
        {83, Get_Text(167)},
        {84, Get_Text(472.5)},
        {91, Get_Text(479.5)},
        {105, Get_Text(484.5)},
        {111, Get_Text(488.5)},
        {200, Get_Text(479.5) + kArrow + "???"},
        {201, Get_Text(479.5) + kArrow + Get_Text(495)},
        {203, Get_Text(479.5) + kArrow + Get_Text(424)},
        {207, Get_Text(479.5) + kArrow + Get_Text(428)},
        {208, Get_Text(479.5) + kArrow + "???"},
        {299, Get_Text(479.5) + kArrow + "???"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sterilizer_Event_Text(c.code), c.text) << c.code;
}

TEST(Event_Texts, sterilizer_codes_without_an_entry_give_three_question_marks) {
    Temp_App_Dir app;
    for (int32_t code : {15, 28, 29, 31, 42, 47, 58, 62, 65, 76, 79, 93, 95, 99, 104, 107, 108, 112, 199, 300, -1,
                         INT32_MIN, INT32_MAX})
        EXPECT_EQ(Sterilizer_Event_Text(code), QStringLiteral("???")) << code;
}

TEST(Event_Texts, washer_codes_give_their_texts_with_the_tables_own_suffixes) {
    Temp_App_Dir app;
    Language = 1;
    struct Case {
        int32_t code;
        QString text;
    } cases[] = {
        {0, Get_Text(430.5)},
        {4, Get_Text(430.5)},
        {10, Get_Text(552.5)},
        {14, Get_Text(552.5)},
        {11, Get_Text(554.5)},
        {15, Get_Text(554.5)},
        {12, Get_Text(462)},
        {22, Get_Text(561.5) + " (1)"},
        {25, Get_Text(561.5) + " (4)"},
        {28, Get_Text(562.5) + " (3)"},
        {43, Get_Text(574.5) + " (1)"},
        {44, Get_Text(574.5) + " (2)"},
        {45, Get_Text(574.5) + " (1)"},
        {46, Get_Text(574.5) + " (4)"},
        {49, Get_Text(575.5) + " (3)"},
        {51, Get_Text(573.5) + " (4)"},
        {54, Get_Text(573.5) + " (4)"},
        {63, Get_Text(455)},
        {80, Get_Text(573.5) + " (4)"},
        {83, Get_Text(573.5) + " (4)"},
        {96, Get_Text(476)},
        {121, Get_Text(484.5)},
        {122, Get_Text(485.5)},
    };
    for (const Case& c : cases) EXPECT_EQ(Washer_Event_Text(c.code), c.text) << c.code;
    for (int32_t code : {-1, 64, 79, 85, 91, 99, 105, 120, 123, INT32_MAX})
        EXPECT_EQ(Washer_Event_Text(code), QStringLiteral("???")) << code;
}

TEST(Event_Texts, the_text_follows_the_language_active_when_written) {
    // Switching `Language` between calls changes the result with no reload.
    Temp_App_Dir app;
    Language = 0;
    EXPECT_EQ(Washer_Event_Text(22), Get_Text_In(561.5, 0) + " (1)");
    EXPECT_EQ(Sterilizer_Event_Text(203), Get_Text_In(479.5, 0) + kArrow + Get_Text_In(424, 0));
    Language = 1;
    EXPECT_EQ(Washer_Event_Text(22), Get_Text_In(561.5, 1) + " (1)");
    EXPECT_EQ(Sterilizer_Event_Text(83), Get_Text_In(167, 1));
}

}  // namespace event_texts_test
