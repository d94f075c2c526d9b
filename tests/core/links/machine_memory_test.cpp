// What is recorded of a machine's handshake survives a restart, whatever its text holds; a record
// that cannot be written is still known for the run and on record in the log; a line that cannot be
// read costs its own machine's memory only; the file never holds what its reader would refuse.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/machine_memory.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/temp_app_dir.h"

namespace machine_memory_test {

namespace {

// The plant of these tests: a PCD sterilizer at station 5, a network-attached one at 127.0.0.2,
// and a washer at 127.0.0.1.
const QString kPCD = QStringLiteral("S1@5");
const QString kQD = QStringLiteral("S2@127.0.0.2");
const QString kWasher = QStringLiteral("W1@127.0.0.1");

void Configure_Plant(int sterilizers = 2) {
    Sterilizer_Count = static_cast<int16_t>(sterilizers);
    Sterilizers[1].Name = QStringLiteral("PCD One");
    Sterilizers[1].Kind = Kind_PCD;
    Sterilizers[1].Station_Address = 5;
    if (sterilizers >= 2) {
        Sterilizers[2].Name = QStringLiteral("QD Two");
        Sterilizers[2].Kind = Kind_QD;
        Sterilizers[2].IP_Address = QStringLiteral("127.0.0.2");
    }
    Washer_Count = 1;
    Washers[1].Name = QStringLiteral("Washer One");
    Washers[1].IP_Address = QStringLiteral("127.0.0.1");
}

QString Fact(const QString& machine, const char* name) { return Recall_Machine_Fact(machine, QLatin1String(name)); }

QStringList Log_Lines(const Temp_App_Dir& app) {
    QStringList log;
    QString error;
    EXPECT_TRUE(Read_Text_Lines(app.Path(QStringLiteral("QUENVAR.LOG")), log, error)) << error.toStdString();
    return log;
}

// A restart: only the file is left; what it tells is captured.
struct Restart {
    QString recalled_pcd, recalled_qd, recalled_washer;
    QStringList notices;
    std::string stderr_text;
};

Restart Restart_And_Recall() {
    Reset_Machine_Memory();
    Reset_Operator_Notices();
    Restart r;
    testing::internal::CaptureStderr();
    r.recalled_pcd = Fact(kPCD, "record");
    r.recalled_qd = Fact(kQD, "record");
    r.recalled_washer = Fact(kWasher, "record");
    Fact(kPCD, "other");  // read once a start: told once
    r.stderr_text = testing::internal::GetCapturedStderr();
    r.notices = Pending_Operator_Notices();
    Reset_Operator_Notices();
    return r;
}

}  // namespace

TEST(Machine_Memory, facts_survive_a_restart_with_any_text) {
    const Temp_App_Dir app;
    Configure_Plant();
    const QString awkward = QStringLiteral("C03\t00001\r\n\\ °é");
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("record"), awkward));
    ASSERT_TRUE(Remember_Machine_Fact(kWasher, QStringLiteral("record"), QStringLiteral("W1")));
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("reset"), QStringLiteral("begun")));
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("reset"), QString()));

    Reset_Machine_Memory();  // a restart: only the file is left
    EXPECT_EQ(Fact(kPCD, "record"), awkward);
    EXPECT_EQ(Fact(kWasher, "record"), QStringLiteral("W1"));
    EXPECT_EQ(Fact(kPCD, "reset"), QString());
    EXPECT_NE(kPCD, Machine_Memory_Key(true, 1, QStringLiteral("6")));
    EXPECT_EQ(kPCD, Machine_Memory_Key(true, 1, QStringLiteral("5")));
}

TEST(Machine_Memory, a_fact_that_cannot_be_written_is_known_for_the_run_and_logged) {
    const Temp_App_Dir app;
    Configure_Plant();
    QDir().mkpath(app.Path(QLatin1String(kMachine_Memory_File)));  // a folder stands at the file's name
    EXPECT_FALSE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QStringLiteral("R")));
    EXPECT_EQ(Fact(kQD, "record"), QStringLiteral("R"));
    const QStringList log = Log_Lines(app);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QLatin1String(kMachine_Memory_File))) << log.last().toStdString();
}

