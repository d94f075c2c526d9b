/*
 * Checks Washer_Live_Paint, which turns a washer record and its window state into a View_Paint.
 * The tests cover gauge fills and set-point marks on their scales, the time bar, program and step
 * texts, state texts under the alarm light, and the idle, interrupted and disabled views. The
 * fixture sets up an enabled, linked washer in cycle mode 2 running program 3. Of returns a
 * default Control_Paint for a control left out of the paint, so its fields compare against
 * defaults.
 */
#include <gtest/gtest.h>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/views/washer_live_paint.h"

namespace washer_live_paint_test {

namespace {

class Washer_Paint : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        r.Name = QStringLiteral("Washer 1");
        r.Enabled = true;
        r.Hakko_Status = 1;
        r.Cycle_Mode = 2;
        r.Program_Number = 3;
        r.Programs[3].Name = QStringLiteral("INSTRUMENTS");
        // Steps[1] holds step 2, which the tests read as "2 - TREATMENT".
        r.Programs[3].Steps[1].Name = QStringLiteral("TREATMENT");
        window.Default_Back_Color = 0x123456;
    }
    void TearDown() override {
        Reset_Texts();
        Reset_Formats();
    }
    QString Caption(const View_Paint& p, const char* control) {
        const Control_Paint* c = p.Find(QLatin1String(control));
        return c && c->Caption ? *c->Caption : QStringLiteral("<untouched>");
    }
    const Control_Paint& Of(const View_Paint& p, const char* control) {
        static const Control_Paint none;
        const Control_Paint* c = p.Find(QLatin1String(control));
        return c ? *c : none;
    }
    Washer_Record r;
    Washer_Window_State window;
};

// The expectations fit a tank scale of 0 to 120 over 4755. 60 gives 2377.5, which rounds to the
// even 2378; 130 stops at 4755 and -5 stops at 0. The texts pad the integer part to two digits, so
// -5 reads "-05.0".
TEST_F(Washer_Paint, fills_follow_the_scale_round_halves_to_even_and_stay_within_the_border) {
    const struct {
        float tank;
        int width;
        const char* label;
    } cases[] = {
        {60.0f, 2378, "Control: 60.0"}, {130.0f, 4755, "Control: 130.0"}, {-5.0f, 0, "Control: -05.0"},
        {0.0f, 0, "Control: 00.0"},
    };
    for (const auto& c : cases) {
        r.Tank_Temp = c.tank;
        const View_Paint p = Washer_Live_Paint(r, window);
        EXPECT_EQ(Of(p, "Temp_Vasca_Contr_Shape").Width, c.width) << c.tank;
        EXPECT_EQ(Of(p, "Temp_Vasca_Contr_Shape").Visible, true);
        EXPECT_EQ(Caption(p, "Temp_Vasca_Contr_Label"), QString::fromLatin1(c.label));
    }
    // A scale whose two ends are equal gives no fill.
    window.Gauges[0].Max_Caption = QStringLiteral("0");
    r.Tank_Temp = 60;
    EXPECT_EQ(Of(Washer_Live_Paint(r, window), "Temp_Vasca_Contr_Shape").Width, 0);
}

// The expected lefts fit 240 + fill - 187.5, held between 540 and 4260. 60 gives 2430.5. 120 would
// give 4807.5 and stops at 4260, and 5 would give 250.5 and stops at 540. A zero set point hides
// the label and leaves it at 540.
TEST_F(Washer_Paint, set_point_mark_labels_are_centred_on_the_fill_within_the_scale_labels) {
    const struct {
        float set;
        double left;
        int fill;
        bool shown;
        const char* programmed;
    } cases[] = {
        {120.0f, 4260, 4755, true, "Programmed: 120.0"},
        {5.0f, 540, 198, true, "Programmed: 05.0"},
        {60.0f, 240 + 2378 - 187.5, 2378, true, "Programmed: 60.0"},
        {0.0f, 540, 0, false, "Programmed: 00.0"},
    };
    for (const auto& c : cases) {
        r.Tank_Temp_Set = c.set;
        const View_Paint p = Washer_Live_Paint(r, window);
        EXPECT_EQ(Of(p, "SP_Temp_Vasca_Label").Left, c.left) << c.set;
        EXPECT_EQ(Of(p, "SP_Temp_Vasca_Label").Visible, c.shown) << c.set;
        EXPECT_EQ(Of(p, "Temp_Vasca_Progr_Shape").Width, c.fill) << c.set;
        EXPECT_EQ(Caption(p, "Temp_Vasca_Progr_Label"), QString::fromLatin1(c.programmed));
    }
}

