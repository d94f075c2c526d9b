#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include "core/common/operator_notices.h"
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

// A failure opens no box inside the poll or the stop that wrote the line: it is told on stderr at
// once and kept for the window shown between polls.
TEST(TraceLog, a_failure_is_told_between_polls_and_on_stderr_and_the_caller_goes_on) {
    Temp_App_Dir dir;
    Debug = true;
    App_Dir = dir.Path("no/such/folder/");
    Scripted_Prompts operator_script;  // fails the test on any box
    testing::internal::CaptureStderr();
    TraceLog(QStringLiteral("x"));
    const QString stderr_text = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(operator_script.Log().isEmpty()) << operator_script.Log().join('\n').toStdString();
    const QString told = QStringLiteral("TraceLog error: ") + App_Dir + QLatin1String(kTrace_Log_File) + ": ";
    ASSERT_EQ(Pending_Operator_Notices().size(), 1);
    EXPECT_TRUE(Pending_Operator_Notices()[0].startsWith(told)) << Pending_Operator_Notices()[0].toStdString();
    EXPECT_GT(Pending_Operator_Notices()[0].size(), told.size());
    EXPECT_EQ(stderr_text.count(QStringLiteral("TraceLog error: ")), 1) << stderr_text.toStdString();
    EXPECT_TRUE(stderr_text.contains(Pending_Operator_Notices()[0])) << stderr_text.toStdString();

    operator_script.Expect_Message_Starting(told, Icon_Critical);
    Show_Operator_Notices();
    EXPECT_TRUE(operator_script.Done());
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

// A QUENVAR.LOG that cannot be written (a pipe or a folder at its name): told once in a run by
// name, the lines after it counted, and the count written once the log takes lines again. A log
// that fails again later in the run is not told again; its lines are counted again.
TEST(TraceLog, a_log_that_cannot_be_written_is_told_once_a_run_by_name_and_its_lost_lines_counted) {
    for (const char* kind : {"pipe", "folder"}) {
        Temp_App_Dir dir;
        Debug = true;
        const QString log = dir.Path(QLatin1String(kTrace_Log_File));
        const auto Block_Log = [&] {
            if (QByteArrayView(kind) == "pipe") return ::mkfifo(QFile::encodeName(log).constData(), 0644) == 0;
            return QDir().mkdir(log);
        };
        ASSERT_TRUE(Block_Log()) << kind;
        Scripted_Prompts operator_script;  // fails the test on any box
        testing::internal::CaptureStderr();
        for (int i = 0; i < 9; ++i) TraceLog(QStringLiteral("poll %1").arg(i));
        // Told while the log fails: the notice about the log is not one more line for it.
        Tell_Operator(QStringLiteral("cycle kept in UNSAVED"), Icon_Exclamation);
        EXPECT_EQ(Trace_Log_Lost_Lines(), 10) << kind;
        const QStringList told = Pending_Operator_Notices();
        ASSERT_EQ(told.size(), 2) << kind;
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("TraceLog error: ") + log + QStringLiteral(": "))) << kind;
        EXPECT_EQ(told[1], QStringLiteral("cycle kept in UNSAVED")) << kind;

        ASSERT_TRUE(QFile::remove(log) || QDir().rmdir(log)) << kind;
        TraceLog(QStringLiteral("back"));
        const QList<QByteArray> lines = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(lines.size(), 2) << kind;
        EXPECT_TRUE(lines[0].endsWith(": TraceLog: 10 lines could not be written")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(": back")) << lines[1].toStdString();
        EXPECT_EQ(Trace_Log_Lost_Lines(), 0) << kind;

        ASSERT_TRUE(QFile::remove(log)) << kind;
        ASSERT_TRUE(Block_Log()) << kind;
        TraceLog(QStringLiteral("again"));
        const QString stderr_text = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
        EXPECT_EQ(Trace_Log_Lost_Lines(), 1) << kind;
        EXPECT_EQ(Pending_Operator_Notices(), told) << kind;
        EXPECT_EQ(stderr_text.count(QStringLiteral("TraceLog error: ")), 1) << kind << stderr_text.toStdString();
        EXPECT_TRUE(operator_script.Log().isEmpty()) << kind << operator_script.Log().join('\n').toStdString();
    }
}

}  // namespace trace_log_test
