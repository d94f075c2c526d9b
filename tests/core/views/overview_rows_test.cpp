/*
 * Checks the overview grid rows of sterilizers and washers: which machines get a row, how
 * switching all machines on or off spares those without one, and what the connection, order,
 * program and phase columns read for each kind, link state, alarm and cycle mode. The fixture
 * resets every module before and after each test, so the shared Sterilizers table and count never
 * carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "core/views/overview_rows.h"
#include "support/temp_app_dir.h"

namespace overview_rows_test {

namespace {

class Overview_Rows : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_All_Modules();
        // The expected captions below are texts of language 1.
        Language = 1;
    }
    void TearDown() override { Reset_All_Modules(); }
    // An unset column reads "<untouched>", so a column the painter skips fails instead of matching
    // an empty text.
    static QString Text(const Grid_Row_Paint& row, int column) { return row.Text[column].value_or("<untouched>"); }
};

// Index 2 carries number 120. The grid lists indices 1, 3, 4 and 5, and its row paint is empty.
// The switch-off leaves it enabled from the switch-on before it.
TEST_F(Overview_Rows, a_machine_numbered_100_or_more_has_no_row_wherever_it_stands_and_is_never_switched_off) {
    Sterilizer_Count = 5;
    const int16_t numbers[] = {1, 120, 3, 4, 5};
    // The table is used from index 1, so machine i takes numbers[i - 1].
    for (int i = 1; i <= 5; ++i) Sterilizers[i].Number = numbers[i - 1];
    EXPECT_EQ(Sterilizer_Grid_Machines(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_FALSE(Sterilizer_Row_Paint(Sterilizers[2]).has_value());

    Enable_All_Sterilizers(true);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Sterilizers[i].Enabled) << i;
    Enable_All_Sterilizers(false);
    EXPECT_TRUE(Sterilizers[2].Enabled);
    for (int i : {1, 3, 4, 5}) EXPECT_FALSE(Sterilizers[i].Enabled) << i;
}

TEST_F(Overview_Rows, sterilizer_rows_by_kind) {
    Sterilizer_Record r;
    r.Enabled = true;
    r.Codice_Commessa = QStringLiteral("WO-17");
    r.Cycles[3].Name = QStringLiteral("PRION");
    const struct {
        int32_t kind;
        int32_t status;
        int16_t step;
        int32_t alarm;
        int32_t program;
        const char* order;
        const char* program_text;
        const char* phase;
        int32_t phase_colour;
    } cases[] = {
        {Kind_Hakko, 0, 0, 0, 3, "- - -", "3 - PRION", "- - -", kGrid_Neutral},
        {Kind_Hakko, 4, 2, 0, 3, "WO-17", "3 - PRION", "HOMOGENIZATION", kGrid_Neutral},
        {Kind_Hakko, 4, 3, 1, 3, "WO-17", "3 - PRION", "ALARM ON", kColor_Red},
        {Kind_PCD, 5, 0, 0, 31, "WO-17", "31 - ???", "SEAL CONTROL", kGrid_Neutral},
        {Kind_PCD, 5, 7, 0, -1, "WO-17", "-1 - ???", "????", kGrid_Neutral},
        {Kind_PCD, 1, 2, 0, 3, "WO-17", "3 - PRION", "ALARM ON", kColor_Red},
        {Kind_PCD, 3, 2, 5, 3, "WO-17", "3 - PRION", "STERILIZATION", kGrid_Neutral},
    };
    for (const auto& c : cases) {
        r.Kind = c.kind;
        r.PCD_Status = 0;
        // Both kinds get their link from Hakko_Status, with PCD_Status at 0, and each row still
        // reads Connection OK on green.
        r.Hakko_Status = 1;
        r.Status_Code = c.status;
        r.Step_Code = c.step;
        r.Alarm_State = c.alarm;
        r.Program_Number = c.program;
        const Grid_Row_Paint row = *Sterilizer_Row_Paint(r);
        EXPECT_EQ(Text(row, 1), QStringLiteral("Connection OK"));
        EXPECT_EQ(row.Back_Color[1], kColor_Green);
        EXPECT_EQ(Text(row, 2), QString::fromLatin1(c.order));
        EXPECT_EQ(Text(row, 3), QString::fromLatin1(c.program_text));
        EXPECT_EQ(Text(row, 4), QString::fromLatin1(c.phase)) << c.kind << '/' << c.status;
        EXPECT_EQ(row.Back_Color[4], c.phase_colour) << c.kind << '/' << c.status;
    }
}

// A QD machine links through Modbus_Status and names its program and step from the record's own
// strings. At step 0 the order reads "- - -". At step 2 the work order shows, and alarm state 2
// reads ALARM ON on red.
TEST_F(Overview_Rows, network_attached_rows_show_what_the_machine_sends) {
    Sterilizer_Record r;
    r.Kind = Kind_QD;
    r.Enabled = true;
    r.Modbus_Status = 1;
    r.Program_Number = 4;
    r.Program_Name = QStringLiteral("B 134");
    r.Step_Name = QStringLiteral("IDLE");
    r.Codice_Commessa = QStringLiteral("WO-9");
    Grid_Row_Paint row = *Sterilizer_Row_Paint(r);
    EXPECT_EQ(Text(row, 2), QStringLiteral("- - -"));
    EXPECT_EQ(Text(row, 3), QStringLiteral("4 - B 134"));
    EXPECT_EQ(Text(row, 4), QStringLiteral("0 - IDLE"));
    r.Step_Code = 2;
    r.Alarm_State = 2;
    row = *Sterilizer_Row_Paint(r);
    EXPECT_EQ(Text(row, 2), QStringLiteral("WO-9"));
    EXPECT_EQ(Text(row, 4), QStringLiteral("ALARM ON"));
    EXPECT_EQ(row.Back_Color[4], kColor_Red);
}

// Losing the link turns columns 2 to 4 into "- - -" and the red phase back to neutral; disabling
// then paints the connection text neutral as well.
TEST_F(Overview_Rows, a_lost_link_after_a_red_alarm_makes_the_phase_neutral_again) {
    Sterilizer_Record r;
    r.Kind = Kind_Hakko;
    r.Enabled = true;
    r.Hakko_Status = 1;
    r.Alarm_State = 1;
    EXPECT_EQ(Sterilizer_Row_Paint(r)->Back_Color[4], kColor_Red);
    r.Hakko_Status = 0;
    const Grid_Row_Paint row = *Sterilizer_Row_Paint(r);
    EXPECT_EQ(Text(row, 1), QStringLiteral("Connection INTERRUPTED"));
    EXPECT_EQ(row.Back_Color[1], kColor_Red);
    for (int c = 2; c <= 4; ++c) EXPECT_EQ(Text(row, c), QStringLiteral("- - -"));
    EXPECT_EQ(row.Back_Color[4], kGrid_Neutral);
    r.Enabled = false;
    EXPECT_EQ(Text(*Sterilizer_Row_Paint(r), 1), QStringLiteral("DISABLED machine"));
    EXPECT_EQ(Sterilizer_Row_Paint(r)->Back_Color[1], kGrid_Neutral);
}

TEST_F(Overview_Rows, washer_rows_show_order_and_program_only_while_a_cycle_runs) {
    Washer_Record r;
    r.Enabled = true;
    r.Hakko_Status = 1;
    r.Codice_Commessa = QStringLiteral("WO-3");
    r.Programs[2].Name = QStringLiteral("STANDARD");
    r.Programs[2].Steps[0].Name = QStringLiteral("PRE-WASHING");
    const struct {
        int32_t mode;
        uint8_t program;
        uint8_t step;
        int32_t alarm;
        const char* order;
        const char* program_text;
        const char* phase;
    } cases[] = {
        {0, 2, 24, 0, "- - -", "- - -", "24 - END CYCLE"},
        {0, 2, 0, 0, "- - -", "- - -", "???"},
        {2, 2, 1, 0, "WO-3", "2 - STANDARD", "1 - PRE-WASHING"},
        {8, 70, 1, 0, "WO-3", "70 - ???", "1 - ???"},
        {3, 2, 1, 1, "WO-3", "2 - STANDARD", "ALARM ON"},
        {16, 2, 1, 1, "- - -", "- - -", "ALARM ON"},
    };
    for (const auto& c : cases) {
        r.Cycle_Mode = c.mode;
        r.Program_Number = c.program;
        r.Step_Number = c.step;
        r.Alarm_State = c.alarm;
        const Grid_Row_Paint row = Washer_Row_Paint(r);
        EXPECT_EQ(Text(row, 2), QString::fromLatin1(c.order)) << c.mode;
        EXPECT_EQ(Text(row, 3), QString::fromLatin1(c.program_text)) << c.mode;
        EXPECT_EQ(Text(row, 4), QString::fromLatin1(c.phase)) << c.mode;
    }
}

}  // namespace

}  // namespace overview_rows_test
