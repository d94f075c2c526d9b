/*
 * Tests From_Ansi and To_Ansi, which convert between Windows-1252 bytes and Unicode text. All 256
 * bytes must round-trip unchanged. The 0x80 to 0x9F specials map to their Unicode characters, and
 * an unassigned byte such as 0x81 maps to the same code point. Characters outside the code page
 * drop their accent or become '?'.
 */
#include <gtest/gtest.h>

#include "core/common/code_page.h"

namespace code_page_test {

TEST(CodePage, every_byte_reads_back_unchanged) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(To_Ansi(From_Ansi(all)), all);
}

TEST(CodePage, maps_the_windows_1252_specials) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
                 {0xB0, 0x00B0}, {0xE9, 0x00E9}, {0x81, 0x0081}, {0x41, u'A'}};
    for (const Case& c : cases) {
        const QString text = From_Ansi(QByteArray(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.unicode) << int(c.byte);
        EXPECT_EQ(To_Ansi(text), QByteArray(1, static_cast<char>(c.byte))) << int(c.byte);
    }
}

TEST(CodePage, characters_outside_the_code_page_lose_their_accent_or_become_question_marks) {
    // ő has a base letter in the code page and becomes o; the CJK character has none and becomes
    // '?'.
    EXPECT_EQ(To_Ansi(QStringLiteral("A\u0151B\u4E2D")), QByteArray("AoB?"));
    // Hungarian texts keep their letters: h\u0151m\u00E9rs\u00E9klet, \u0170rlap.
    EXPECT_EQ(To_Ansi(QStringLiteral("h\u0151m\u00E9rs\u00E9klet \u0170")), QByteArray("hom\xE9rs\xE9klet U"));
    EXPECT_EQ(To_Ansi(QStringLiteral("134\u00B0C")), QByteArray("134\xB0" "C"));
}

}  // namespace code_page_test
