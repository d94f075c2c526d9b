// What is recorded of a machine's handshake survives a restart, whatever its text holds, and a
// record that cannot be written is still known for the run and on record in the log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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

}  // namespace

}  // namespace machine_memory_test