// A line of one machine that cannot be read costs that machine's memory, all of it (a machine with
// half its facts would act on half a memory), and nothing of the others'. It is told once, naming
// the machine: the file is written again without it. A line that names no machine, or a file of
// another version, cannot be used at all.
TEST(Machine_Memory, a_line_that_cannot_be_read_costs_its_own_machine_s_memory_only) {
    struct Road {
        const char* what;
        QByteArray qd_line;  // the network-attached machine's second line, after a good one
        bool whole_file;     // nothing of the file can be used
    };
    const QByteArray long_line = "S2@127.0.0.2\tbig\t" + QByteArray(kMachine_Memory_Most_Line_Bytes, 'x') + "\r\n";
    const Road roads[] = {
        {"a line past its bound", long_line, false},
        {"three fields but not UTF-8", "S2@127.0.0.2\tz\t\xC3\x28\xFF\r\n", false},
        {"two fields", "S2@127.0.0.2\tz\r\n", false},
        {"four fields", "S2@127.0.0.2\tz\ta\tb\r\n", false},
        {"a line naming no machine", "\x01\x02 garbage\r\n", true},
        {"a line with an empty machine", "\tz\tv\r\n", true},
    };
    const QByteArray version = "\xEF\xBB\xBFHANDSHAKES.DAT\t2\r\n";
    for (const Road& road : roads) {
        const Temp_App_Dir app;
        Configure_Plant();
        app.Write(QLatin1String(kMachine_Memory_File),
                  version + "S1@5\trecord\tP\r\nS2@127.0.0.2\trecord\tQ\r\n" + road.qd_line + "W1@127.0.0.1\trecord\tW\r\n");
        const Restart r = Restart_And_Recall();
        EXPECT_EQ(r.recalled_qd, QString()) << road.what;
        EXPECT_EQ(r.recalled_pcd, road.whole_file ? QString() : QStringLiteral("P")) << road.what;
        EXPECT_EQ(r.recalled_washer, road.whole_file ? QString() : QStringLiteral("W")) << road.what;
        ASSERT_EQ(r.notices.size(), 1) << road.what;
        const QString path = QDir::toNativeSeparators(app.Path(QLatin1String(kMachine_Memory_File)));
        const QString start = road.whole_file ? Get_Text(691.5).section(QStringLiteral("%2"), 0, 0).arg(path)
                                              : Get_Text(692.5).arg(path, QStringLiteral("QD Two"), QString()).section(u'(', 0, 0);
        EXPECT_TRUE(r.notices[0].startsWith(start)) << road.what << ": " << r.notices[0].toStdString();
        EXPECT_NE(r.stderr_text.find(start.toStdString()), std::string::npos) << road.what;
        EXPECT_TRUE(Log_Lines(app).join(u'\n').contains(start)) << road.what;
        if (!road.whole_file) {
            // Started again before anything was recorded: not told again, the rest still known.
            const Restart again = Restart_And_Recall();
            EXPECT_TRUE(again.notices.isEmpty()) << road.what;
            EXPECT_EQ(again.recalled_pcd, r.recalled_pcd) << road.what;
            EXPECT_EQ(again.recalled_washer, r.recalled_washer) << road.what;
        }

        // The next write replaces what could not be read with what this run knows.
        ASSERT_TRUE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QStringLiteral("Q2"))) << road.what;
        const Restart after = Restart_And_Recall();
        EXPECT_TRUE(after.notices.isEmpty()) << road.what;
        EXPECT_EQ(after.recalled_qd, QStringLiteral("Q2")) << road.what;
        EXPECT_EQ(after.recalled_pcd, r.recalled_pcd) << road.what;
        EXPECT_EQ(after.recalled_washer, r.recalled_washer) << road.what;
    }
}