// Width is the remaining share of 3315. 300 of 600 s gives 1657.5, rounded to the even 1658, and
// 3599 of 3600 s gives 3314.08, so 3314. Remaining equal to total hides bar and label. More
// remaining than total stops at 3315 and stays shown, and a zero total gives 0 and is hidden.
TEST_F(Washer_Paint, the_time_bar_shows_the_share_that_remains) {
    const struct {
        int max_s;
        int remaining_s;
        int width;
        bool shown;
        const char* total;
        const char* remaining;
    } cases[] = {
        {600, 300, 1658, true, "10:00", "5:00"},  {600, 600, 3315, false, "10:00", "10:00"},
        {0, 0, 0, false, "0:00", "0:00"},         {3600, 3599, 3314, true, "1:00:00", "59:59"},
        {600, 900, 3315, true, "10:00", "15:00"},
    };
    for (const auto& c : cases) {
        r.Max_Time = c.max_s / 86400.0;
        r.Remaining_Time = c.remaining_s / 86400.0;
        const View_Paint p = Washer_Live_Paint(r, window);
        EXPECT_EQ(Of(p, "Tempo_Shape").Width, c.width) << c.max_s << '/' << c.remaining_s;
        EXPECT_EQ(Of(p, "Tempo_Shape").Visible, c.shown) << c.max_s << '/' << c.remaining_s;
        EXPECT_EQ(Of(p, "Tempo_Rimanente_Label").Visible, c.shown);
        EXPECT_EQ(Caption(p, "Max_Tempo_Label"), QString::fromLatin1(c.total));
        EXPECT_EQ(Caption(p, "Tempo_Rimanente_Label"), QString::fromLatin1(c.remaining));
    }
}

TEST_F(Washer_Paint, program_and_step_texts_never_index_past_the_tables) {
    const struct {
        uint8_t program;
        uint8_t step;
        const char* program_text;
        const char* step_text;
    } cases[] = {
        {3, 2, "3 - INSTRUMENTS", "2 - TREATMENT"}, {70, 5, "70 - ???", "5 - ???"}, {64, 1, "64 - ???", "1 - "},
        {3, 0, "3 - INSTRUMENTS", "???"},           {3, 24, "3 - INSTRUMENTS", "24 - END CYCLE"},
        {3, 25, "3 - INSTRUMENTS", "???"},          {255, 255, "255 - ???", "???"},
    };
    for (const auto& c : cases) {
        r.Program_Number = c.program;
        r.Step_Number = c.step;
        const View_Paint p = Washer_Live_Paint(r, window);
        EXPECT_EQ(Caption(p, "Programma_Text"), QString::fromLatin1(c.program_text));
        EXPECT_EQ(Caption(p, "Passo_Text"), QString::fromLatin1(c.step_text));
    }
}

