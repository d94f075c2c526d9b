/*
 * Tests number and time formatting: Format_Number with zero-digit patterns, General_Number,
 * Time_Of_Day_Text and Duration_Text. The decimal separator is shared state: Set_Decimal_Separator
 * changes it and Reset_Formats returns it to the system locale's. The tests that touch it first
 * make a Temp_App_Dir.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "core/common/formats.h"
#include "support/temp_app_dir.h"

namespace formats_test {

// Digits before the point set the minimum integer width, zero-padded, and digits after it set the
// fixed decimals. Ties round away from zero (-2.5 gives -3). The sign stays even when the rounded
// value is zero (-0.001 gives -00.00). Values wider than the pattern grow it (1234567 stays
// whole). A carry can widen the text, as 99.95 becomes 100.0.
TEST(Formats, patterns_pad_round_half_away_from_zero_and_keep_the_sign) {
    Temp_App_Dir app;
    Set_Decimal_Separator(QStringLiteral("."));
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {121.5, "000.0", "121.5"},
        {134.1, "000.0", "134.1"},
        {2.05, "00.00", "02.05"},
        {-0.85, "00.00", "-00.85"},
        {-0.1, "00.00", "-00.10"},
        {935 * 0.1, "000.0", "093.5"},  // 93.50000000000001
        {-5, "000.0", "-005.0"},
        {0.05, "00.00", "00.05"},
        {99.95, "000.0", "100.0"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},  // taken to 15 digits before rounding
        {-0.001, "00.00", "-00.00"},
        {12345, "000000", "012345"},
        {1234567, "000000", "1234567"},
        {-123, "000000", "-000123"},
        {57, "00000", "00057"},
        {0, "0000", "0000"},
        {7, "00", "07"},
        {-1, "0", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format_Number(c.value, c.pattern).toStdString(), c.text) << c.value;
}

TEST(Formats, the_decimal_separator_is_the_locale_setting_and_resets_to_the_system_one) {
    Temp_App_Dir app;
    EXPECT_EQ(Decimal_Separator(), QLocale::system().decimalPoint());
    Set_Decimal_Separator(QStringLiteral(","));
    // Only the decimal point changes; no grouping separator appears, so 12345 stays 012345.
    EXPECT_EQ(Format_Number(121.3, "000.0"), QStringLiteral("121,3"));
    EXPECT_EQ(Format_Number(-0.1, "00.00"), QStringLiteral("-00,10"));
    EXPECT_EQ(General_Number(121.5f, 7), QStringLiteral("121,5"));
    EXPECT_EQ(Format_Number(12345, "000000"), QStringLiteral("012345"));
    Reset_Formats();
    EXPECT_EQ(Decimal_Separator(), QLocale::system().decimalPoint());
}

// With 7 digits, 121.3f prints as 121.3 instead of its exact binary value. The default precision
// likewise drops the tail of 0.1 + 0.2. Minus zero prints as 0.
TEST(Formats, general_numbers_are_the_shortest_text_of_the_value) {
    Temp_App_Dir app;
    Set_Decimal_Separator(QStringLiteral("."));
    EXPECT_EQ(General_Number(134.0f, 7), QStringLiteral("134"));
    EXPECT_EQ(General_Number(121.3f, 7), QStringLiteral("121.3"));  // not 121.3000030517578
    EXPECT_EQ(General_Number(-1), QStringLiteral("-1"));
    EXPECT_EQ(General_Number(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(General_Number(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(General_Number(-0.0), QStringLiteral("0"));
}

TEST(Formats, times_of_day_are_two_digits_each) {
    EXPECT_EQ(Time_Of_Day_Text(10, 30, 45), QStringLiteral("10:30:45"));
    EXPECT_EQ(Time_Of_Day_Text(9, 5, 7), QStringLiteral("09:05:07"));
    EXPECT_EQ(Time_Of_Day_Text(0, 0, 0), QStringLiteral("00:00:00"));
}

TEST(Formats, durations_are_minutes_and_seconds_up_to_an_hour_then_hours_minutes_seconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},      {303, "5:03"},        {754, "12:34"},     {3599, "59:59"},  {3600, "1:00:00"},
        {3725, "1:02:05"}, {3900, "1:05:00"},   {90000, "25:00:00"}, {-65, "-1:05"}, {-3600, "-1:00:00"},
        {599.6, "10:00"},
    };
    // Duration_Text takes days, hence the division by 86400. Below an hour it prints m:ss, from an
    // hour on h:mm:ss, and hours do not wrap (90000 s gives 25:00:00). Seconds are rounded first,
    // so 599.6 becomes 600, printed as 10:00.
    for (const auto& c : cases)
        EXPECT_EQ(Duration_Text(c.seconds / 86400.0), QString::fromLatin1(c.text)) << c.seconds;
}

}  // namespace formats_test
