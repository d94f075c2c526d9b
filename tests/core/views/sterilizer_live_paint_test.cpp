/*
 * Checks Sterilizer_Live_Paint, which turns a sterilizer record and the window's remembered state
 * into a View_Paint listing only the controls it changes. The tests cover state and step texts,
 * durations and the time bar, set-point marks on their scales, alarm lights, and the unlinked,
 * interrupted and disabled views. The helpers tell a control left out of the paint, or a property
 * left unset, from one set to a value: Caption gives "<untouched>", while Colour and Shown give
 * nullopt.
 */
#include <gtest/gtest.h>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/views/sterilizer_live_paint.h"

namespace sterilizer_live_paint_test {

namespace {

class Sterilizer_Paint : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        // A fixed "." separator makes expected numbers such as "121.0" and "0.00" use a dot;
        // Reset_Formats undoes it after each test.
        Set_Decimal_Separator(QStringLiteral("."));
        r.Name = QStringLiteral("Steri 1");
        r.Enabled = true;
        r.Station_Address = 5;
        r.IP_Address = QStringLiteral("127.0.0.21");
        // A default colour unlike red and green shows where a control falls back to the window's
        // own colour.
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
    std::optional<int32_t> Colour(const View_Paint& p, const char* control) {
        const Control_Paint* c = p.Find(QLatin1String(control));
        return c ? c->Back_Color : std::nullopt;
    }
    std::optional<bool> Shown(const View_Paint& p, const char* control) {
        const Control_Paint* c = p.Find(QLatin1String(control));
        return c ? c->Visible : std::nullopt;
    }
    Sterilizer_Record r;
    Sterilizer_Window_State window;
};

TEST_F(Sterilizer_Paint, state_codes_name_the_state_and_colour_it_or_show_the_code_in_red) {
    const struct {
        int32_t kind;
        int32_t code;
        const char* text;
        std::optional<int32_t> colour;
    } cases[] = {
        {Kind_Hakko, 27, "???? (27)", kColor_Red},
        {Kind_Hakko, 1, "Awaiting print program", 0x123456},
        {Kind_Hakko, 13, "Interruption time", 0x123456},
        {Kind_Hakko, 30, "???? (30)", kColor_Red},
        {Kind_Hakko, -4, "???? (-4)", kColor_Red},
        {Kind_PCD, 1, "Alarm on", kColor_Red},
        {Kind_PCD, 4, "AUTOMATIC: press START key", kColor_Green},
        {Kind_PCD, 16, "Vacuum seal test", kColor_Green},
        {Kind_PCD, 28, "Automatic cycle under way", kColor_Green},
        {Kind_PCD, 10, "Awaiting opening conditions", 0x123456},
        {Kind_PCD, 7, "???? (7)", kColor_Red},
        {Kind_PCD, 17, "???? (17)", kColor_Red},
        {Kind_PCD, 27, "???? (27)", kColor_Red},
        {Kind_PCD, 31, "???? (31)", kColor_Red},
    };
    r.Hakko_Status = 1;
    for (const auto& c : cases) {
        r.Kind = c.kind;
        r.Status_Code = c.code;
        const View_Paint p = Sterilizer_Live_Paint(r, window);
        EXPECT_EQ(Caption(p, "Stato_Text"), QString::fromLatin1(c.text)) << c.kind << '/' << c.code;
        EXPECT_EQ(Colour(p, "Stato_Text"), c.colour) << c.kind << '/' << c.code;
    }
}

TEST_F(Sterilizer_Paint, step_codes_of_the_two_kinds_run_one_apart) {
    const struct {
        int32_t kind;
        int16_t step;
        const char* text;
    } cases[] = {
        {Kind_PCD, 0, "SEAL CONTROL"}, {Kind_PCD, 6, "COOLING"}, {Kind_PCD, 7, "????"},
        {Kind_Hakko, 0, "---"},        {Kind_Hakko, 1, "SEAL CONTROL"}, {Kind_Hakko, 7, "COOLING"},
        {Kind_Hakko, 8, "????"},       {Kind_Hakko, -1, "????"},
    };
    r.Status_Code = 2;
    r.Hakko_Status = 1;
    for (const auto& c : cases) {
        r.Kind = c.kind;
        r.Step_Code = c.step;
        EXPECT_EQ(Caption(Sterilizer_Live_Paint(r, window), "Codice_Passo_Text"), QString::fromLatin1(c.text));
    }
}

TEST_F(Sterilizer_Paint, durations_switch_to_hours_above_59_59_and_the_bar_shows_the_elapsed_share) {
    r.Kind = Kind_Hakko;
    r.Hakko_Status = 1;
    r.Status_Code = 5;
    // Times are fractions of a day, so this is 3599 s. Up to 59:59 the text is minutes and
    // seconds, and one second more gives 1:00:00.
    r.Max_Time = 3599 / 86400.0;
    r.Remaining_Time = 3600 / 86400.0;
    View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Max_Tempo_Label"), QStringLiteral("59:59"));
    EXPECT_EQ(Caption(p, "Tempo_Rimanente_Label"), QStringLiteral("1:00:00"));

    r.Max_Time = 600 / 86400.0;
    // Remaining equal to total means nothing has elapsed, so the bar and the remaining time are
    // hidden.
    r.Remaining_Time = 600 / 86400.0;
    p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Shown(p, "Time_Bar"), false);
    EXPECT_EQ(Shown(p, "Tempo_Rimanente_Label"), false);

