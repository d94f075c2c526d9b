#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "core/common/text_file.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

TEST(TraceLog, writes_only_with_debug_on_and_appends_dated_lines) {
    Temp_App_Dir dir;
    TraceLog(QStringLiteral("silent"));
    EXPECT_TRUE(dir.Read("QUENVAR.LOG").isEmpty());

    Debug = true;
    TraceLog(QStringLiteral("Vorandel3_KX Stopped"));
    TraceLog(QStringLiteral("-------------------------"));
    TraceLog(QStringLiteral("Vorandel3_KX Stopped"));
    TraceLog(QStringLiteral("-------------------------"));
    const QList<QByteArray> lines = Split_Lines(dir.Read("QUENVAR.LOG"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(dir.Read("QUENVAR.LOG").endsWith("\r\n"));
    const QRegularExpression form(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: (.*)$)"));
    const auto first = form.match(QString::fromLatin1(lines[0]));
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("Vorandel3_KX Stopped"));
    EXPECT_TRUE(form.match(QString::fromLatin1(lines[3])).hasMatch());
}

TEST(TraceLog, a_failure_is_shown_and_the_caller_goes_on) {
    Temp_App_Dir dir;
    Debug = true;
    App_Dir = dir.Path("no/such/folder/");
    Scripted_Prompts operator_script;
    operator_script.Expect_Message_Starting(QStringLiteral("TraceLog error: "), 1);
    TraceLog(QStringLiteral("x"));
    EXPECT_GT(operator_script.Log().value(0).size(), QStringLiteral("message[1]: TraceLog error: ").size());
}
