/*
 * Checks the small text clean-ups: commas turn into dots, blanks and trailing NULs are dropped,
 * single or doubled ampersands are removed, and blanks are trimmed.
 */
#include <gtest/gtest.h>

#include "core/common/strings.h"

namespace strings_test {

TEST(Strings, clean_ups) {
    EXPECT_EQ(Comma_To_Dot(QStringLiteral("1,2,3")), QStringLiteral("1.2.3"));
    EXPECT_EQ(Strip_Blanks(QStringLiteral("AB 12") + QChar(0) + QChar(0)), QStringLiteral("AB12"));
    EXPECT_EQ(Strip_Ampersands(QStringLiteral("&Ok")), QStringLiteral("Ok"));
    EXPECT_EQ(Strip_Ampersands(QStringLiteral("Washing &&cicles")), QStringLiteral("Washing cicles"));
    // Only the last space is trimmed; the tab before it stops the trim.
    EXPECT_EQ(Trim_Blanks(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
}

}  // namespace strings_test
