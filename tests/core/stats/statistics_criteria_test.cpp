/*
 * Tests the statistics criteria helpers. Date separators, masks and empty texts come from a date
 * pattern. Typed date-box text is checked and normalised. Preset options give date ranges for a
 * given "today". Typed temperatures become whole numbers. Machine and cycle name lists are built
 * from the machine tables. The list tests write into global machine tables, so their fixture
 * resets those tables both before and after each test, which keeps one test's names out of the
 * next.
 */
#include <gtest/gtest.h>

#include "core/settings/machine_tables.h"
#include "core/stats/statistics_criteria.h"

namespace statistics_criteria_test {

namespace {

class Criteria_Lists : public ::testing::Test {
protected:
    void SetUp() override { Reset_Machine_Tables(); }
    void TearDown() override { Reset_Machine_Tables(); }
};

}  // namespace

// A pattern holding '/', '.' or '-' gives that character, while a pattern split only by spaces
// falls back to '/'.
TEST(Statistics_Criteria, the_separator_comes_from_the_pattern_or_is_a_slash) {
    EXPECT_EQ(Date_Separator(QStringLiteral("dd/MM/yy")), u'/');
    EXPECT_EQ(Date_Separator(QStringLiteral("M/d/yy")), u'/');
    EXPECT_EQ(Date_Separator(QStringLiteral("dd.MM.yy")), u'.');
    EXPECT_EQ(Date_Separator(QStringLiteral("yyyy-MM-dd")), u'-');
    EXPECT_EQ(Date_Separator(QStringLiteral("d MMM yyyy")), u'/');
    // The mask has one '#' per digit and the empty text one '_' per digit, each with the separator
    // given.
    EXPECT_EQ(Date_Mask(u'.'), QStringLiteral("##.##.####"));
    EXPECT_EQ(Empty_Date_Text(u'/'), QStringLiteral("__/__/____"));
}

// Impossible dates empty the box: 31 February, 29 February 2100 (not a leap year, unlike 2028),
// month 13, day 0 and a half-typed year. A one-digit day or month left with a trailing '_' is
// zero-padded, so "5_/3_/2026" becomes "05/03/2026".
TEST(Statistics_Criteria, a_date_box_keeps_valid_dates_in_the_normal_form_and_empties_the_rest) {
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {
        {"31/02/2026", "__/__/____"}, {"05/03/2026", "05/03/2026"}, {"5_/3_/2026", "05/03/2026"},
        {"29/02/2028", "29/02/2028"}, {"29/02/2100", "__/__/____"}, {"12/13/2026", "__/__/____"},
        {"01/01/26__", "__/__/____"}, {"__/__/____", "__/__/____"}, {"", "__/__/____"},
        {"00/01/2026", "__/__/____"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check_Date_Text(QString::fromUtf8(c.typed), u'/'), QString::fromUtf8(c.left)) << c.typed;
    // The separator passed in is used both to read the text and to write the result.
    EXPECT_EQ(Check_Date_Text(QStringLiteral("5_.3_.2026"), u'.'), QStringLiteral("05.03.2026"));
    // An empty box gives no date, so a caller can tell an unset bound from a set one.
    EXPECT_FALSE(Date_Box_Date(QStringLiteral("__/__/____"), u'/'));
    EXPECT_EQ(Date_Box_Date(QStringLiteral("05/03/2026"), u'/'), QDate(2026, 3, 5));
}

// Today is passed in rather than read from the clock, so month ends can be checked at fixed dates:
// leap February 2028 ends on the 29th, 2027 and 2100 on the 28th. Last_Month from 1 March 2028
// gives all of February.
TEST(Statistics_Criteria, date_options_take_month_ends_from_the_calendar) {
    using O = Date_Range_Option;
    const struct {
        O option;
        QDate today, from, to;
    } cases[] = {
        {O::Last_Month, {2027, 1, 15}, {2026, 12, 1}, {2026, 12, 31}},
        {O::Current_Month, {2028, 2, 10}, {2028, 2, 1}, {2028, 2, 29}},
        {O::Current_Month, {2027, 2, 10}, {2027, 2, 1}, {2027, 2, 28}},
        {O::Current_Month, {2100, 2, 3}, {2100, 2, 1}, {2100, 2, 28}},
        {O::Last_Month, {2100, 3, 31}, {2100, 2, 1}, {2100, 2, 28}},
        {O::Last_Month, {2028, 3, 1}, {2028, 2, 1}, {2028, 2, 29}},
        {O::Current_Month, {2026, 4, 30}, {2026, 4, 1}, {2026, 4, 30}},
        {O::Today, {2026, 12, 15}, {2026, 12, 15}, {2026, 12, 15}},
        {O::Current_Year, {2026, 6, 1}, {2026, 1, 1}, {2026, 12, 31}},
        {O::Last_Year, {2026, 6, 1}, {2025, 1, 1}, {2025, 12, 31}},
    };
    for (const auto& c : cases) {
        const auto range = Date_Range(c.option, c.today);
        // Date_Range returns an optional, so the test must stop before dereferencing an empty
        // result.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->first, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(range->second, c.to) << c.today.toString().toStdString();
    }
    // Free_Search has no preset range, so no pair is returned.
    EXPECT_FALSE(Date_Range(O::Free_Search, QDate(2026, 1, 1)));
}

// Halves go to the even neighbour (72.5 gives 72, 73.5 gives 74), -3.6 gives -4, and trailing
// letters and inner spaces are dropped. Text with no digits gives "0", empty text stays empty, and
// 99999 is clamped to 32767.
TEST(Statistics_Criteria, the_temperature_becomes_a_whole_number) {
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {{"72.5", "72"}, {"73.5", "74"}, {"85abc", "85"}, {"abc", "0"}, {"", ""},
                 {" 9 0 ", "90"}, {"-3.6", "-4"}, {"99999", "32767"}};
    for (const auto& c : cases)
        EXPECT_EQ(Normalize_Temperature_Text(QString::fromUtf8(c.typed)), QString::fromUtf8(c.left)) << c.typed;
}

TEST_F(Criteria_Lists, washer_programs_end_at_the_first_unread_and_repeats_show_once) {
    Washer_Count = 3;
    Washers[1].Name = QStringLiteral("W1");
    Washers[1].Programs[0].Name = QStringLiteral("Instruments");
    Washers[1].Programs[1].Name = QString();
    Washers[1].Programs[2].Name = QStringLiteral("Anaesthesia");
    Washers[2].Name = QStringLiteral("W2");  // its table never read: every name "???"
    Washers[3].Name = QStringLiteral("W3");
    Washers[3].Programs[0].Name = QStringLiteral("instruments");
    Washers[3].Programs[1].Name = QStringLiteral("Instruments");
    Washers[3].Programs[3].Name = QStringLiteral("after the gap");
    EXPECT_EQ(Criteria_Machine_Names(Statistics_Family::Washers), (QStringList{"W1", "W2", "W3"}));
    EXPECT_EQ(Criteria_Cycle_Names(Statistics_Family::Washers),
              (QStringList{"Instruments", "Anaesthesia", "instruments"}));
}

// Index 0 ("Zero") is skipped. Unlike washer programs, an empty sterilizer name is kept as "", and
// the list ends at the undefined index 3, before "Four".
TEST_F(Criteria_Lists, sterilizer_cycles_start_at_one_and_end_at_the_first_undefined) {
    Sterilizer_Count = 1;
    Sterilizers[1].Name = QStringLiteral("S1");
    Sterilizers[1].Cycles[0].Name = QStringLiteral("Zero");
    Sterilizers[1].Cycles[1].Name = QStringLiteral("Prion");
    Sterilizers[1].Cycles[2].Name = QString();
    Sterilizers[1].Cycles[4].Name = QStringLiteral("Four");
    EXPECT_EQ(Criteria_Cycle_Names(Statistics_Family::Sterilizers), (QStringList{"Prion", ""}));
}

// Neither sterilizer flag alone turns polling on; setting the washer flag does.
TEST_F(Criteria_Lists, polling_comes_back_only_with_a_polled_family) {
    EXPECT_FALSE(Polling_Configured());
    Has_Unlinked_Sterilizers = true;
    Has_Sterilizers = true;
    EXPECT_FALSE(Polling_Configured());
    Has_Washers = true;
    EXPECT_TRUE(Polling_Configured());
}

}  // namespace statistics_criteria_test
