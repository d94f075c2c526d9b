/*
 * Tests the helpers that read dates and times from archive header fields and write them back as
 * short texts, plus two number helpers. Read_Header_Date and Read_Header_Time share a Header_Parts
 * that keeps the last parts read. For a field of unexpected length, Keep_Previous reuses those
 * parts, Zero uses zeros, and the default gives no value.
 */
#include <gtest/gtest.h>

#include "core/common/archive_dates.h"
#include "core/common/numbers.h"
#include "support/temp_app_dir.h"

namespace archive_dates_test {

// Years 80 to 99 fall in the 1900s and 0 to 79 in the 2000s, so the pivot sits between 79 and 80.
TEST(Archive_Dates, two_digit_years_read_from_1980_to_2079) {
    struct Case {
        int two_digits, year;
    } cases[] = {{80, 1980}, {99, 1999}, {0, 2000}, {24, 2024}, {29, 2029}, {30, 2030}, {79, 2079}};
    for (const Case& c : cases) EXPECT_EQ(Four_Digit_Year(c.two_digits), c.year) << c.two_digits;
}

// A five-digit text is a six-digit one that lost its leading zero: "10324" is day 1, month 03,
// year 24. Parts out of range carry over: day 32 of January is 1 February, month 13 of 2024 is
// January 2025, 30 February 2024 is 1 March, and day 0 is the last day of the month before.
TEST(Archive_Dates, header_dates_read_six_and_five_digits_and_carry_over) {
    struct Case {
        const char* text;
        QDate date;
    } cases[] = {
        {"150324", QDate(2024, 3, 15)}, {"10324", QDate(2024, 3, 1)},   {"010130", QDate(2030, 1, 1)},
        {"311299", QDate(1999, 12, 31)}, {"010180", QDate(1980, 1, 1)}, {"311279", QDate(2079, 12, 31)},
        {"320124", QDate(2024, 2, 1)},  {"011324", QDate(2025, 1, 1)},  {"300224", QDate(2024, 3, 1)},
        {"000124", QDate(2023, 12, 31)}, {"10524", QDate(2024, 5, 1)},
    };
    for (const Case& c : cases) {
        Header_Parts parts;
        EXPECT_EQ(Read_Header_Date(QString::fromLatin1(c.text), parts), c.date) << c.text;
    }
}

TEST(Archive_Dates, header_dates_of_other_lengths_follow_the_callers_choice) {
    Header_Parts parts;
    EXPECT_EQ(Read_Header_Date(QStringLiteral("1503"), parts), std::nullopt);
    EXPECT_EQ(Read_Header_Date(QStringLiteral("150324"), parts), QDate(2024, 3, 15));
    // The stop date of a washer cycle written wrongly takes the start date's parts.
    EXPECT_EQ(Read_Header_Date(QStringLiteral("1"), parts, Unknown_Length::Keep_Previous), QDate(2024, 3, 15));
    // Parts 0 are day 0 of month 0 of 2000: the day before 1 December 1999.
    EXPECT_EQ(Read_Header_Date(QString(), parts, Unknown_Length::Zero), QDate(1999, 11, 30));
    // Month 0 of 2024 is December 2023, so month -1 is November 2023.
    EXPECT_EQ(Read_Header_Date(QStringLiteral("01-124"), parts), QDate(2023, 11, 1));  // month -1
    EXPECT_EQ(Read_Header_Date(QStringLiteral("0101-1"), parts), std::nullopt);       // year -1
}

// Digits are taken in pairs from the right as seconds, minutes and hours, so "512" is 5 minutes 12
// seconds. Overflowing parts add up ("006100" is 61 minutes) and the total wraps at a day
// ("240005" is 5 seconds).
TEST(Archive_Dates, header_times_read_from_the_right_with_leading_zeros_lost) {
    struct Case {
        const char* text;
        int seconds;
    } cases[] = {
        {"093015", 9 * 3600 + 30 * 60 + 15}, {"93015", 9 * 3600 + 30 * 60 + 15}, {"0512", 5 * 60 + 12},
        {"512", 5 * 60 + 12},                {"15", 15},                           {"7", 7},
        {"235959", 86399},                   {"000000", 0},                        {"006100", 3600 + 60},
        {"240005", 5},                       {"000075", 75},
    };
    for (const Case& c : cases) {
        Header_Parts parts;
        EXPECT_EQ(Read_Header_Time(QString::fromLatin1(c.text), parts), c.seconds) << c.text;
    }
}

TEST(Archive_Dates, header_times_of_other_lengths_follow_the_callers_choice) {
    Header_Parts parts;
    // Seven digits and the empty text both give no value by default. Keep_Previous returns the
    // time last read, 10:15:00; Zero returns 0.
    EXPECT_EQ(Read_Header_Time(QStringLiteral("1234567"), parts), std::nullopt);
    EXPECT_EQ(Read_Header_Time(QString(), parts), std::nullopt);
    EXPECT_EQ(Read_Header_Time(QStringLiteral("101500"), parts), 10 * 3600 + 15 * 60);
    EXPECT_EQ(Read_Header_Time(QString(), parts, Unknown_Length::Keep_Previous), 10 * 3600 + 15 * 60);
    EXPECT_EQ(Read_Header_Time(QStringLiteral("1234567"), parts, Unknown_Length::Zero), 0);
}

// Seconds_Time_Text wraps both ways around a day: 86401 gives 00:00:01 and -1 gives 23:59:59.
TEST(Archive_Dates, dates_and_times_are_written_in_two_digit_fields) {
    Temp_App_Dir app;
    EXPECT_EQ(Short_Date_Text(QDate(2024, 3, 5)), QStringLiteral("05/03/24"));
    EXPECT_EQ(Short_Date_Text(QDate(2030, 1, 1)), QStringLiteral("01/01/30"));
    EXPECT_EQ(Short_Date_Text(kDate_Zero), QStringLiteral("30/12/99"));
    EXPECT_EQ(Long_Date_Text(QDate(2024, 3, 5), u'.'), QStringLiteral("05.03.2024"));
    EXPECT_EQ(Seconds_Time_Text(10 * 3600 + 5 * 60 + 38), QStringLiteral("10:05:38"));
    EXPECT_EQ(Seconds_Time_Text(86400 + 1), QStringLiteral("00:00:01"));
    EXPECT_EQ(Seconds_Time_Text(-1), QStringLiteral("23:59:59"));
}

// Reads the longest decimal prefix after any leading spaces. With no exponent, "1e2" reads as 1;
// text without digits reads as 0. A comma counts as the decimal point only when the second
// argument is true.
TEST(Numbers, leading_decimal_reads_no_exponent) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1e2", 1}, {" 121.3 °C", 121.3}, {"-0.85", -0.85}, {"N.A.", 0}, {"", 0}, {"2.5.1", 2.5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Leading_Decimal(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_DOUBLE_EQ(Leading_Decimal(u"80,5"), 80);
    EXPECT_DOUBLE_EQ(Leading_Decimal(u"80,5", true), 80.5);
}

// Ties go to the even neighbour (40000.5 gives 40000, 40001.5 gives 40002). Any value that rounds
// outside the 32-bit signed range gives no value.
TEST(Numbers, longs_round_halves_to_even_and_reject_the_out_of_range) {
    struct Case {
        double value;
        std::optional<int32_t> result;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {40000.5, 40000}, {40001.5, 40002},
        {2147483647.0, 2147483647}, {2147483647.5, std::nullopt}, {-2147483648.0, -2147483648LL},
        {-2147483649.0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(To_Long(c.value), c.result) << c.value;
}

}  // namespace archive_dates_test