// The bounds are kept line by line: a file past its bound keeps what lies before the line it cuts,
// and loses the machine of that line (its other lines may lie past the bound); a last line without
// its end is cut too. A missing file is a first start: nothing told.
TEST(Machine_Memory, the_file_s_bound_and_a_missing_line_end_cost_the_machine_they_cut) {
    struct Road {
        const char* what;
        QByteArray bytes;
        const char* pcd;
        const char* qd;
        bool told;
    };
    const QByteArray good = "S1@5\trecord\tP\r\nS2@127.0.0.2\trecord\tQ\r\n";
    const Road roads[] = {
        {"missing", {}, "", "", false},
        {"empty lines within the bounds", good + QByteArray(1000, '\n'), "P", "Q", false},
        {"a last line without its end", good + "S2@127.0.0.2\tz\tv", "P", "", true},
        {"cut by the file's bound",
         good + "S2@127.0.0.2\tpad\t" + QByteArray(kMachine_Memory_Most_Bytes, 'x') + "\r\nW1@127.0.0.1\trecord\tW\r\n", "P",
         "", true},
        {"the bound cutting after the last machine's line", good + QByteArray(kMachine_Memory_Most_Bytes, '\n'), "P", "",
         true},
    };
    for (const Road& road : roads) {
        const Temp_App_Dir app;
        Configure_Plant();
        if (!road.bytes.isEmpty()) app.Write(QLatin1String(kMachine_Memory_File), road.bytes);
        const Restart r = Restart_And_Recall();
        EXPECT_EQ(r.recalled_pcd, QLatin1String(road.pcd)) << road.what;
        EXPECT_EQ(r.recalled_qd, QLatin1String(road.qd)) << road.what;
        EXPECT_EQ(r.recalled_washer, QString()) << road.what;
        ASSERT_EQ(r.notices.size(), road.told ? 1 : 0) << road.what;
        if (road.told) { EXPECT_TRUE(r.notices[0].contains(QStringLiteral("QD Two"))) << road.what; }
        ASSERT_TRUE(Remember_Machine_Fact(kWasher, QStringLiteral("record"), QStringLiteral("W"))) << road.what;
        EXPECT_LT(QFileInfo(app.Path(QLatin1String(kMachine_Memory_File))).size(), 200) << road.what;
        EXPECT_TRUE(Restart_And_Recall().notices.isEmpty()) << road.what;
    }
}

// Records of machines the settings no longer hold, or hold at another address, are dropped at the
// next write; the others stay.
TEST(Machine_Memory, a_machine_no_longer_configured_is_dropped_at_the_next_write) {
    const Temp_App_Dir app;
    Configure_Plant();
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("record"), QStringLiteral("P")));
    ASSERT_TRUE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QStringLiteral("Q")));
    ASSERT_TRUE(Remember_Machine_Fact(kWasher, QStringLiteral("record"), QStringLiteral("W")));

    Configure_Plant(1);                   // the network-attached sterilizer is taken out of the settings
    Washers[1].IP_Address = QStringLiteral("127.0.0.9");  // the washer moved to another address
    // A damaged line of the machine taken out costs nothing anybody must act on: not told.
    app.Write(QLatin1String(kMachine_Memory_File),
              app.Read(QLatin1String(kMachine_Memory_File)) + "S2@127.0.0.2\tdamaged\r\n");
    Reset_Machine_Memory();
    Reset_Operator_Notices();
    EXPECT_EQ(Fact(kWasher, "record"), QStringLiteral("W"));  // nothing written yet
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("reset"), QStringLiteral("begun")));
    const QByteArray file = app.Read(QLatin1String(kMachine_Memory_File));
    EXPECT_FALSE(file.contains("S2@")) << file.toStdString();
    EXPECT_FALSE(file.contains("W1@")) << file.toStdString();

    Configure_Plant();  // configured again: it starts with nothing recorded
    Washers[1].IP_Address = QStringLiteral("127.0.0.1");
    const Restart r = Restart_And_Recall();
    EXPECT_EQ(r.recalled_pcd, QStringLiteral("P"));
    EXPECT_EQ(Fact(kPCD, "reset"), QStringLiteral("begun"));
    EXPECT_EQ(r.recalled_qd, QString());
    EXPECT_EQ(r.recalled_washer, QString());
    EXPECT_TRUE(r.notices.isEmpty());
}