TEST_F(Washer_Paint, state_texts_by_status_code_and_the_alarm_over_them) {
    const struct {
        int32_t status;
        int32_t alarm;
        const char* text;
        int32_t colour;
        const char* light;
    } cases[] = {
        {0, 0, "", 0x123456, "Icon_Trffc_G.ico"},
        {13, 0, "???? (13)", kColor_Red, "Icon_Trffc_G.ico"},
        {17, 0, "Awaiting time", 0x123456, "Icon_Trffc_G.ico"},
        {-2, 0, "???? (-2)", kColor_Red, "Icon_Trffc_G.ico"},
        {16, 0, "Waiting time 2nd speed", 0x123456, "Icon_Trffc_G.ico"},
        {15, 1, "ALARM ON", kColor_Red, "Icon_Trffc_R.ico"},
        {1, 2, "Waiting for waters load", 0x123456, "Icon_Trffc_Y.ico"},
    };
    for (const auto& c : cases) {
        r.Status_Code = c.status;
        r.Alarm_State = c.alarm;
        const View_Paint p = Washer_Live_Paint(r, window);
        EXPECT_EQ(Caption(p, "Stato_Text"), QString::fromLatin1(c.text)) << c.status;
        EXPECT_EQ(Of(p, "Stato_Text").Back_Color, c.colour) << c.status;
        EXPECT_EQ(Of(p, "Alarm_Image").Picture, QString::fromLatin1(c.light)) << c.status;
    }
}

// Mode 5 paints the idle view with no order, step, times or set points, while measured values
// still show: 75.25 reads 75.3 and A0 values pad to five digits.
TEST_F(Washer_Paint, an_idle_washer_shows_live_values_but_no_order_times_or_set_points) {
    r.Cycle_Mode = 5;
    r.Boiler_Temp = 75.25f;
    r.A0_Control = 0;
    const View_Paint p = Washer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Commessa_Text"), QStringLiteral("- - -"));
    EXPECT_EQ(Caption(p, "Passo_Text"), QStringLiteral("- - -"));
    EXPECT_EQ(Caption(p, "Max_Tempo_Label"), QStringLiteral("--:--"));
    EXPECT_EQ(Caption(p, "Temp_Boiler_Progr_Label"), QStringLiteral("Programmed: ---"));
    EXPECT_EQ(Of(p, "SP_Temp_Boiler_Label").Visible, false);
    EXPECT_EQ(Caption(p, "Temp_Boiler_Contr_Label"), QStringLiteral("Control: 75.3"));
    EXPECT_EQ(Caption(p, "A0_Contr_Label"), QStringLiteral("Control: 00000"));
    EXPECT_EQ(Caption(p, "A0_Registr_Label"), QStringLiteral("Recorder: 00000"));
    EXPECT_EQ(Of(p, "ON_OFF_Slider").Value, 1.0);
}

TEST_F(Washer_Paint, interrupted_and_disabled_views_hide_every_fill_and_clear_the_light) {
    r.Hakko_Status = 0;
    // A remembered picture makes the lost link write an empty Alarm_Image to clear it.
    window.Alarm_Tag = QStringLiteral("Icon_Trffc_G.ico");
    View_Paint p = Washer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Comunicazione_Text"), QStringLiteral("Connection INTERRUPTED"));
    // The slider still shows the machine as switched on while the link is down.
    EXPECT_EQ(Of(p, "ON_OFF_Slider").Value, 1.0);
    EXPECT_EQ(Of(p, "Alarm_Image").Picture, QString());
    for (const Washer_Gauge_Controls& g : Washer_Gauges()) {
        EXPECT_EQ(Of(p, g.Fill).Visible, false) << g.Fill;
        EXPECT_TRUE(Caption(p, g.Label).endsWith(QStringLiteral(": ---"))) << g.Label;
    }
    for (const Washer_Mark_Controls& m : Washer_Marks()) {
        EXPECT_EQ(Of(p, m.Fill).Visible, false);
        EXPECT_EQ(Of(p, m.Mark_Label).Visible, false);
    }
    r.Enabled = false;
    p = Washer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Comunicazione_Text"), QStringLiteral("DISABLED machine"));
    EXPECT_EQ(Of(p, "Stato_Comunicazione_Text").Back_Color, 0x123456);
    EXPECT_EQ(Of(p, "ON_OFF_Slider").Value, 0.0);
}

}  // namespace

}  // namespace washer_live_paint_test
