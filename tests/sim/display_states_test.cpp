#include <gtest/gtest.h>

#include <set>

#include "core/common/texts.h"
#include "core/views/washer_live_paint.h"
#include "sim/display_states.h"

namespace {

// Every code a state word takes over a whole running cycle.
template <typename F>
std::set<int> Over_A_Cycle(F state_at) {
    std::set<int> codes;
    for (int step = 0; step <= 1000; ++step) codes.insert(state_at(step / 1000.0));
    return codes;
}

TEST(DisplayStates, a_running_panel_sterilizer_walks_through_all_its_waiting_states_and_a_warning) {
    const std::set<int> codes = Over_A_Cycle([](double f) { return Panel_Sterilizer_State(Cycle_State::Running, f); });
    EXPECT_EQ(codes.size(), 26u);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 26);
    EXPECT_EQ(Panel_Sterilizer_State(Cycle_State::Idle, 0.5), 0);
    EXPECT_EQ(Over_A_Cycle([](double f) { return Panel_Alarm_Word(false, Cycle_State::Running, f); }),
              (std::set<int>{0, 1}));
    EXPECT_EQ(Panel_Alarm_Word(false, Cycle_State::Idle, 0.35), 0);
    EXPECT_EQ(Panel_Alarm_Word(true, Cycle_State::Running, 0.35), 2);
}

TEST(DisplayStates, a_pcd_shows_green_and_plain_states_and_keeps_its_second_alarm_after_a_failed_cycle) {
    const std::set<int> codes = Over_A_Cycle([](double f) { return Pcd_State(Cycle_State::Running, f); });
    for (int green : {4, 5, 6, 16, 28, 29}) EXPECT_TRUE(codes.count(green)) << green;
    EXPECT_FALSE(codes.count(1));  // the alarm state comes only with an alarm
    EXPECT_EQ(Pcd_State(Cycle_State::Holding, 0), 2);
    EXPECT_EQ(Pcd_Second_Alarm(Cycle_State::Idle, true), 1);
    EXPECT_EQ(Pcd_Second_Alarm(Cycle_State::Running, true), 0);
    EXPECT_EQ(Pcd_Second_Alarm(Cycle_State::Idle, false), 0);
}

TEST(DisplayStates, a_washer_reports_each_cycle_mode_and_only_states_its_live_window_has_a_text_for) {
    std::set<int> modes;
    for (int step = 0; step < 5; ++step) modes.insert(Washer_Cycle_Mode(Cycle_State::Running, step, 3, 4));
    modes.insert(Washer_Cycle_Mode(Cycle_State::Holding, 4, 3, 4));
    modes.insert(Washer_Cycle_Mode(Cycle_State::Idle, 0, 3, 4));
    EXPECT_EQ(modes, (std::set<int>{0, 2, 3, 4, 8}));
    const std::set<int> codes = Over_A_Cycle([](double f) { return Washer_State(Cycle_State::Running, f); });
    EXPECT_TRUE(codes.count(1));
    EXPECT_TRUE(codes.count(16));
    // Through every step of a running cycle, drying included, the state reads as a text on the
    // neutral colour, never as "???? (code)" on red.
    Language = 1;
    Washer_Record r;
    r.Enabled = true;
    r.Hakko_Status = 1;
    for (const int mode : {2, 3, 4}) {
        r.Cycle_Mode = mode;
        for (const int code : codes) {
            r.Status_Code = code;
            const Control_Paint* state = Washer_Live_Paint(r, Washer_Window_State{}).Find(QLatin1String("Stato_Text"));
            ASSERT_NE(state, nullptr);
            EXPECT_NE(state->Back_Color, kColor_Red) << "mode " << mode << " code " << code;
            EXPECT_FALSE(state->Caption && state->Caption->startsWith(Get_Text(209))) << "code " << code;
        }
    }
    Reset_Texts();
}

}  // namespace
