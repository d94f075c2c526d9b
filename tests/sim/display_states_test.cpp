#include <gtest/gtest.h>

#include <set>

#include "core/common/texts.h"
#include "core/views/sterilizer_live_paint.h"
#include "core/views/washer_live_paint.h"
#include "sim/display_states.h"

namespace display_states_test {

namespace {

// Every code a state word takes over a whole running cycle.
template <typename F>
std::set<int> Over_A_Cycle(F state_at) {
    std::set<int> codes;
    for (int step = 0; step <= 1000; ++step) codes.insert(state_at(step / 1000.0));
    return codes;
}

// The states a sterilizer shows only at rest, with its chamber at the air's pressure.
bool At_Rest_Only(const QString& text) {
    static const double kTexts[] = {430, 431, 432, 433, 434, 435, 443, 446, 447};
    for (double text_number : kTexts)
        if (text == Get_Text(text_number)) return true;
    return false;
}

TEST(DisplayStates, a_running_sterilizer_s_state_texts_follow_its_cycle) {
    Language = 1;
    struct Kind {
        int32_t kind;
        int (*state)(Cycle_State, const Sterilizer_Live&);
    };
    for (const Kind& k : {Kind{Kind_PCD, Pcd_State}, Kind{Kind_Hakko, Panel_Sterilizer_State}}) {
        std::set<int> phases;
        for (int step = 0; step <= 1000; ++step) {
            const Sterilizer_Live live = Sterilizer_At(step / 1000.0, true, false, 121);
            const State_Text state = Sterilizer_State_Text(k.kind, k.state(Cycle_State::Running, live));
            const std::string at = "kind " + std::to_string(k.kind) + " at " + std::to_string(step / 10.0) + "% (" +
                                   state.Text.toStdString() + ")";
            EXPECT_NE(state.Color, kColor_Red) << at;
            EXPECT_FALSE(At_Rest_Only(state.Text)) << at;
            if (state.Text == Get_Text(438)) {  // awaiting vacuum
                EXPECT_TRUE(live.Phase == 1 || live.Phase == 4) << at;
            }
            if (state.Text == Get_Text(437)) {  // awaiting chamber temperature
                EXPECT_LT(live.Chamber_Temp, live.Chamber_Temp_Set) << at;
            }
            if (state.Text == Get_Text(440)) {  // awaiting time
                EXPECT_GE(live.Phase, 3) << at;
            }
            phases.insert(live.Phase);
        }
        EXPECT_EQ(phases, (std::set<int>{1, 2, 3, 4, 5})) << k.kind;
        // The finished cycle waits at the air's pressure to be taken out.
        const Sterilizer_Live rest = Sterilizer_At(0, false, false, 121);
        EXPECT_EQ(rest.Chamber_Pressure, 0.0);
        EXPECT_TRUE(At_Rest_Only(Sterilizer_State_Text(k.kind, k.state(Cycle_State::Holding, rest)).Text)) << k.kind;
        EXPECT_EQ(k.state(Cycle_State::Idle, rest), 0);
    }
    Reset_Texts();
}

TEST(DisplayStates, a_panel_warns_in_part_of_a_running_cycle_and_a_pcd_keeps_its_second_alarm_after_a_failed_one) {
    EXPECT_EQ(Over_A_Cycle([](double f) { return Panel_Alarm_Word(false, Cycle_State::Running, f); }),
              (std::set<int>{0, 1}));
    EXPECT_EQ(Panel_Alarm_Word(false, Cycle_State::Idle, 0.35), 0);
    EXPECT_EQ(Panel_Alarm_Word(true, Cycle_State::Running, 0.35), 2);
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
            // The paint outlives the pointer into it.
            const View_Paint paint = Washer_Live_Paint(r, Washer_Window_State{});
            const Control_Paint* state = paint.Find(QLatin1String("Stato_Text"));
            ASSERT_NE(state, nullptr);
            EXPECT_NE(state->Back_Color, kColor_Red) << "mode " << mode << " code " << code;
            EXPECT_FALSE(state->Caption && state->Caption->startsWith(Get_Text(209))) << "code " << code;
        }
    }
    Reset_Texts();
}

}  // namespace

}  // namespace display_states_test