    r.Remaining_Time = 0;
    p = Sterilizer_Live_Paint(r, window);
    // With 0 of 600 s left the elapsed share is (600 - 0) / 600, so the bar stands at 100.
    EXPECT_EQ(p.Find("Time_Bar")->Value, 100.0);
    EXPECT_EQ(Shown(p, "Time_Bar"), true);

    // A PCD machine never gets a total time: "0:00" and no bar.
    r.Kind = Kind_PCD;
    r.Max_Time = 0;
    p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Max_Tempo_Label"), QStringLiteral("0:00"));
    EXPECT_EQ(Shown(p, "Time_Bar"), false);
}

// Marks sit at 270 plus the set point's share of the 4665-wide scale, held at its ends.
TEST_F(Sterilizer_Paint, set_point_marks_sit_on_the_scale_and_stay_on_the_bar) {
    r.Kind = Kind_PCD;
    r.Status_Code = 28;
    r.Chamber_Temp_Set = 200;    // beyond 150: the right end
    r.Chamber_Pressure_Set = 0;  // shown at the place of 0 bar
    r.Jacket_Temp_Set = 0;       // hidden
    const View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(p.Find("Temp_SP_Line")->Left, 270 + 4665);
    EXPECT_EQ(Shown(p, "Temp_SP_Line"), true);
    // -1 to 3: 4665 x 1 / 4 = 1166.25.
    EXPECT_EQ(p.Find("Pressione_SP_Line")->Left, 270 + 1166);
    EXPECT_EQ(Shown(p, "Pressione_SP_Line"), true);
    EXPECT_EQ(Shown(p, "Temp_Intercapedine_SP_Line"), false);
    // A hidden mark is parked at 240, which is 30 left of where the scale begins.
    EXPECT_EQ(p.Find("Temp_Intercapedine_SP_Line")->Left, 270 - 30);
    // Pressure set points are written with two decimals.
    EXPECT_EQ(Caption(p, "Pressione_Camera_Progr_Label"), QStringLiteral("Programmed: 0.00"));
}

// The window's scale captions set the ends. 2.1 on a 0-to-4 scale is 0.525 of 4665, which is
// 2449.125, and the expected 2689 counts that from 240 instead of 270.
TEST_F(Sterilizer_Paint, network_attached_pressure_mark_of_2_1_bar_on_0_to_4_is_at_2689) {
    r.Kind = Kind_QD;
    r.Modbus_Status = 1;
    r.Step_Code = 3;
    r.Chamber_Pressure_Set = 2.1f;
    window.Chamber_Pressure.Min_Caption = QStringLiteral("0");
    window.Chamber_Pressure.Max_Caption = QStringLiteral("4");
    const View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(p.Find("Pressione_SP_Line")->Left, 2689);
    EXPECT_EQ(Shown(p, "Pressione_SP_Line"), true);
    EXPECT_EQ(Shown(p, "Temp_SP_Line"), false);
}

// A QD alarm shows its code in brackets followed by an empty text, with a red light. Alarm_State
// -1 reads No active alarm on green.
TEST_F(Sterilizer_Paint, network_attached_alarm_shows_its_code_and_text_and_the_light_knows_red_and_green) {
    r.Kind = Kind_QD;
    r.Modbus_Status = 1;
    r.Alarm_State = 12;
    View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Text"), QStringLiteral("(12) "));
    EXPECT_EQ(Colour(p, "Stato_Text"), kColor_Red);
    EXPECT_EQ(p.Find("Alarm_Image")->Picture, QStringLiteral("Icon_Trffc_R.ico"));

    r.Alarm_State = -1;
    p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Text"), QStringLiteral("No active alarm"));
    EXPECT_EQ(Colour(p, "Stato_Text"), kColor_Green);
    EXPECT_EQ(p.Find("Alarm_Image")->Picture, QStringLiteral("Icon_Trffc_R.ico"));

    // A record never filled: the idle layout with step 0.
    r.Alarm_State = 0;
    window.Alarm_Tag = QStringLiteral("Icon_Trffc_G.ico");
    p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Codice_Passo_Text"), QStringLiteral("0 - "));
    EXPECT_EQ(Caption(p, "Commessa_Text"), QStringLiteral("- - -"));
    EXPECT_EQ(Caption(p, "Max_Tempo_Label"), QStringLiteral("--:--"));
    EXPECT_EQ(p.Find("Alarm_Image"), nullptr);  // the light shown already: nothing loaded
}

