/*
 * These tests check the panel word image `Panel_Words` and its two helpers. `Words_To_Text` turns
 * a range of words into text: low byte first, zero bytes skipped, bytes above 127 read as
 * Windows-1252. A range outside the image gives text 209. `Copy_Longs_To_Words` splits 32-bit
 * elements of `Panel_Read_Buffer`, which starts at element 1, into word pairs, low half first. It
 * returns 0 on success and 1 on failure, and a failure leaves the words already written in place.
 * `Redim` zeroes the image, and `Reset_All_Modules` empties it and clears the buffer.
 */
#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "support/temp_app_dir.h"

namespace panel_words_test {

namespace {

// The redim also zeroes every word, so words not in the list read 0.
void Set_Words(const std::vector<int>& words) {
    Panel_Words.Redim(0, 49);
    for (size_t i = 0; i < words.size(); ++i)
        Panel_Words.Set(static_cast<int>(i), static_cast<int16_t>(words[i]));
}

}  // namespace

// 0x4100 has a zero low byte, which is skipped, leaving "A". -16192 is 0xC0C0, giving two 'À'. In
// 0x8041, the low byte 0x41 gives 'A' and the high byte 0x80 gives '€'.
TEST(WordsToText, low_byte_first_zero_bytes_skipped_and_windows_1252_above_127) {
    Temp_App_Dir dir;
    struct Case {
        std::vector<int> words;
        int16_t count;
        QString text;
    } cases[] = {
        {{0x4241}, 1, "AB"},
        {{0x0041, 0, 0x0042}, 3, "AB"},
        {{0x4100}, 1, "A"},
        {{0x4241}, 0, ""},
        {{0, 0, 0, 0, 0, 0}, 6, ""},
        {{-16192}, 1, QString::fromUtf8("ÀÀ")},
        {{0x8041}, 1, QString::fromUtf8("A€")},
        {{-1}, 1, QString::fromUtf8("ÿÿ")},
    };
    for (const Case& c : cases) {
        Set_Words(c.words);
        EXPECT_EQ(Words_To_Text(0, c.count), c.text) << c.text.toStdString();
    }
}

// Reading from 48 with a count of 3 needs word 50, so the whole result is the unknown text. A
// negative count gives an empty string instead.
TEST(WordsToText, a_range_outside_the_image_gives_the_unknown_text) {
    Temp_App_Dir dir;
    Set_Words({0x4241, 0x4443});
    const QString unknown = Get_Text(209);
    EXPECT_EQ(Words_To_Text(48, 3), unknown);  // runs past the upper bound after readable words
    EXPECT_EQ(Words_To_Text(-1, 2), unknown);
    EXPECT_EQ(Words_To_Text(INT32_MAX, 2), unknown);
    EXPECT_EQ(Words_To_Text(0, -3), QString());
    Panel_Words.Redim(0, -1);
    EXPECT_EQ(Words_To_Text(0, 1), unknown);
}

// -1 splits into -1, -1, and 65536 into 0, 1. 0x42414443 splits into 0x4443 then 0x4241, which
// read back as "CDAB".
TEST(CopyLongsToWords, splits_each_element_low_half_first) {
    Temp_App_Dir dir;
    Panel_Words.Redim(0, 49);
    Panel_Read_Buffer(1) = -1;
    Panel_Read_Buffer(2) = 65536;
    Panel_Read_Buffer(3) = 0x42414443;
    ASSERT_EQ(Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, 3), 0);
    const std::vector<int16_t> expected{-1, -1, 0, 1, 0x4443, 0x4241};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Panel_Words.Get(k), expected[k]) << k;
    EXPECT_EQ(Words_To_Text(4, 2), "CDAB");
}

TEST(CopyLongsToWords, a_zero_count_changes_nothing) {
    Temp_App_Dir dir;
    Panel_Words.Redim(1, 4);
    Panel_Words.Set(1, 7);
    Panel_Read_Buffer(1) = 99;
    EXPECT_EQ(Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 1, 1, 0), 0);
    EXPECT_EQ(Panel_Words.Get(1), 7);
}

// Each element is filled with 0x00020001, so both of its halves are nonzero and counting nonzero
// words counts the words written. In the first case, three elements need six words but only words
// 0 to 4 exist. In the second, elements 499 and 500 fill four words before element 501 is missing.
TEST(CopyLongsToWords, never_writes_past_either_array_and_keeps_the_words_before) {
    Temp_App_Dir dir;
    struct Case {
        int lower, upper, first_word, first_long, count;
        int copied_words;  // words written from first_word before the failure
    } cases[] = {
        {0, 4, 0, 1, 3, 5},           // upper bound falls between the halves of element 3
        {0, 49, 0, 499, 5, 4},        // runs past element 500 of the buffer
        {1, 10, 0, 1, 2, 0},          // first word below the lower bound
        {0, 49, 0, 0, 1, 0},          // element 0 does not exist
        {0, 9, 0, 1, INT32_MAX, 10},  // a count from a controller far beyond the image
    };
    for (const Case& c : cases) {
        Panel_Words.Redim(c.lower, c.upper);
        for (int j = 1; j <= kPanel_Read_Elements; ++j)
            Panel_Read_Buffer(j) = 0x00020001;
        EXPECT_EQ(Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, c.first_word, c.first_long, c.count), 1);
        int written = 0;
        for (int k = c.lower; k <= c.upper; ++k)
            written += Panel_Words.Get(k) != 0;
        EXPECT_EQ(written, c.copied_words) << c.lower << ".." << c.upper << " from " << c.first_long;
        EXPECT_EQ(Panel_Words.Lower(), c.lower);
        EXPECT_EQ(Panel_Words.Upper(), c.upper);
    }
}

TEST(PanelWords, redim_clears_and_a_reset_empties_the_image) {
    Temp_App_Dir dir;
    Panel_Words.Redim(0, 3);
    Panel_Words.Set(2, 5);
    Panel_Words.Redim(0, 3);
    EXPECT_EQ(Panel_Words.Get(2), 0);
    // Word 4 is past the upper bound 3, so the set is refused.
    EXPECT_FALSE(Panel_Words.Set(4, 1));
    Panel_Read_Buffer(500) = 3;
    Reset_All_Modules();
    EXPECT_EQ(Panel_Words.Upper(), -1);
    EXPECT_EQ(Panel_Read_Buffer(500), 0);
}

}  // namespace panel_words_test
