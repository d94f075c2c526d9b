#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <chrono>

#include "core/archive/archive_line_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/text_file.h"
#include "support/temp_app_dir.h"

namespace archive_line_reader_test {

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

    // Lone CR lines for several blocks, their only LF far past the first block, then CR LF lines.
    QByteArray lone_cr;
    for (int i = 0; lone_cr.size() < 900 * 1024; ++i) lone_cr += QByteArray::number(i) + '\r';
    lone_cr += "\n\rend\r\nlast\r\n";
    dir.Write(QStringLiteral("c.VRK"), lone_cr);
    EXPECT_EQ(Read_All(dir.Path(QStringLiteral("c.VRK"))), Split_Lines(lone_cr));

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

TEST(Archive_Line_Reader, a_line_past_the_bound_keeps_its_first_bytes_and_the_next_line_reads_whole) {
    Temp_App_Dir dir;
    const auto line = [](qsizetype size) {
        QByteArray bytes(size, 'x');
        for (qsizetype i = 0; i < size; i += 4099) bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    };
    const QByteArray at_bound = line(kMax_Stored_Line), past = line(3 * kMax_Stored_Line + 5);
    const struct {
        const char* what;
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"at the bound", at_bound + "\r\nnext\r\n", {at_bound, "next"}},
        {"past it, CR LF", past + "\r\nnext\r\n", {past.left(kMax_Stored_Line), "next"}},
        {"past it, CR", past + "\rnext", {past.left(kMax_Stored_Line), "next"}},
        {"past it, at the end", "first\n" + past, {"first", past.left(kMax_Stored_Line)}},
        {"one past it", at_bound + "y\n\n", {at_bound, ""}},
    };
    for (const auto& c : cases) {
        dir.Write(QStringLiteral("a.VRK"), c.bytes);
        EXPECT_EQ(Read_All(dir.Path(QStringLiteral("a.VRK"))), c.lines) << c.what;
    }
}

TEST(Archive_Line_Reader, a_long_read_asks_its_caller_and_ends_when_told) {
    Temp_App_Dir dir;
    dir.Write(QStringLiteral("a.VRK"), QByteArray(8 * 1024 * 1024, 'x') + "\r\nnext\r\n");
    for (const bool go_on : {true, false}) {
        Archive_Line_Reader reader;
        int asked = 0;
        // Asked before every block.
        reader.Set_Going_On(
            [&] {
                ++asked;
                return go_on;
            },
            std::chrono::milliseconds(0));
        ASSERT_TRUE(reader.Open(dir.Path(QStringLiteral("a.VRK"))));
        QList<QByteArray> lines;
        QByteArrayView stored;
        while (reader.Next(stored)) lines << stored.first(4).toByteArray();
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(lines, go_on ? QList<QByteArray>({"xxxx", "next"}) : QList<QByteArray>()) << go_on;
        EXPECT_EQ(go_on ? asked > 1 : asked == 1, true) << asked;
    }
}

}  // namespace archive_line_reader_test
