// What is recorded of a machine's handshake survives a restart, whatever its text holds, and a
// record that cannot be written is still known for the run and on record in the log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/links/machine_memory.h"
#include "core/settings/settings.h"
#include "support/temp_app_dir.h"

namespace machine_memory_test {

namespace {

TEST(Machine_Memory, facts_survive_a_restart_with_any_text) {
    const Temp_App_Dir app;
    const QString pcd = Machine_Memory_Key(true, 1, QStringLiteral("5"));
    const QString washer = Machine_Memory_Key(false, 1, QStringLiteral("127.0.0.1"));
    const QString awkward = QStringLiteral("C03\t00001\r\n\\ °é");
    ASSERT_TRUE(Remember_Machine_Fact(pcd, QStringLiteral("record"), awkward));
    ASSERT_TRUE(Remember_Machine_Fact(washer, QStringLiteral("record"), QStringLiteral("W1")));
    ASSERT_TRUE(Remember_Machine_Fact(pcd, QStringLiteral("reset"), QStringLiteral("begun")));
    ASSERT_TRUE(Remember_Machine_Fact(pcd, QStringLiteral("reset"), QString()));

    Reset_Machine_Memory();  // a restart: only the file is left
    EXPECT_EQ(Recall_Machine_Fact(pcd, QStringLiteral("record")), awkward);
    EXPECT_EQ(Recall_Machine_Fact(washer, QStringLiteral("record")), QStringLiteral("W1"));
    EXPECT_EQ(Recall_Machine_Fact(pcd, QStringLiteral("reset")), QString());
    EXPECT_NE(pcd, Machine_Memory_Key(true, 1, QStringLiteral("6")));
}

TEST(Machine_Memory, a_fact_that_cannot_be_written_is_known_for_the_run_and_logged) {
    const Temp_App_Dir app;
    QDir().mkpath(app.Path(QLatin1String(kMachine_Memory_File)));  // a folder stands at the file's name
    const QString key = Machine_Memory_Key(true, 2, QStringLiteral("7"));
    EXPECT_FALSE(Remember_Machine_Fact(key, QStringLiteral("record"), QStringLiteral("R")));
    EXPECT_EQ(Recall_Machine_Fact(key, QStringLiteral("record")), QStringLiteral("R"));
    QStringList log;
    QString error;
    ASSERT_TRUE(Read_Text_Lines(app.Path(QStringLiteral("QUENVAR.LOG")), log, error)) << error.toStdString();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QLatin1String(kMachine_Memory_File))) << log.last().toStdString();
}

// A file at the name that cannot be read within the bounds is told once a start (notice, stderr,
// QUENVAR.LOG) and holds nothing; the next fact recorded replaces it with what this run knows. A
// missing file is a first start: nothing told.
TEST(Machine_Memory, a_file_that_cannot_be_read_within_its_bounds_is_told_once_and_replaced) {
    struct Road {
        const char* what;
        QByteArray bytes;  // with a fact before the damage
        bool told;
    };
    const QByteArray fact = "\xEF\xBB\xBFS1@5\trecord\tR\r\n";
    const Road roads[] = {
        {"missing", {}, false},
        {"within the bounds", fact + QByteArray(1000, '\n'), false},
        {"past the size bound", fact + QByteArray(kMachine_Memory_Most_Bytes, '\n'), true},
        {"a line past its bound", fact + QByteArray(kMachine_Memory_Most_Line_Bytes + 1, 'x'), true},
    };
    const QString key = Machine_Memory_Key(true, 1, QStringLiteral("5"));
    for (const Road& road : roads) {
        const Temp_App_Dir app;
        if (!road.bytes.isEmpty()) app.Write(QLatin1String(kMachine_Memory_File), road.bytes);
        Reset_Machine_Memory();
        Reset_Operator_Notices();
        testing::internal::CaptureStderr();
        const QString recalled = Recall_Machine_Fact(key, QStringLiteral("record"));
        EXPECT_EQ(Recall_Machine_Fact(key, QStringLiteral("other")), QString()) << road.what;
        const std::string told_on_stderr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(recalled, road.bytes.isEmpty() || road.told ? QString() : QStringLiteral("R")) << road.what;
        const QStringList notices = Pending_Operator_Notices();
        ASSERT_EQ(notices.size(), road.told ? 1 : 0) << road.what;
        if (road.told) {
            EXPECT_TRUE(notices[0].contains(QLatin1String(kMachine_Memory_File))) << road.what;
            EXPECT_NE(told_on_stderr.find(kMachine_Memory_File), std::string::npos) << road.what;
        }

        ASSERT_TRUE(Remember_Machine_Fact(key, QStringLiteral("next"), QStringLiteral("N"))) << road.what;
        EXPECT_LT(QFileInfo(app.Path(QLatin1String(kMachine_Memory_File))).size(), kMachine_Memory_Most_Line_Bytes)
            << road.what;
        Reset_Machine_Memory();
        EXPECT_EQ(Recall_Machine_Fact(key, QStringLiteral("next")), QStringLiteral("N")) << road.what;
        Reset_Operator_Notices();
    }
}

// Facts written by an earlier version (a file without a byte-order mark, lines ended by LF) still
// read.
TEST(Machine_Memory, a_file_of_an_earlier_version_still_reads) {
    const Temp_App_Dir app;
    app.Write(QLatin1String(kMachine_Memory_File), "S1@5\trecord\tR 1\\t2\nW1@ip\tx\ty\n");
    Reset_Machine_Memory();
    EXPECT_EQ(Recall_Machine_Fact(QStringLiteral("S1@5"), QStringLiteral("record")), QStringLiteral("R 1\t2"));
    EXPECT_EQ(Recall_Machine_Fact(QStringLiteral("W1@ip"), QStringLiteral("x")), QStringLiteral("y"));
}

}  // namespace

}  // namespace machine_memory_test
