#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace trace_log_test {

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

TEST(TraceLog, a_line_that_must_stay_on_record_is_written_with_debug_off) {
    Temp_App_Dir dir;
    Debug = false;
    TraceLog(QStringLiteral("not kept"));
    TraceLog_Always(QStringLiteral("given up for good"));
    const QList<QByteArray> lines = Split_Lines(dir.Read("QUENVAR.LOG"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(": given up for good")) << lines[0].toStdString();
}

TEST(Prompts, quiet_prompts_show_nothing_and_answer_every_question_no) {
    Scripted_Prompts operator_script;  // fails the test on anything shown
    {
        const Quiet_Prompts quiet;
        Show_Message(QStringLiteral("unseen"), Icon_Critical);
        EXPECT_FALSE(Ask_Yes_No(QStringLiteral("Try again?")));
        auto window = Active_Prompts().Open_Progress(QStringLiteral("title"), QStringLiteral("text"), 5, 0, 0);
        ASSERT_TRUE(window);
        window->Step();
        EXPECT_TRUE(Link_Faults_Quiet());
    }
    EXPECT_FALSE(Link_Faults_Quiet());
    EXPECT_TRUE(operator_script.Log().isEmpty()) << operator_script.Log().join('\n').toStdString();
    operator_script.Expect_Message(QStringLiteral("seen"), Icon_Information);
    Show_Message(QStringLiteral("seen"), Icon_Information);
    EXPECT_TRUE(operator_script.Done());
}

// A QUENVAR.LOG that cannot be written (a pipe or a folder at its name): one box naming it, the
// lines after it counted, and the count written once the log takes lines again.
TEST(TraceLog, a_log_that_cannot_be_written_is_shown_once_by_name_and_its_lost_lines_counted) {
    for (const char* kind : {"pipe", "folder"}) {
        Temp_App_Dir dir;
        Debug = true;
        const QString log = dir.Path(QLatin1String(kTrace_Log_File));
        if (QByteArrayView(kind) == "pipe")
            ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0644), 0);
        else
            ASSERT_TRUE(QDir().mkdir(log));
        Scripted_Prompts operator_script;
        operator_script.Expect_Message_Starting(QStringLiteral("TraceLog error: ") + log + QStringLiteral(": "), 1);
        for (int i = 0; i < 9; ++i) TraceLog(QStringLiteral("poll %1").arg(i));
        EXPECT_EQ(operator_script.Log().size(), 1) << kind;
        EXPECT_EQ(Trace_Log_Lost_Lines(), 9) << kind;

        ASSERT_TRUE(QFile::remove(log) || QDir().rmdir(log)) << kind;
        TraceLog(QStringLiteral("back"));
        const QList<QByteArray> lines = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(lines.size(), 2) << kind;
        EXPECT_TRUE(lines[0].endsWith(": TraceLog: 9 lines could not be written")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(": back")) << lines[1].toStdString();
        EXPECT_EQ(Trace_Log_Lost_Lines(), 0) << kind;
    }
}

}  // namespace trace_log_test
