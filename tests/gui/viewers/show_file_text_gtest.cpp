#include <gtest/gtest.h>

#include "core/archive/scrambler.h"
#include "gui/viewers/show_file_text.h"

namespace {

QByteArray Stored(const QByteArray& plain, int key = 77) { return Scramble_Line(plain, key); }

}  // namespace

TEST(ShowFileText, a_file_of_1000_lines_of_98_characters_shows_50_percent_after_line_500_and_100_after_line_1000) {
    const qint64 length = 1000 * 100;  // 98 characters and the line end
    Show_File_Text text(length);
    QList<std::pair<qint64, int>> blocks;
    QString shown;
    for (int i = 1; i <= 1000; ++i) {
        const QByteArray plain = QByteArray::number(i).rightJustified(4, '0') + QByteArray(93, 'x');
        ASSERT_EQ(Stored(plain).size(), 98);
        if (text.Add_Stored_Line(Stored(plain))) {
            shown += text.Take_Block();
            blocks.append({text.Lines(), text.Percent().value_or(-1)});
        }
    }
    EXPECT_EQ(blocks, (QList<std::pair<qint64, int>>{{500, 50}, {1000, 100}}));
    EXPECT_TRUE(text.Take_Block().isEmpty());  // the final append adds nothing
    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_EQ(lines[499], "0500" + QString(93, u'x'));
    EXPECT_EQ(lines[1000], QString());
}

TEST(ShowFileText, fewer_than_500_lines_make_no_block_and_show_at_the_end) {
    Show_File_Text text(30);
    for (const QByteArray& plain : {QByteArray("[050-Dati]"), QByteArray("Cycle: 3 - Prion")})
        EXPECT_FALSE(text.Add_Stored_Line(Stored(plain)));
    EXPECT_EQ(text.Take_Block(), "[050-Dati]\nCycle: 3 - Prion\n");
}

TEST(ShowFileText, an_empty_stored_line_and_one_of_a_single_character_both_show_empty) {
    Show_File_Text text(10);
    text.Add_Stored_Line(QByteArray());
    text.Add_Stored_Line(QByteArray("k"));
    text.Add_Stored_Line(Stored("A\xb0", 40));  // the degree sign reads back in the code page
    EXPECT_EQ(text.Take_Block(), QString::fromUtf8("\n\nA°\n"));
}

TEST(ShowFileText, the_share_read_rounds_halves_to_even_and_leaves_the_bar_alone_beyond_it) {
    struct Case {
        qint64 characters, length;
        std::optional<int> percent;
    } cases[] = {
        {0, 100, 0},         {125, 1000, 12},  {135, 1000, 14},        {50000, 100000, 50},
        {100000, 100000, 100}, {101, 100, std::nullopt},  // lone LF line ends count two
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read_Percent(c.characters, c.length), c.percent) << c.characters << "/" << c.length;
}

TEST(ShowFileText, lines_read_in_pieces_split_as_the_whole_file_would) {
    struct Case {
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
    } cases[] = {
        {{"ab\r", "\ncd\r\n"}, {"ab", "cd"}},            // a CR LF split between two pieces
        {{"ab\rcd", "\nef"}, {"ab", "cd", "ef"}},        // lone CR and LF, a last line without end
        {{"ab\r", "cd"}, {"ab", "cd"}},                  // a held-back CR that was a line end alone
        {{"a", "b", "c\r\n\r\n"}, {"abc", ""}},          // an empty line
        {{"\r\n"}, {""}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QByteArray pending;
        QList<QByteArray> lines;
        for (const QByteArray& piece : c.pieces) lines += Take_Complete_Lines(pending, piece);
        lines += Take_Complete_Lines(pending, QByteArray());
        EXPECT_EQ(lines, c.lines) << c.pieces.join('|').toStdString();
        EXPECT_TRUE(pending.isEmpty());
    }
}

TEST(ShowFileText, find_ignores_letter_case_and_searches_the_whole_text) {
    const QString text = QStringLiteral("[051-DATI]\nCICLO: 3 - PRION\nprion test");
    struct Case {
        QString wanted;
        qsizetype start;
    } cases[] = {{"prion", 22}, {"Dati", 5}, {"ON T", 31}, {"absent", -1}, {"", -1}};
    for (const Case& c : cases) {
        const Text_Match match = Find_First(text, c.wanted);
        EXPECT_EQ(match.Start, c.start) << c.wanted.toStdString();
        if (match.Found()) {
            EXPECT_EQ(match.Length, c.wanted.size());
        }
    }
}

TEST(ShowFileText, find_next_starts_one_after_the_selection_and_never_wraps) {
    const QString text = QStringLiteral("abcABCabc");
    struct Case {
        qsizetype from;
        qsizetype start;
    } cases[] = {{0, 3}, {2, 3}, {3, 6}, {6, -1}, {9, -1}, {20, -1}};
    for (const Case& c : cases) EXPECT_EQ(Find_Next(text, "abc", c.from).Start, c.start) << c.from;
}

TEST(ShowFileText, the_ending_in_capitals_chooses_the_cycle_viewer) {
    struct Case {
        const char* filename;
        const char* viewer;
    } cases[] = {
        {"/arch/AB12.VRK", "Graph"},      {"/arch/QD123400042.QD", "Graph"}, {"/arch/MM0001.LAV", "Washing_Graph"},
        {"/arch/AB12.vrk", ""},           {"/arch/MM0001.Lav", ""},          {"/arch/AB12.TXT", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cycle_Viewer_For(c.filename), c.viewer) << c.filename;
}
