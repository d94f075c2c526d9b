#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "stats_fixtures.h"
#include "support/scripted_prompts.h"

namespace {

class Statistics_Run_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        QDir().mkpath(dir.Path(QStringLiteral("archive")));
    }

    void Washer_File(const QString& name) { Write_Archive_File(dir, name, Washer_Lines(Washer_Cycle_Lines{})); }
    // A ".QD" name gets the network-attached data section, so the code is the name without ".QD".
    void Panel_File(const QString& name) {
        QStringList lines = Panel_Cycle_Lines(Panel_Cycle{});
        if (name.endsWith(QStringLiteral(".QD"))) lines.replaceInStrings(QStringLiteral("[051-"), QStringLiteral("[100-"));
        Write_Archive_File(dir, name, lines);
    }
    void Folder(const QString& name) { QDir().mkpath(dir.Path(QStringLiteral("archive/") + name)); }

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

const QString kWarning = QStringLiteral("Warning - ONLY  1000 SUB FOLDERS ARE ALLOWED ...");

}  // namespace

TEST_F(Statistics_Run_Test, names_are_tested_exactly_and_hidden_or_linked_folders_are_not_read) {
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
    EXPECT_EQ(Codes(results), (QStringList{"X.LAV/E", "archive/A", "archive/H", "real/G"}));
    EXPECT_EQ(results.Files_Count, 4);
    EXPECT_EQ(results.Files_Analysed, 4);
}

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

TEST_F(Statistics_Run_Test, exactly_1000_sub_folders_are_all_read_with_the_warning) {
    criteria.Sub_Folders = true;
    for (int i = 0; i < 1000; ++i) Folder(QString::number(i));
    Washer_File("7/A.LAV");
    prompts.Expect_Message(kWarning, Icon_Exclamation);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Jobs.size(), 1);
    EXPECT_TRUE(prompts.Done());
}

TEST_F(Statistics_Run_Test, the_1001st_sub_folder_is_neither_counted_nor_read) {
    criteria.Sub_Folders = true;
    for (int i = 0; i < 1001; ++i) Washer_File(QString::number(i) + QStringLiteral("/A.LAV"));
    prompts.Expect_Message(kWarning, Icon_Exclamation);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(results.Files_Count, 1000);
    EXPECT_EQ(results.Jobs.size(), 1000);
    EXPECT_TRUE(prompts.Done());
}

TEST_F(Statistics_Run_Test, stop_during_the_first_file_analyses_nothing_more) {
    criteria.Sub_Folders = true;
    for (const char* name : {"A.LAV", "B.LAV", "C.LAV", "s1/D.LAV", "s2/E.LAV"}) Washer_File(name);
    std::atomic_bool stop{false};
    int analysed = 0;
    int64_t entries_at_stop = -1;
    sink.On_Status = [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Analizing file "))) {
            ++analysed;
            stop = true;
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
    EXPECT_EQ(results.Grids[0].Rows.size(), 2);
}

TEST_F(Statistics_Run_Test, an_unreadable_file_costs_only_itself) {
    criteria.Sub_Folders = true;
    for (const char* name : {"A.LAV", "BAD.LAV", "C.LAV", "sub/D.LAV"}) Washer_File(name);
    // The file goes missing between the listing and its reading, as on a share that drops.
    sink.On_Status = [&](const QString& text) {
        if (text.endsWith(QStringLiteral("'BAD.LAV'"))) QFile::remove(dir.Path("archive/BAD.LAV"));
    };
    prompts.Expect_Message_Starting(dir.Path("archive/BAD.LAV") + QStringLiteral(" ("), Icon_Critical);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(Codes(results), (QStringList{"archive/A", "archive/C", "sub/D"}));
    EXPECT_EQ(results.Failures, 1);
    EXPECT_TRUE(prompts.Done());
}

TEST_F(Statistics_Run_Test, ten_unreadable_files_give_two_messages) {
    for (int i = 0; i < 10; ++i) Washer_File(QStringLiteral("BAD%1.LAV").arg(i));
    Washer_File("GOOD.LAV");
    sink.On_Status = [&](const QString& text) {
        const qsizetype quote = text.indexOf(u'\'');
        const QString name = text.mid(quote + 1).chopped(1);
        if (name.startsWith(QStringLiteral("BAD"))) QFile::remove(dir.Path("archive/" + name));
    };
    prompts.Expect_Message_Starting(dir.Path("archive/BAD"), Icon_Critical)
        .Expect_Message(QStringLiteral("Other files that could not be read: 9"), Icon_Critical);
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(Codes(results), QStringList{"archive/GOOD"});
    EXPECT_EQ(results.Failures, 10);
    EXPECT_TRUE(prompts.Done());
}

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

TEST_F(Statistics_Run_Test, an_archive_without_files_of_the_family_keeps_the_count_status) {
    Panel_File("A.VRK");
    const Statistics_Results results = Run_On(dir, Statistics_Family::Washers, criteria, sink);
    EXPECT_EQ(sink.Statuses, QStringList{"Enumering files..."});
    EXPECT_EQ(sink.Last_Maximum, 1);
    EXPECT_EQ(results.Work_Orders(), 1);
    EXPECT_GE(sink.Entries, 1);
}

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
