/*
 * Checks the line scrambler used for stored archive lines. A stored line is a key byte followed by
 * each plain byte moved up by the key within the range 32 to 255, and Unscramble_Line takes the
 * first byte off the rest again; plain bytes below 32 come back raised by 224. Keys come from a
 * source that Set_Scramble_Key_Source replaces and Reset_Scrambler sets back to random, and
 * Scramble_Key_From_Random maps a draw in [0, 1) to a key.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "core/archive/scrambler.h"
#include "support/temp_app_dir.h"

namespace scrambler_test {

namespace {

// Builds raw bytes from ints, so values of 128 and above stay exact.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes.append(static_cast<char>(v));
    return bytes;
}

}  // namespace

TEST(Scrambler, known_lines_store_and_read_back_byte_for_byte) {
    struct Case {
        QByteArray plain;
        int key;
        QByteArray stored;
        QByteArray read_back;
    } cases[] = {
        {"A", 32, Bytes({32, 97}), "A"},
        {Bytes({255}), 128, Bytes({128, 159}), Bytes({255})},
        {Bytes({9}), 40, Bytes({40, 49}), Bytes({233})},  // a byte below 32 does not come back
        {"[050-Cycle Data]", 100,
         Bytes({100, 191, 148, 153, 148, 145, 167, 221, 199, 208, 201, 132, 168, 197, 216, 197, 193}),
         "[050-Cycle Data]"},
        {"134 \xB0" "C", 100, Bytes({100, 149, 151, 152, 132, 52, 167}), "134 \xB0" "C"},  // wraps past 255
    };
    // 'A' (65) with key 32 stores 32 and then 97; 255 with key 128 passes 255, so 383 loses 224 to
    // give 159, and reading back 159 less 128 is 31, below 32, so 224 is added to give 255 again.
    for (const Case& c : cases) {
        EXPECT_EQ(Scramble_Line(c.plain, c.key), c.stored) << c.key;
        EXPECT_EQ(Unscramble_Line(c.stored), c.read_back) << c.key;
    }
}

TEST(Scrambler, no_stored_byte_is_a_line_end_nul_or_end_of_file_for_any_key_and_byte) {
    // Every key in range meets every byte: both stored bytes are at least 32, which keeps out NUL,
    // LF, CR and byte 26, and only plain bytes of 32 or more come back as they were.
    for (int key = kMin_Scramble_Key; key <= kMax_Scramble_Key; ++key) {
        for (int c = 0; c <= 255; ++c) {
            const QByteArray stored = Scramble_Line(Bytes({c}), key);
            ASSERT_EQ(stored.size(), 2);
            for (char s : stored) {
                const int b = static_cast<unsigned char>(s);
                ASSERT_TRUE(b != 0 && b != 10 && b != 13 && b != 26) << "key " << key << " byte " << c;
                ASSERT_GE(b, 32) << "key " << key << " byte " << c;
            }
            const int expected = c >= 32 ? c : c + 224;
            ASSERT_EQ(Unscramble_Line(stored), Bytes({expected})) << "key " << key << " byte " << c;
        }
    }
}

TEST(Scrambler, empty_and_one_byte_lines_read_back_empty) {
    Temp_App_Dir app;
    int draws = 0;
    Set_Scramble_Key_Source([&] { return ++draws, 50; });
    EXPECT_EQ(Scramble_Line(QByteArray()), QByteArray());
    EXPECT_EQ(draws, 0);  // an empty line draws no key
    EXPECT_EQ(Unscramble_Line(QByteArray()), QByteArray());
    // 'x' is a key with no bytes after it, so it reads back empty.
    EXPECT_EQ(Unscramble_Line("x"), QByteArray());
    // Bytes the scrambler never writes still read back as bytes.
    EXPECT_EQ(Unscramble_Line(Bytes({255, 0})).size(), 1);
}

TEST(Scrambler, the_key_source_draws_one_key_per_line_and_resets_to_random) {
    Temp_App_Dir app;
    int next = 32;
    // A counting source gives keys 32 and then 33, so the same 'A' stores as 97 and then as 98.
    Set_Scramble_Key_Source([&] { return next++; });
    EXPECT_EQ(Scramble_Line("A"), Bytes({32, 97}));
    EXPECT_EQ(Scramble_Line("A"), Bytes({33, 98}));

    // After Reset_Scrambler keys are random again: 200 draws must stay in range and read back, and
    // not all may repeat the first.
    Reset_Scrambler();
    bool keys_differ = false;
    QByteArray first = Scramble_Line("same line");
    for (int i = 0; i < 200; ++i) {
        const QByteArray stored = Scramble_Line("same line");
        const int key = static_cast<unsigned char>(stored[0]);
        ASSERT_GE(key, kMin_Scramble_Key);
        ASSERT_LE(key, kMax_Scramble_Key);
        EXPECT_EQ(Unscramble_Line(stored), QByteArray("same line"));
        keys_differ = keys_differ || stored != first;
    }
    EXPECT_TRUE(keys_differ);
}

TEST(Scrambler, a_random_draw_rounds_to_the_key_half_to_even) {
    struct Case {
        double r;
        int key;
    } cases[] = {
        {0.0, 32},           {0.5 / 96, 32},  {0.51 / 96, 33}, {1.5 / 96, 34},
        {2.5 / 96, 34},      {95.5 / 96, 128}, {95.4 / 96, 127}, {0.999999999, 128},
    };
    // The key is 32 plus 96 times the draw, rounded half to even: 0.5/96 gives 32.5 and rounds
    // down to 32, 1.5/96 gives 33.5 and rounds up to 34, and a draw just under 1 gives 128.
    for (const Case& c : cases) EXPECT_EQ(Scramble_Key_From_Random(c.r), c.key) << c.r;
}

}  // namespace scrambler_test
