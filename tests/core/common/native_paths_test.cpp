#include <gtest/gtest.h>

#include "core/common/native_paths.h"

namespace native_paths_test {

TEST(Native_Paths, every_name_comes_back_to_its_bytes) {
    const struct {
        QByteArray native;
        bool valid;
    } cases[] = {
        {"/srv/archive/W0815.VRK", true},
        {"/srv/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.LAV", true},   // UTF-8 letters
        {"/srv/\xF0\x9F\x98\x80.QD", true},                  // beyond the BMP
        {"/srv/caf\xC9.VRK", false},                          // Windows-1252 "É"
        {"/srv/\xC3", false},                                 // cut sequence at the end
        {"/srv/\xC0\xAF.VRK", false},                         // overlong "/"
        {"/srv/\xED\xA0\x80.VRK", false},                     // an encoded surrogate
        {"/srv/\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"/srv/\xFF\xFE\x80", false},
        {"/srv/\xC9\xC3\xA9", false},                         // bad, then a good letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Is_Valid_Utf8(c.native), c.valid) << c.native.toHex().constData();
        const QString text = Path_Text(c.native);
        EXPECT_EQ(Native_Path(text), c.native) << c.native.toHex().constData();
        if (c.valid) {
            EXPECT_EQ(text, QString::fromUtf8(c.native));
        }
    }
    // A good letter after a bad byte reads as the letter.
    EXPECT_TRUE(Path_Text("\xC9\xC3\xA9").endsWith(QStringLiteral("\u00e9")));
    // Text typed by a person (no stray surrogate) goes out as UTF-8.
    EXPECT_EQ(Native_Path(QStringLiteral("/a/\u00e9\U0001F600")), QByteArray("/a/\xC3\xA9\xF0\x9F\x98\x80"));
}

}  // namespace native_paths_test