// Hakko alarm 2 gives a yellow light and leaves the state text. Hakko alarm 1 gives a red light
// and ALARM ON, even at status 0. A PCD with a second alarm word reads ALARM ON, while PCD alarm 5
// reddens the light but keeps Doors open. The unlinked kind reddens its light for the second word
// and leaves the state text alone.
TEST_F(Sterilizer_Paint, lights_warnings_and_the_second_alarm_word) {
    const struct {
        int32_t kind;
        int32_t status;
        int32_t alarm;
        int32_t alarm_2;
        const char* light;
        const char* state;
    } cases[] = {
        {Kind_Hakko, 5, 2, 0, "Icon_Trffc_Y.ico", "Awaiting jacket temperature"},
        {Kind_Hakko, 5, 1, 0, "Icon_Trffc_R.ico", "ALARM ON"},
        {Kind_Hakko, 0, 1, 0, "Icon_Trffc_R.ico", "ALARM ON"},
        {Kind_PCD, 0, 0, 4, "Icon_Trffc_R.ico", "ALARM ON"},
        {Kind_PCD, 0, 0, 0, "Icon_Trffc_G.ico", "- - -"},
        {Kind_PCD, 3, 5, 0, "Icon_Trffc_R.ico", "Doors open"},
        {Kind_Unlinked, 3, 0, 1, "Icon_Trffc_R.ico", "<untouched>"},
    };
    for (const auto& c : cases) {
        r.Kind = c.kind;
        r.Hakko_Status = 1;
        r.Status_Code = c.status;
        r.Alarm_State = c.alarm;
        r.Alarm_State_2 = c.alarm_2;
        const View_Paint p = Sterilizer_Live_Paint(r, window);
        EXPECT_EQ(p.Find("Alarm_Image")->Picture, QString::fromLatin1(c.light)) << c.kind << '/' << c.status;
        EXPECT_EQ(Caption(p, "Stato_Text"), QString::fromLatin1(c.state)) << c.kind << '/' << c.status;
    }
}

TEST_F(Sterilizer_Paint, unlinked_kind_paints_only_its_address_and_numbers_and_keeps_step_and_state) {
    r.Kind = Kind_Unlinked;
    r.Number = 120;
    r.Status_Code = 4;
    r.Program_Number = 31;
    r.Chamber_Temp = 121.04f;
    const View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Indirizzo_Text"), QStringLiteral("5"));
    EXPECT_EQ(Caption(p, "Programma_Text"), QStringLiteral("31 - ???"));
    EXPECT_EQ(Caption(p, "Temp_Camera_Contr_Label"), QStringLiteral("Control: 121.0"));
    EXPECT_EQ(p.Find("Codice_Passo_Text"), nullptr);
    EXPECT_EQ(p.Find("Stato_Text"), nullptr);
    EXPECT_EQ(Caption(p, "Stato_Comunicazione_Text"), QStringLiteral("Connection OK"));
}

TEST_F(Sterilizer_Paint, a_lost_link_clears_texts_gauges_marks_and_light_but_keeps_the_time_bar_as_it_was) {
    r.Kind = Kind_Hakko;
    r.Hakko_Status = 0;
    // Alarm_Tag names the picture already on screen, so the lost link writes an empty Alarm_Image
    // to clear it.
    window.Alarm_Tag = QStringLiteral("Icon_Trffc_R.ico");
    View_Paint p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Comunicazione_Text"), QStringLiteral("Connection INTERRUPTED"));
    EXPECT_EQ(Colour(p, "Stato_Comunicazione_Text"), kColor_Red);
    // The enabled machine's On command stays pressed while the link is down.
    EXPECT_EQ(p.Find("On_Command")->Pressed, 1);
    EXPECT_EQ(Caption(p, "Stato_Text"), QStringLiteral("- - -"));
    EXPECT_EQ(Colour(p, "Stato_Text"), 0x123456);
    EXPECT_EQ(p.Find("Alarm_Image")->Picture, QString());
    EXPECT_EQ(Shown(p, "Temperatura_Camera_Controllo_Bar"), false);
    EXPECT_EQ(Shown(p, "Pressione_SP_Line"), false);
    EXPECT_EQ(Caption(p, "Temp_Camera_Registr_Label"), QStringLiteral("Recorder: ---"));
    EXPECT_EQ(Caption(p, "Temp_Intercapedine_Progr_Label"), QStringLiteral("Programmed: ---"));
    // The bar's value is reset to 0, but its visibility is not touched.
    EXPECT_EQ(p.Find("Time_Bar")->Value, 0.0);
    EXPECT_EQ(Shown(p, "Time_Bar"), std::nullopt);

    r.Enabled = false;
    // With no picture remembered, nothing is written to Alarm_Image.
    window.Alarm_Tag.clear();
    p = Sterilizer_Live_Paint(r, window);
    EXPECT_EQ(Caption(p, "Stato_Comunicazione_Text"), QStringLiteral("DISABLED machine"));
    EXPECT_EQ(Colour(p, "Stato_Comunicazione_Text"), 0x123456);
    EXPECT_EQ(p.Find("Off_Command")->Pressed, 1);
    EXPECT_EQ(p.Find("Alarm_Image"), nullptr);
}

}  // namespace

}  // namespace sterilizer_live_paint_test
