#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/archive/archive_line_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/text_file.h"
#include "support/temp_app_dir.h"

namespace {

QList<QByteArray> Read_All(const QString& path) {
    Archive_Line_Reader reader;
    EXPECT_TRUE(reader.Open(path));
    QList<QByteArray> lines;
    QByteArrayView line;
    while (reader.Next(line)) lines << line.toByteArray();
    EXPECT_FALSE(reader.Failed());
    return lines;
}

}  // namespace

TEST(Archive_Line_Reader, lines_end_as_the_whole_file_reader_ends_them_across_block_borders) {
    Temp_App_Dir dir;
    QRandomGenerator random(7);
    // Long and short lines with every kind of line end, well past one block of the reader.
    QByteArray bytes;
    const char* ends[] = {"\r\n", "\n", "\r"};
    while (bytes.size() < 1200 * 1024) {
        const int length = random.bounded(0, random.bounded(2) ? 40 : 300000);
        for (int i = 0; i < length; ++i) bytes.append(static_cast<char>(random.bounded(32, 256)));
        bytes.append(ends[random.bounded(3)]);
    }
    bytes.append("last line without an end");
    dir.Write(QStringLiteral("a.VRK"), bytes);
    EXPECT_EQ(Read_All(dir.Path(QStringLiteral("a.VRK"))), Split_Lines(bytes));

    for (const QByteArray& small : {QByteArray(), QByteArray("\r\n"), QByteArray("a\r"), QByteArray("a\r\rb\n\n")}) {
        dir.Write(QStringLiteral("b.VRK"), small);
        EXPECT_EQ(Read_All(dir.Path(QStringLiteral("b.VRK"))), Split_Lines(small)) << small.toHex().constData();
    }
}

TEST(Archive_Line_Reader, a_missing_file_tells_why) {
    Temp_App_Dir dir;
    Archive_Line_Reader reader;
    EXPECT_FALSE(reader.Open(dir.Path(QStringLiteral("none.VRK"))));
    EXPECT_FALSE(reader.Error().isEmpty());
}

TEST(Archive_Line_Reader, tests_on_a_stored_line_read_only_its_first_bytes) {
    const QByteArray section = Scramble_Line("[051-Dati Ciclo]", 77);
    EXPECT_EQ(Stored_Section_Number(section), 51);
    EXPECT_EQ(First_Plain_Byte(section), '[');
    EXPECT_EQ(Stored_Section_Number(Scramble_Line("[05x-", 40)), -1);
    EXPECT_EQ(Stored_Section_Number(Scramble_Line("[051", 40)), -1);
    EXPECT_EQ(First_Plain_Byte(QByteArray("\x50")), 0);  // a key alone reads as an empty line
    EXPECT_TRUE(Is_Empty_Stored_Line(QByteArray("\x50")));
    for (int key = kMin_Scramble_Key; key <= kMax_Scramble_Key; ++key) {
        const QByteArray stored = Scramble_Line("01 134.0 \xb0" "C", key);
        EXPECT_EQ(Unscramble_Prefix(stored, 2), QByteArray("01"));
        EXPECT_EQ(Unscramble_Prefix(stored, 99), Unscramble_Line(stored));
        EXPECT_EQ(Plain_Line(stored), QStringLiteral("01 134.0 \u00b0C"));
    }
}
