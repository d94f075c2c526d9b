/*
 * Pins down how text becomes a number. Text_Value reads a whole setting, ignores blanks inside it,
 * and takes &H and &O prefixes as hexadecimal and octal. Leading_Number reads only the number at
 * the start. To_Integer rounds to a 16-bit integer or gives nothing. Long digit runs must come out
 * as strtod reads them in all three readers.
 */
#include <gtest/gtest.h>
#include <cstdlib>

#include "core/common/numbers.h"

namespace numbers_test {

// Some traced cases: "12,5" stops at the comma for 12, and "2D2" takes D as an exponent for 200.
// "&HFFFF" comes out -1 as a signed 16-bit value, while "&H1FFFF", too wide for that, stays
// 131071.
TEST(Numbers, text_value_reads_like_the_settings_always_were) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"10", 10},         {" 1 2 ", 12},      {"\t3\n4", 34},   {"2.5", 2.5},     {"-7.25", -7.25},
        {"+3", 3},          {"12,5", 12},       {"1.2.3", 1.2},   {"abc", 0},       {"", 0},
        {"1e3", 1000},      {"2D2", 200},       {"1e", 1},        {"&H10", 16},     {"&hff", 255},
        {"&HFFFF", -1},     {"&O17", 15},       {"&X1", 0},       {"134 °C", 134},  {".5", 0.5},
        {"-", 0},           {"40000", 40000},   {"&H1FFFF", 131071},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Text_Value(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Unlike Text_Value, a blank ends the number, so "12 1.3" gives 12. An &H prefix is not read here
// and gives 0.
TEST(Numbers, leading_number_reads_only_the_number_at_the_start) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"121.3", 121.3}, {"  -2.5", -2.5}, {"12 1.3", 12}, {"&H10", 0}, {"abc", 0}, {"", 0},
        {"134.0 C", 134}, {"1e2", 100}, {".5", 0.5}, {"1.2.3", 1.2}, {"\t7", 7}, {"+3", 3},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Leading_Number(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Halves go to the even neighbour. 32767.5 rounds to 32768 and is refused, while -32768.5 rounds
// to -32768 and is kept. Text_To_Integer gives 0 for text with no number but nothing at all for
// 40000.
TEST(Numbers, integers_round_halves_to_even_and_reject_the_out_of_range) {
    struct Case {
        double value;
        std::optional<int16_t> result;
    } cases[] = {
        {2.5, 2},         {3.5, 4},        {-2.5, -2},       {2.4999, 2},     {-0.5, 0},
        {32767, 32767},   {32767.4, 32767}, {32767.5, std::nullopt},          {-32768, -32768},
        {-32768.5, -32768}, {-32769, std::nullopt}, {40000, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(To_Integer(c.value), c.result) << c.value;
    EXPECT_EQ(Text_To_Integer(QStringLiteral("abc")), 0);
    EXPECT_EQ(Text_To_Integer(QStringLiteral("40000")), std::nullopt);
}

TEST(Numbers, long_digit_runs_read_as_strtod_reads_them) {
    // 16 digits and more leave the exact path; 19 and more once overflowed while gathered.
    const char* texts[] = {"1234567890123456", "9999999999999999999", "-9223372036854775808", "12345678901234567890123",
                           "99999999999999999999.5", "0.0000000000000000001", "1234567890.1234567890"};
    for (const char* text : texts) {
        // strtod is the reference, so each reader must match it within the four units in the last
        // place that EXPECT_DOUBLE_EQ allows.
        const double expected = std::strtod(text, nullptr);
        EXPECT_DOUBLE_EQ(Leading_Decimal(QString::fromLatin1(text)), expected) << text;
        EXPECT_DOUBLE_EQ(Leading_Number(QLatin1String(text)), expected) << text;
        EXPECT_DOUBLE_EQ(Text_Value(QLatin1String(text)), expected) << text;
    }
}

}  // namespace numbers_test
