/*
 * Checks Shown_Lines, the line view shown by both the data tab and the file viewer. A Cursor_Maker
 * feeds it, either File_Line_Cursors over a file's stored bytes or Data_Lines over a read cycle.
 * Index_All, or repeated Index_More calls, count the lines; after that, line texts, positions,
 * text ranges and searches all answer from that index. Stored lines are scrambled one by one and
 * code-page encoded, and every reader must split them at CR LF, a lone CR or a lone LF alike. The
 * last two tests bound the peak memory of showing damaged files and the time taken by lines that
 * end in a CR alone.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/archive/archive_line_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/texts.h"
#include "core/viewers/shown_lines.h"
#include "core/viewers/sterilizer_cycle.h"
#include "core/viewers/washer_cycle.h"
#include "support/damaged_files.h"
#include "support/paired_timing.h"
#include "support/peak_memory.h"
#include "viewer_fixtures.h"

namespace shown_lines_test {

namespace {

constexpr qint64 kMB = 1024 * 1024;

// Key 77 unless a case needs another; the readers below are never given the key.
QByteArray Stored(const QByteArray& plain, int key = 77) { return Scramble_Line(plain, key); }

// Each plain line is converted to the code page with To_Ansi, scrambled, and ended with CR LF.
QByteArray Stored_Lines_Of(const QStringList& plain) {
    QByteArray bytes;
    for (const QString& line : plain) bytes += Stored(To_Ansi(line)) + "\r\n";
    return bytes;
}

// Indexes every line before handing the view back, so Count, Plain_Text and the searches see the
// whole file.
Shown_Lines Counted(Cursor_Maker maker) {
    Shown_Lines lines(std::move(maker));
    lines.Index_All();
    return lines;
}

QStringList All_Lines(const Shown_Lines& lines) {
    QStringList all;
    // The callback returns true to keep walking, so all Count lines from 0 are collected.
    lines.Walk(0, lines.Count(), [&](qsizetype, const Shown_Line& line) {
        all << line.Text();
        return true;
    });
    return all;
}

}  // namespace

// Each line end counts once, so "\r\n\n\r" holds three empty lines, and a last line with no end is
// still shown. Plain_Text ends every line with "\n", so an empty file gives an empty QString, and
// Characters must match its size.
TEST(Shown_Lines, a_file_shows_every_stored_line_unscrambled_split_as_every_reader_splits_it) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", Stored("ab") + "\r\n" + Stored("cd") + "\r\n", {"ab", "cd"}},
        {"lone CR and LF, no last end", Stored("ab") + "\r" + Stored("cd") + "\n" + Stored("ef"), {"ab", "cd", "ef"}},
        {"empty lines", "\r\n\n\r", {"", "", ""}},
        {"a stored line of its key alone", "k\r\n", {""}},
        {"the degree sign in the code page", Stored("A\xb0", 40) + "\r\n", {QString::fromUtf8("A°")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const Shown_Lines lines = Counted(File_Line_Cursors(c.bytes));
        EXPECT_EQ(All_Lines(lines), c.lines) << c.name;
        EXPECT_EQ(lines.Plain_Text(), c.lines.isEmpty() ? QString() : c.lines.join(u'\n') + u'\n') << c.name;
        EXPECT_EQ(lines.Characters(), lines.Plain_Text().size()) << c.name;
    }
}

TEST(Shown_Lines, any_line_and_any_position_are_found_again_from_the_sparse_index) {
    QStringList plain;
    for (int i = 0; i < 300; ++i) plain << QString(i % 7, QChar(u'a' + i % 26)) + QString::number(i);
    const QByteArray bytes = Stored_Lines_Of(plain);
    Shown_Lines lines(File_Line_Cursors(bytes));
    // Counted a few lines at a time, as the file viewer counts them between two settings of its bar.
    qsizetype steps = 0;
    while (lines.Index_More(50)) ++steps;
    // At fifty lines a call over 300 lines, Index_More returns true six times before it returns
    // false, and the indexed offset then reaches the last byte.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(lines.Indexed_Offset(), bytes.size());
    const QString text = plain.join(u'\n') + u'\n';
    ASSERT_EQ(lines.Count(), 300);
    EXPECT_EQ(lines.Widest(), 9);
    // starts[i] is where line i begins in Plain_Text: the lengths of the earlier lines plus one
    // newline each.
    std::vector<qint64> starts{0};
    for (const QString& line : plain) starts.push_back(starts.back() + line.size() + 1);
    for (const qsizetype i : {0, 63, 64, 65, 200, 299}) {
        EXPECT_EQ(lines.Line(i).Text(), plain[i]) << i;
        EXPECT_EQ(lines.Position(i), starts[size_t(i)]) << i;
        EXPECT_EQ(lines.Line_At(starts[size_t(i)] + 1), (std::pair<qsizetype, qsizetype>{i, 1})) << i;
    }
    // Text clips the way QString::mid does, so a length of 99999 from 1500 stops at the end of the
    // text.
    for (const auto& [start, length] : {std::pair{0, 5}, std::pair{100, 400}, std::pair{1500, 99999}})
        EXPECT_EQ(lines.Text(start, length), text.mid(start, length)) << start;
    EXPECT_EQ(lines.Line_At(text.size()), (std::pair<qsizetype, qsizetype>{300, 0}));
}

// A Shown_Line holding only its stored bytes and the second 36000 shows "10:00:00 " before the
// unscrambled sample. Its Length and any piece of its text come without building the rest.
// Text(30, 2) starts past the 23 characters and gives an empty text, as mid does.
TEST(Shown_Lines, a_part_of_a_line_is_made_without_making_the_rest) {
    const QByteArray stored = Stored("01 121,3 02,05");
    const Shown_Line line{QString(), 36000, stored};
    const QString whole = QStringLiteral("10:00:00 01 121,3 02,05");
    EXPECT_EQ(line.Length(), whole.size());
    for (const auto& [from, count] : {std::pair{0, -1}, std::pair{5, 6}, std::pair{9, 100}, std::pair{30, 2}})
        EXPECT_EQ(line.Text(from, count), whole.mid(from, count)) << from;
}

// The text reads "[051-DATI]\nCICLO: 3 - PRION\nprion test\n". "prion" first matches the
// upper-case PRION at 11 + 11 = 22, and "ON T" matches inside "prion test" at 28 + 3 = 31. An
// empty search finds nothing (-1).
TEST(Shown_Lines, find_ignores_letter_case_and_searches_the_whole_text) {
    const QByteArray bytes = Stored_Lines_Of({"[051-DATI]", "CICLO: 3 - PRION", "prion test"});
    const Shown_Lines lines = Counted(File_Line_Cursors(bytes));
    struct Case {
        QString wanted;
        qint64 start;
    } cases[] = {{"prion", 22}, {"Dati", 5}, {"ON T", 31}, {"absent", -1}, {"", -1}};
    for (const Case& c : cases) {
        const Text_Match match = Find_First(lines, c.wanted);
        EXPECT_EQ(match.Start, c.start) << c.wanted.toStdString();
        if (match.Found()) {
            EXPECT_EQ(match.Length, c.wanted.size());
        }
    }
}

// The text is "abcABC\nabc\n". From 0 or 2 the next match is the upper-case ABC at 3, and from 3
// it is 7 on the second line. From 7 on nothing follows, and the search does not go back to the
// start.
TEST(Shown_Lines, find_next_starts_one_after_the_selection_and_never_wraps) {
    const QByteArray bytes = Stored_Lines_Of({"abcABC", "abc"});
    const Shown_Lines lines = Counted(File_Line_Cursors(bytes));
    struct Case {
        qint64 from;
        qint64 start;
    } cases[] = {{0, 3}, {2, 3}, {3, 7}, {7, -1}, {10, -1}, {20, -1}};
    for (const Case& c : cases) EXPECT_EQ(Find_Next(lines, "abc", c.from).Start, c.start) << c.from;
    // Within a line longer than a search piece, and across the pieces' seam.
    const QByteArray lone = Stored(QByteArray(65535, 'x') + "needle" + QByteArray(70000, 'y'));
    EXPECT_EQ(Find_First(Counted(File_Line_Cursors(lone)), "NEEDLE").Start, 65535);
}

// The sterilizer file has 150 samples, and every tenth, from the fourth, is a short "1 " line. Its
// 23:59:50 start carries the running time past midnight.
TEST(Shown_Lines, the_data_tabs_lines_are_their_texts_lines_from_any_point) {
    Temp_App_Dir app;
    QStringList sterilizer{QStringLiteral("[051-Cycle Data]")};
    sterilizer << Panel_Header(QStringLiteral("150324"), QStringLiteral("235950"));
    for (int s = 0; s < 150; ++s) sterilizer << (s % 10 == 3 ? QStringLiteral("1 ") : QStringLiteral("01 121,%1 02,05 121,1 02,04").arg(s));
    sterilizer << QStringLiteral("[052-Cycle events]") << QStringLiteral("0083-Start sterilizing: 23:59:55") << QString();
    Cycle_Request request;
    request.Source = 1;
    request.Filename = Write_Cycle_File(app, QStringLiteral("AB12.VRK"), sterilizer);
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_Sterilizer_Cycle(request, cycle), Read_Outcome::Read);
    const Shown_Lines shown = Counted(Data_Lines(cycle));
    // Data_Lines must give exactly the text Data_Text builds, only with "\n" in place of CR LF.
    EXPECT_EQ(shown.Plain_Text(), QString(Data_Text(cycle)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(shown.Line(0).Text(), Get_Text(532));
    // Past midnight, counted from a mark: the running time goes on.
    EXPECT_TRUE(shown.Line(130).Text().startsWith(QStringLiteral("00:01:"))) << shown.Line(130).Text().toStdString();

    QStringList washer{QStringLiteral("[053-Cycle Data]")};
    washer << Washer_Header(QStringLiteral("060000"));
    for (int s = 0; s < 100; ++s) washer << QStringLiteral("01 06:%1:00 035.0 040.0 095.0 034.7").arg(s % 60, 2, 10, QChar(u'0'));
    washer << QStringLiteral("[054-Cycle events]") << QStringLiteral("event 1") << QStringLiteral("[055-Cycle consumptions]")
           << QStringLiteral("02 - TREATMENT: 055,0025");
    request.Filename = Write_Cycle_File(app, QStringLiteral("W01.LAV"), washer);
    Washer_Cycle_State washing;
    ASSERT_EQ(Read_Washing_Cycle(request, washing), Read_Outcome::Read);
    const Shown_Lines washer_shown = Counted(Data_Lines(washing));
    EXPECT_EQ(washer_shown.Plain_Text(), QString(Data_Text(washing)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Events_Text holds only the section 054 event line; the consumptions in section 055 are not
    // part of it.
    EXPECT_EQ(Events_Text(washing), QStringLiteral("event 1\r\n"));
}

// The cost of showing a damaged file: the read, the count of its lines and the lines of a screen,
// through the data tab's text and through the file viewer's.
TEST(Shown_Lines, a_damaged_file_is_shown_within_three_times_its_size) {
    Temp_App_Dir app;
    // Room for fixed overhead above the bounds that grow with the file's size.
    constexpr qint64 kFixed = 4 * kMB;
    for (const damaged_files::Damage& damage : damaged_files::Damaged_Files(kCycle_File_Limit_MB * kMB)) {
        const QString path = app.Path(QStringLiteral("AB12.VRK"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(damage.Bytes) == damage.Bytes.size());
        file.close();
        // A screen is the first 40 lines, at most 200 characters each, and it must make some text
        // for the run to count.
        const auto screen = [](const Shown_Lines& lines) {
            qsizetype made = 0;
            lines.Walk(0, 40, [&](qsizetype, const Shown_Line& line) {
                made += line.Text(0, 200).size();
                return true;
            });
            return made > 0;
        };
        // Peak_Growth runs the function and gives back, when measured, the peak memory growth
        // paired with the function's result. The data tab path reads and parses the cycle, and the
        // file viewer path indexes the raw bytes.
        const auto data_tab = peak_memory::Peak_Growth([&] {
            Cycle_Request request;
            request.Source = 1;
            request.Filename = path;
            Sterilizer_Cycle_State cycle;
            if (Read_Sterilizer_Cycle(request, cycle) != Read_Outcome::Read) return false;
            return screen(Counted(Data_Lines(cycle)));
        });
        const auto file_viewer = peak_memory::Peak_Growth([&] {
            QFile shown(path);
            if (!shown.open(QIODevice::ReadOnly)) return false;
            return screen(Counted(File_Line_Cursors(shown.readAll())));
        });
        for (const auto& [viewer, peak] : {std::pair{"data tab", data_tab}, std::pair{"file viewer", file_viewer}}) {
            // Both the measurement and the screen must have succeeded, or the bounds below would
            // measure nothing.
            ASSERT_TRUE(peak && peak->second) << damage.Name << ", " << viewer;
            EXPECT_LE(peak->first, 3 * damage.Bytes.size() + kFixed) << damage.Name << ", " << viewer;
            // The bytes and a small index: millions of empty lines (a file of lone CRs) included.
            EXPECT_LE(peak->first, 3 * damage.Bytes.size() / 2 + kFixed) << damage.Name << ", " << viewer;
            // Prints the ratio of peak growth to file size for each viewer; the ratio decides no
            // result.
            std::printf("%s, %s: %.2f x the file\n", damage.Name, viewer, double(peak->first) / double(damage.Bytes.size()));
        }
    }
}

// A cycle file of 32 MiB whose lines end with a CR alone is read and counted by the data tab and
// the file viewer as fast as the same file with CR LF.
TEST(Shown_Lines, lone_cr_lines_are_shown_as_fast_as_cr_lf) {
    Temp_App_Dir app;
    // The CR LF file is stored sample lines filled to 64 bytes under the cycle file limit,
    // followed by the events line. The lone-CR copy only drops each LF.
    const QByteArray crlf = damaged_files::Filled(damaged_files::Cycle(), damaged_files::Stored("01 121,4 02,05 121,2 02,04") + "\r\n",
                                                  kCycle_File_Limit_MB * kMB - 64) +
                            damaged_files::kEvents_Line;
    QByteArray lone = crlf;
    lone.replace("\r\n", "\r");
    const QString crlf_path = app.Path(QStringLiteral("CRLF.VRK")), lone_path = app.Path(QStringLiteral("LONE.VRK"));
    app.Write(QStringLiteral("CRLF.VRK"), crlf);
    app.Write(QStringLiteral("LONE.VRK"), lone);
    // Each reader writes its line count into `lines`, or -1 when the data tab cannot read the
    // file, so the count checks also prove both reads succeeded.
    const auto data_tab = [](const QString& path, qsizetype& lines) {
        return [path, &lines] {
            Cycle_Request request;
            request.Source = 1;
            request.Filename = path;
            Sterilizer_Cycle_State cycle;
            lines = Read_Sterilizer_Cycle(request, cycle) == Read_Outcome::Read ? Counted(Data_Lines(cycle)).Count() : -1;
        };
    };
    const auto file_viewer = [](const QByteArray& bytes, qsizetype& lines) {
        return [&bytes, &lines] { lines = Counted(File_Line_Cursors(bytes)).Count(); };
    };
    qsizetype crlf_lines = 0, lone_lines = 0;
    // Best_Times runs the two functions against each other and gives each one's best time, in the
    // milliseconds the messages print.
    const auto [crlf_tab, lone_tab] = paired_timing::Best_Times(data_tab(crlf_path, crlf_lines), data_tab(lone_path, lone_lines));
    EXPECT_GT(crlf_lines, 0);
    EXPECT_EQ(lone_lines, crlf_lines);
    EXPECT_LE(lone_tab, 3 * crlf_tab) << "data tab: " << lone_tab << " ms with CR alone, " << crlf_tab << " ms with CR LF";
    const auto [crlf_file, lone_file] = paired_timing::Best_Times(file_viewer(crlf, crlf_lines), file_viewer(lone, lone_lines));
    // The file viewer counts over a million lines, so any per-line cost of lone CRs would show.
    EXPECT_GT(crlf_lines, 1000000);
    EXPECT_EQ(lone_lines, crlf_lines);
    EXPECT_LE(lone_file, 3 * crlf_file) << "file viewer: " << lone_file << " ms with CR alone, " << crlf_file
                                        << " ms with CR LF";
}

}  // namespace shown_lines_test