// Facts written by an earlier version (no version line; with or without a byte-order mark, lines
// ended by LF or CR LF) still read, and the next write keeps them under this version's line.
TEST(Machine_Memory, a_file_of_an_earlier_version_still_reads) {
    const QByteArray files[] = {"S1@5\trecord\tR 1\\t2\nW1@127.0.0.1\tx\ty\n",
                                "\xEF\xBB\xBFS1@5\trecord\tR 1\\t2\r\nW1@127.0.0.1\tx\ty\r\n"};
    for (const QByteArray& bytes : files) {
        const Temp_App_Dir app;
        Configure_Plant();
        app.Write(QLatin1String(kMachine_Memory_File), bytes);
        Reset_Machine_Memory();
        EXPECT_EQ(Fact(kPCD, "record"), QStringLiteral("R 1\t2"));
        EXPECT_EQ(Fact(kWasher, "x"), QStringLiteral("y"));
        ASSERT_TRUE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QStringLiteral("Q")));
        EXPECT_TRUE(app.Read(QLatin1String(kMachine_Memory_File)).startsWith("\xEF\xBB\xBFHANDSHAKES.DAT\t2\r\n"));
        const Restart r = Restart_And_Recall();
        EXPECT_EQ(r.recalled_pcd, QStringLiteral("R 1\t2"));
        EXPECT_EQ(Fact(kWasher, "x"), QStringLiteral("y"));
        EXPECT_EQ(r.recalled_qd, QStringLiteral("Q"));
        EXPECT_TRUE(r.notices.isEmpty());
    }
}

// A file another version of the program wrote is not guessed at: nothing of it is used, and it is told.
TEST(Machine_Memory, a_file_of_another_version_is_not_used) {
    const Temp_App_Dir app;
    Configure_Plant();
    app.Write(QLatin1String(kMachine_Memory_File), "\xEF\xBB\xBFHANDSHAKES.DAT\t3\r\nS1@5\trecord\tP\r\n");
    const Restart r = Restart_And_Recall();
    EXPECT_EQ(r.recalled_pcd, QString());
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].contains(QStringLiteral("version 3"))) << r.notices[0].toStdString();
}

// A fact whose line would pass the line bound, or would make the file pass its bound, is refused:
// false, a line in QUENVAR.LOG, the file as it was, and what was recorded under its name before
// still recalled, so that the next start reads every machine's memory.
TEST(Machine_Memory, a_fact_past_the_bounds_is_refused_and_the_file_stays_readable) {
    const Temp_App_Dir app;
    Configure_Plant();
    ASSERT_TRUE(Remember_Machine_Fact(kPCD, QStringLiteral("record"), QStringLiteral("P")));
    ASSERT_TRUE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QStringLiteral("Q")));
    // Facts of one machine that fill the file until the next would pass its bound.
    const QString big(kMachine_Memory_Most_Line_Bytes - 40, u'b');
    int filled = 0;
    while (filled < 100 && Remember_Machine_Fact(kWasher, QStringLiteral("fill %1").arg(filled), big)) ++filled;
    EXPECT_GT(filled, 10);
    EXPECT_TRUE(Log_Lines(app).last().contains(QLatin1String("the file would be")));

    struct Road {
        const char* what;
        qsizetype size;  // of the value, in characters of two bytes
        const char* in_log;
    } roads[] = {
        {"a line past its bound", kMachine_Memory_Most_Line_Bytes / 2, "its line would be"},
        {"a file past its bound", 1000, "the file would be"},
    };
    for (const Road& road : roads) {
        const QByteArray before = app.Read(QLatin1String(kMachine_Memory_File));
        ASSERT_LE(before.size(), kMachine_Memory_Most_Bytes);
        EXPECT_FALSE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QString(road.size, u'é'))) << road.what;
        EXPECT_EQ(Fact(kQD, "record"), QStringLiteral("Q")) << road.what;
        EXPECT_EQ(app.Read(QLatin1String(kMachine_Memory_File)), before) << road.what;
        const QStringList log = Log_Lines(app);
        ASSERT_FALSE(log.isEmpty()) << road.what;
        EXPECT_TRUE(log.last().contains(QLatin1String(road.in_log)) && log.last().contains(kQD)) << log.last().toStdString();
    }
    // Forgetting is never refused: it makes room.
    ASSERT_TRUE(Remember_Machine_Fact(kWasher, QStringLiteral("fill 0"), QString()));
    ASSERT_TRUE(Remember_Machine_Fact(kQD, QStringLiteral("record"), QString(1000, u'é')));
    const Restart r = Restart_And_Recall();
    EXPECT_TRUE(r.notices.isEmpty());
    EXPECT_EQ(r.recalled_pcd, QStringLiteral("P"));
    EXPECT_EQ(r.recalled_qd, QString(1000, u'é'));
    EXPECT_EQ(Fact(kWasher, "fill 1"), big);
}

}  // namespace machine_memory_test
