/*
 * Builds archive folders on disk inside a temporary app directory, runs the statistics over them
 * and checks the walk. It covers which file names count for each family, folder and file order,
 * the 1000-sub-folder limit, stopping, and how unreadable files, unlistable folders, non-UTF-8
 * names, huge lines and pipes are reported. The Recording_Sink records statuses, progress and
 * entries, and its On_Status and On_Reading hooks let a test act at a chosen moment: deleting or
 * swapping a file, or setting the stop flag. Scripted_Prompts holds the message boxes a test
 * expects, and Done() checks that they were all shown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_writer.h"
#include "core/common/formats.h"
#include "core/common/native_paths.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/settings/machine_tables.h"
#include "stats_fixtures.h"
#include "support/byte_named_files.h"
#include "support/scripted_prompts.h"

namespace statistics_run_test {

namespace {

class Statistics_Run_Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Language 1 gives the English texts, which the expected statuses and messages are written
        // in; the '.' separator fixes how numbers print.
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        QDir().mkpath(dir.Path(QStringLiteral("archive")));
    }

    // Writes one default washer cycle at a path relative to the archive folder; a path with a '/'
    // creates the sub-folder too.
    void Washer_File(const QString& name) { Write_Archive_File(dir, name, Washer_Lines(Washer_Cycle_Lines{})); }
    // A ".QD" name gets the network-attached data section, so the code is the name without ".QD".
    void Panel_File(const QString& name) {
        // For "B.QD" the work order becomes "B": section(u'/', -1) keeps the last path part and
        // chopped(3) drops ".QD".
        QStringList lines = Panel_Cycle_Lines(Panel_Cycle{});
        // A network-attached cycle's header names its file's code.
        if (name.endsWith(QStringLiteral(".QD")))
            lines.replaceInStrings(QStringLiteral("[051-"), QStringLiteral("[100-"))
                .replaceInStrings(QStringLiteral("Work order: W0815"), QStringLiteral("Work order: ") + name.section(u'/', -1).chopped(3));
        Write_Archive_File(dir, name, lines);
    }
    void Folder(const QString& name) { QDir().mkpath(dir.Path(QStringLiteral("archive/") + name)); }

    // Each job is shown as its folder's last name, '/', and its code. The list is sorted so a test
    // does not depend on the order the walk met the files.
    static QStringList Codes(const Statistics_Results& results) {
        QStringList codes;
        for (const Job_Row& row : results.Jobs)
            codes << QDir(row.Folder).dirName() + u'/' + row.Code;
        codes.sort();
        return codes;
    }

    Temp_App_Dir dir;
    Recording_Sink sink;
    Scripted_Prompts prompts;
    Statistics_Criteria criteria;
};

// Matched exactly, including its double space.
const QString kWarning = QStringLiteral("Warning - ONLY  1000 SUB FOLDERS ARE ALLOWED ...");

}  // namespace

// Names are matched exactly. "B.lav" and "C.LAVX" are not washer files, and hidden entries
// (".D.LAV", ".hidden") are neither counted nor entered. "X.LAV" is a folder and is walked. A link
// to a file counts as its own file (H), while the folder reached both as "link" and "real" is read
// only under "link", the name met first.
TEST_F(Statistics_Run_Test, names_are_tested_exactly_hidden_entries_are_not_read_and_links_are_followed) {
    criteria.Sub_Folders = true;
    Washer_File("A.LAV");
    Washer_File("B.lav");
    Washer_File("C.LAVX");
    Washer_File(".D.LAV");
    Washer_File("X.LAV/E.LAV");
    Washer_File(".hidden/F.LAV");
    Washer_File("real/G.LAV");
    ASSERT_EQ(::symlink(dir.Path("archive/real").toLocal8Bit().constData(),
                        dir.Path("archive/link").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink(dir.Path("archive/A.LAV").toLocal8Bit().constData(),
                        dir.Path("archive/H.LAV").toLocal8Bit().constData()),
              0);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    // The linked folder is read once, by the name met first.
    EXPECT_EQ(Codes(results), (QStringList{"X.LAV/E", "archive/A", "archive/H", "link/G"}));
    // Counted and analysed agree, since every counted file here is readable.
    EXPECT_EQ(results.Files_Count, 4);
    EXPECT_EQ(results.Files_Analysed, 4);
}

// Root files come first, then each sub-folder in name order. Order ignores letter case, as if
// compared in upper case, so '_' (code 0x5F) follows the letters: a, B1, b2, _x. The folders
// follow as "sub" and then "Sub2".
TEST_F(Statistics_Run_Test, work_orders_come_in_name_order_folder_by_folder) {
    criteria.Sub_Folders = true;
    for (const char* name : {"Sub2/0.LAV", "b2.LAV", "sub/A.LAV", "_x.LAV", "B1.LAV", "a.LAV", "sub/_.LAV"})
        Washer_File(name);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    QStringList codes;
    for (const Job_Row& row : results.Jobs) codes << QDir(row.Folder).dirName() + u'/' + row.Code;
    EXPECT_EQ(codes, (QStringList{"archive/a", "archive/B1", "archive/b2", "archive/_x", "sub/A", "sub/_", "Sub2/0"}));
}

// File names that are not valid UTF-8 must still be counted and read without failure. Each job's
// Path must also map back, through Native_Path, to the exact bytes on disk.
TEST_F(Statistics_Run_Test, names_that_are_not_utf8_are_counted_read_and_kept_openable) {
    criteria.Sub_Folders = true;
    const QByteArray archive = QFile::encodeName(dir.Path("archive"));
    // Windows-1252 names, as another system may have written them on a share.
    for (const QByteArray& name : {QByteArray("caf\xC9.LAV"), QByteArray("d\xE9p/W\xFC.LAV")}) {
        // Each name is made by writing "plain.LAV" and renaming it to raw bytes, since Washer_File
        // takes a QString.
        Washer_File("plain.LAV");
        const QByteArray target = archive + '/' + name;
        if (name.contains('/')) {
            ASSERT_EQ(::mkdir(target.left(target.lastIndexOf('/')).constData(), 0755), 0);
        }
        ASSERT_EQ(::rename((archive + "/plain.LAV").constData(), target.constData()), 0);
    }
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Files_Count, 2);
    EXPECT_EQ(results.Failures, 0);
    ASSERT_EQ(results.Jobs.size(), 2);
    QList<QByteArray> opened;
    for (const Job_Row& row : results.Jobs) {
        Archive_Line_Reader reader;
        EXPECT_TRUE(reader.Open(row.Path)) << qPrintable(row.Path);
        // Cutting the archive prefix and its '/' leaves the name relative to the archive, to
        // compare byte for byte.
        opened << Native_Path(row.Path).mid(archive.size() + 1);
    }
    EXPECT_EQ(opened, (QList<QByteArray>{"caf\xC9.LAV", "d\xE9p/W\xFC.LAV"}));
    // No message box may appear for these names.
    EXPECT_TRUE(prompts.Done());
}

// Only the upper-case ".VRK" and ".QD" endings count for sterilizers; ".QDX", ".vrk" and a washer
// ".LAV" are left out.
TEST_F(Statistics_Run_Test, sterilizer_files_end_in_VRK_or_QD) {
    for (const char* name : {"A.VRK", "B.QD", "C.QDX", "D.vrk", "E.LAV"}) Panel_File(name);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Sterilizers, criteria, sink);
    EXPECT_EQ(Codes(results), (QStringList{"archive/A", "archive/B"}));
}

TEST_F(Statistics_Run_Test, sub_folders_off_reads_the_root_only) {
    Washer_File("A.LAV");
    Washer_File("sub/B.LAV");
    const Statistics_Results off = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(Codes(off), QStringList{"archive/A"});
    EXPECT_EQ(off.Files_Count, 1);
    criteria.Sub_Folders = true;
    EXPECT_EQ(Run_On(dir, Statistics_Family::Washers, criteria, sink).Files_Count, 2);
}

// The warning is shown at exactly 1000 sub-folders, yet none of them is skipped.
TEST_F(Statistics_Run_Test, exactly_1000_sub_folders_are_all_read_with_the_warning) {
    criteria.Sub_Folders = true;
    for (int i = 0; i < 1000; ++i) Folder(QString::number(i));
    Washer_File("7/A.LAV");
    prompts.Expect_Message(kWarning, Icon_Exclamation);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Jobs.size(), 1);
    EXPECT_TRUE(prompts.Done());
}

// There are 1002 sub-folders. In name order "f0000x" falls between "F0000" and "F0001", so the
// first 1000 are F0000, f0000x and F0001 through F0998. F0999 and f_last are beyond the limit and
// neither counted nor read.
TEST_F(Statistics_Run_Test, the_1001st_sub_folder_in_name_order_is_neither_counted_nor_read) {
    criteria.Sub_Folders = true;
    // "f_..." after "F1..." in name order (5F after 31), though before "f1..." by bytes.
    for (int i = 0; i < 1000; ++i) Washer_File(QStringLiteral("F%1/A.LAV").arg(i, 4, 10, QChar(u'0')));
    Washer_File("f_last/A.LAV");
    Washer_File("f0000x/A.LAV");
    prompts.Expect_Message(kWarning, Icon_Exclamation);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Files_Count, 1000);
    QStringList codes = Codes(results);
    EXPECT_EQ(codes.size(), 1000);
    EXPECT_TRUE(codes.contains("f0000x/A"));
    EXPECT_FALSE(codes.contains("f_last/A"));
    EXPECT_FALSE(codes.contains("F0999/A"));
    EXPECT_TRUE(prompts.Done());
}

TEST_F(Statistics_Run_Test, stop_during_the_first_file_analyses_nothing_more) {
    criteria.Sub_Folders = true;
    for (const char* name : {"A.LAV", "B.LAV", "C.LAV", "s1/D.LAV", "s2/E.LAV"}) Washer_File(name);
    // The run polls this shared flag; the hook sets it from inside the run.
    std::atomic_bool stop{false};
    int analysed = 0;
    int64_t entries_at_stop = -1;
    sink.On_Status = [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Analizing file "))) {
            ++analysed;
            stop = true;
            // Records the sink's entry count at the stop, so later entries can be measured against
            // it.
            entries_at_stop = sink.Entries;
        }
    };
    const Statistics_Results results =
        Run_Statistics(Statistics_Family::Washers, dir.Path("archive"), criteria, sink, stop);
    EXPECT_EQ(analysed, 1);
    EXPECT_EQ(results.Files_Analysed, 1);
    EXPECT_EQ(results.Jobs.size(), 1);
    EXPECT_TRUE(results.Stopped);
    // The stopped walk handles no further entry, in this folder or in any sub-folder: only the file
    // under analysis is still told, whatever the listing's order.
    ASSERT_GE(entries_at_stop, 0);
    EXPECT_LE(sink.Entries - entries_at_stop, 1);
    EXPECT_EQ(results.Tables.Cycles.Size(), 1);
    // The one analysed cycle gives one entry row plus its group's TOTAL row in the first grid.
    EXPECT_EQ(results.Grids[0].Rows.size(), 2);
}

// One failing file raises one message and one Failure, while the files after it, including those
// in sub-folders, are still read.
TEST_F(Statistics_Run_Test, an_unreadable_file_costs_only_itself) {
    criteria.Sub_Folders = true;
    for (const char* name : {"A.LAV", "BAD.LAV", "C.LAV", "sub/D.LAV"}) Washer_File(name);
    // The file goes missing between the listing and its reading, as on a share that drops.
    sink.On_Status = [&](const QString& text) {
        // A status ends with the file name in quotes, so the hook removes BAD.LAV just before it
        // would be opened.
        if (text.endsWith(QStringLiteral("'BAD.LAV'"))) QFile::remove(dir.Path("archive/BAD.LAV"));
    };
    prompts.Expect_Message_Starting(dir.Path("archive/BAD.LAV") + QStringLiteral(" ("), Icon_Critical);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(Codes(results), (QStringList{"archive/A", "archive/C", "sub/D"}));
    EXPECT_EQ(results.Failures, 1);
    EXPECT_TRUE(prompts.Done());
}

// The first failure gets a box of its own. The others share one closing box that opens with their
// count, names up to 15 of them, and ends with the number left out: 20 failures give 1 alone, 15
// named and "... and 4 more". The trace log lists every failure, named or not.
TEST_F(Statistics_Run_Test, unreadable_files_give_two_messages_that_name_them_and_the_trace_log_lists_all) {
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString archive = dir.Path("archive");
    const struct {
        int bad;
        int named_in_closing_box;
        const char* closing_line;  // the box's last line
    } cases[] = {
        {1, 0, nullptr},
        {10, 9, nullptr},
        {16, 15, nullptr},
        {20, 15, "... and 4 more"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty archive and no log, so counts and log lines belong to
        // that case alone.
        QDir(archive).removeRecursively();
        QFile::remove(dir.Path("QUENVAR.LOG"));
        for (int i = 0; i < c.bad; ++i) Washer_File(QStringLiteral("BAD%1.LAV").arg(i, 2, 10, QChar(u'0')));
        Washer_File("GOOD.LAV");
        sink.On_Status = [&](const QString& text) {
            const qsizetype quote = text.indexOf(u'\'');
            // Takes the text after the first quote and drops the closing quote, leaving the file
            // name.
            const QString name = text.mid(quote + 1).chopped(1);
            if (name.startsWith(QStringLiteral("BAD"))) QFile::remove(archive + u'/' + name);
        };
        // The expected line is the path followed by the system's text for ENOENT in parentheses.
        const auto line = [&](int i) { return archive + QStringLiteral("/BAD%1.LAV (").arg(i, 2, 10, QChar(u'0')) + missing + u')'; };
        prompts.Expect_Message(line(0), Icon_Critical);
        if (c.bad > 1) {
            QStringList box{QStringLiteral("Other files that could not be read: %1").arg(c.bad - 1)};
            for (int i = 1; i <= c.named_in_closing_box; ++i) box << line(i);
            if (c.closing_line) box << QString::fromUtf8(c.closing_line);
            prompts.Expect_Message(box.join(u'\n'), Icon_Critical);
        }
        // Debug is on only around this run; the log read afterwards must hold one line per
        // failure, in failure order.
        Debug = true;
        const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
        Debug = false;
        EXPECT_EQ(Codes(results), QStringList{"archive/GOOD"}) << c.bad;
        EXPECT_EQ(results.Failures, c.bad);
        EXPECT_TRUE(prompts.Done()) << c.bad;
        const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(log.size(), c.bad);
        for (int i = 0; i < c.bad; ++i) EXPECT_TRUE(log[i].endsWith(line(i).toLocal8Bit())) << log[i].constData();
    }
}

// For two named lines and a total of 9, the box has 4 lines: the count line, the two names, and a
// last line counting the 7 not named. Each language's wording is checked.
TEST(Statistics_Closing_Box, the_files_not_named_are_counted_in_every_language) {
    const char* more[kLanguage_Count] = {"... e altri 7", "... and 7 more", "... et 7 de plus", "... és még 7", "... en nog 7"};
    for (int language = 0; language < kLanguage_Count; ++language) {
        Language = static_cast<uint8_t>(language);
        const QStringList lines = Later_Failures_Text({QStringLiteral("a (x)"), QStringLiteral("b (y)")}, 9).split(u'\n');
        EXPECT_EQ(lines.size(), 4);
        EXPECT_EQ(lines.first(), Get_Text(616) + QStringLiteral(" 9"));
        EXPECT_EQ(lines.last(), QString::fromUtf8(more[language]));
    }
    // Language was changed globally, so the texts are reset for the tests that follow.
    Reset_Texts();
}

// Progress_Bar_At fits 64-bit progress into int bar values. The value is clamped to 0 through the
// maximum, and a zero maximum becomes 1. Above the int range both numbers are scaled by the same
// factor: 3e9 of 6e9 becomes 1e9 of 2e9.
TEST(Statistics_Progress_Bar, runs_to_its_end_past_32767_files) {
    const int top = std::numeric_limits<int>::max();
    const struct {
        int64_t value, maximum;
        int bar_value, bar_maximum;
    } cases[] = {
        {33500, 33500, 33500, 33500},
        {32767, 33500, 32767, 33500},
        {40000, 33500, 33500, 33500},  // files added after the count
        {0, 0, 0, 1},
        {-1, 10, 0, 10},
        {int64_t(top), int64_t(top), top, top},
        {3'000'000'000, 6'000'000'000, 1'000'000'000, 2'000'000'000},
        {6'000'000'000, 6'000'000'000, 2'000'000'000, 2'000'000'000},
    };
    for (const auto& c : cases) {
        const Progress_Bar_Position bar = Progress_Bar_At(c.value, c.maximum);
        EXPECT_EQ(bar.Value, c.bar_value) << c.value << "/" << c.maximum;
        EXPECT_EQ(bar.Maximum, c.bar_maximum) << c.value << "/" << c.maximum;
    }
}

// A folder that cannot be listed raises a message starting with its path, and the run still
// returns results with zero files. It has four grids, the first holding a single row.
TEST_F(Statistics_Run_Test, a_folder_that_cannot_be_listed_is_told_and_the_run_goes_on) {
    const Statistics_Results results =
        [&] {
            prompts.Expect_Message_Starting(dir.Path("missing") + QStringLiteral(" ("), Icon_Critical);
            std::atomic_bool stop{false};
            return Run_Statistics(Statistics_Family::Washers, dir.Path("missing"), criteria, sink, stop);
        }();
    EXPECT_EQ(results.Files_Count, 0);
    EXPECT_EQ(results.Grids.size(), 4);
    EXPECT_EQ(results.Grids[0].Rows.size(), 1);
    EXPECT_TRUE(prompts.Done());
}

// With no washer file in the archive, the only status stays the counting one and the progress
// maximum is 1.
TEST_F(Statistics_Run_Test, an_archive_without_files_of_the_family_keeps_the_count_status) {
    Panel_File("A.VRK");
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(sink.Statuses, QStringList{"Enumering files..."});
    EXPECT_EQ(sink.Last_Maximum, 1);
    EXPECT_EQ(results.Work_Orders(), 1);
    EXPECT_GE(sink.Entries, 1);
}

// The 32770 files go past 32767; progress value, maximum and the last "n/total" status must all
// reach 32770.
TEST_F(Statistics_Run_Test, the_progress_counts_on_past_32767_files) {
    // Files without a data section: analysed and skipped without a message.
    const QByteArray none = "x\r\n";
    for (int i = 0; i < 32770; ++i) {
        QFile file(dir.Path(QStringLiteral("archive/%1.LAV").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(none);
    }
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Files_Analysed, 32770);
    EXPECT_EQ(sink.Last_Value, 32770);
    EXPECT_EQ(sink.Last_Maximum, 32770);
    EXPECT_TRUE(sink.Statuses.last().startsWith(QStringLiteral("Analizing file 32770/32770 '")));
}

TEST_F(Statistics_Run_Test, a_huge_line_holds_neither_the_run_nor_its_stop) {
    // A damaged file: a washer cycle whose first event line goes on for 1 GB (zeros past its first
    // bytes, a sparse file) before its second event, between two good files: long enough that
    // reading it takes more than the reader's interval between questions on any machine.
    Washer_File("A.LAV");
    Washer_File("C.LAV");
    Washer_Cycle_Lines damaged;
    damaged.Events = {QStringLiteral("0001 Door open: 10:00:00")};
    QStringList lines = Washer_Lines(damaged);
    // Keeps the lines up to and including the first event, so the file ends inside the event list.
    lines = lines.mid(0, lines.indexOf(damaged.Events.first()) + 1);
    Write_Archive_File(dir, "B.LAV", lines);
    {
        QFile file(dir.Path("archive/B.LAV"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Dropping the last 2 bytes removes that line's "\r\n", and growing by 1 GiB of zeros
        // extends the same line.
        ASSERT_TRUE(file.resize(file.size() - 2 + (qint64(1) << 30)));  // its line end moved out
        ASSERT_TRUE(file.seek(file.size()));
        // Appends the line end and a second event, which is only reached if the whole long line is
        // passed over.
        file.write("\r\n" + Encode_Blocks({Archive_Block{{QStringLiteral("0042-Pump failure: 10:01:00")}}}));
    }
    // Whether the event after the long line was read.
    const auto read_past_the_line = [](const Statistics_Results& results) {
        for (const Statistics_Entry& entry : results.Tables.Alarms.Entries())
            if (entry.Key1 == QStringLiteral("Pump failure")) return true;
        return false;
    };
    // Counted, not timed: the reader asks at its interval while the long line is passed over, and
    // the run goes on to the next file.
    bool reading_b = false;
    int64_t asked_in_b = 0;
    sink.On_Status = [&](const QString& text) { reading_b = text.endsWith(QStringLiteral("'B.LAV'")); };
    sink.On_Reading = [&] { asked_in_b += reading_b; };
    Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Files_Analysed, 3);
    EXPECT_EQ(results.Jobs.size(), 3);
    EXPECT_EQ(results.Failures, 0);
    // The reader must keep asking at its interval while inside the long line.
    EXPECT_GE(asked_in_b, 1);
    EXPECT_TRUE(read_past_the_line(results));

    // Stop pressed at the first question while the damaged file is read: that question ends the
    // file inside its long line (a reader going on would ask again, and reach the second event),
    // and C is never read.
    std::atomic_bool stop{false};
    int64_t asked_before_stop = 0, asked_after_stop = 0;
    reading_b = false;
    sink.On_Reading = [&] {
        if (stop) {
            ++asked_after_stop;
        } else if (reading_b) {
            ++asked_before_stop;
            stop = true;
        }
    };
    results = Run_Statistics(Statistics_Family::Washers, dir.Path("archive"), criteria, sink, stop);
    EXPECT_EQ(asked_before_stop, 1);
    EXPECT_EQ(asked_after_stop, 0);
    EXPECT_FALSE(read_past_the_line(results));
    // A and B were analysed; C was never started.
    EXPECT_EQ(results.Files_Analysed, 2);
    EXPECT_TRUE(results.Stopped);
}

TEST_F(Statistics_Run_Test, names_that_become_pipes_after_the_listing_hold_neither_the_run_nor_its_stop) {
    // Between the listing and the reading a file is replaced by a pipe and a link is retargeted to
    // one, as another program may do on a share: a blocking open would wait there for good.
    for (const char* name : {"A.LAV", "B.LAV", "C.LAV", "E.LAV"}) Washer_File(name);
    const QByteArray archive = Native_Path(dir.Path("archive"));
    Byte_Named_Files made;
    // The pipe's hidden name keeps the listing from ever showing it itself.
    ASSERT_TRUE(made.Fifo(archive + "/.pipe"));  // hidden: never listed itself
    // Puts a regular B.LAV back and points L.LAV at A.LAV, so both names are plain files when
    // listed.
    const auto restore = [&] {
        QFile::remove(dir.Path("archive/B.LAV"));
        Washer_File("B.LAV");
        ASSERT_TRUE(made.Swap_In_Link(archive + "/A.LAV", archive + "/L.LAV"));
    };
    restore();
    std::atomic_bool stop{false};
    bool stop_at_pipe = false;
    sink.On_Status = [&](const QString& text) {
        if (text.endsWith(QStringLiteral("'B.LAV'"))) {
            // B.LAV is replaced by a pipe after it has been listed but before it is opened.
            EXPECT_TRUE(made.Swap_In_Fifo(archive + "/B.LAV"));
            if (stop_at_pipe) stop = true;
        }
        if (text.endsWith(QStringLiteral("'L.LAV'"))) {
            // L.LAV is retargeted to the pipe at the same moment, so it would otherwise be read as
            // a copy of A.
            EXPECT_TRUE(made.Swap_In_Link(archive + "/.pipe", archive + "/L.LAV"));
        }
    };
    const QString archive_path = dir.Path("archive");
    const auto line = [&](const char* name) {
        return archive_path + u'/' + QLatin1String(name) + QStringLiteral(" (Not a regular file)");
    };
    prompts.Expect_Message(line("B.LAV"), Icon_Critical);
    prompts.Expect_Message(QStringLiteral("Other files that could not be read: 1\n") + line("L.LAV"), Icon_Critical);
    Debug = true;
    Statistics_Results results = Run_Statistics(Statistics_Family::Washers, archive_path, criteria, sink, stop);
    Debug = false;
    EXPECT_EQ(Codes(results), (QStringList{"archive/A", "archive/C", "archive/E"}));
    // Five names were listed and analysed (A, B, C, E, L), two of them failing as not regular
    // files.
    EXPECT_EQ(results.Files_Analysed, 5);
    EXPECT_EQ(results.Failures, 2);
    EXPECT_FALSE(results.Stopped);
    EXPECT_TRUE(prompts.Done());
    const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(line("B.LAV").toLocal8Bit())) << log[0].constData();
    EXPECT_TRUE(log[1].endsWith(line("L.LAV").toLocal8Bit())) << log[1].constData();

    // Stop pressed while the pipe is met ends the run there.
    restore();
    stop_at_pipe = true;
    // Only B's box is expected: the run stops there, so L is never met and no closing box appears.
    prompts.Expect_Message(line("B.LAV"), Icon_Critical);
    results = Run_Statistics(Statistics_Family::Washers, archive_path, criteria, sink, stop);
    EXPECT_TRUE(results.Stopped);
    EXPECT_EQ(results.Files_Analysed, 2);
    // A is the only job; C and E come after B and are never read.
    EXPECT_EQ(Codes(results), QStringList{"archive/A"});
    EXPECT_TRUE(prompts.Done());
}

}  // namespace statistics_run_test
