// vorandel-headless answers SIGTERM at once even when its operator is inside a retry loop, and the
// cycle the loop was about stays offered by its machine.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>

#include "core/common/texts.h"
#include "plant_run.h"
#include "sim_run_log.h"

namespace {

// The demo plant cut down to its first panel sterilizer: no other machine, no Modbus port.
void Keep_One_Panel_Sterilizer(QByteArray& settings) {
    const qsizetype start = settings.indexOf("[Machines Configuration]");
    const qsizetype end = settings.indexOf("[Machines Polling Time]");
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    settings.replace(start, end - start,
                     "[Machines Configuration]\r\nCOM1,9600\r\nAutoclave 3,3,127.0.0.31,1,HK03,STANDARD\r\n\r\n");
}

}  // namespace

TEST(Headless_Signal, sigterm_inside_a_retry_loop_ends_the_run_within_a_second_and_leaves_the_cycle_offered) {
    Plant_Timing timing;
    timing.First_Start = 2;
    timing.Cycle_Seconds = 30;
    Plant_Run run(timing, 1, Keep_One_Panel_Sterilizer);
    // No work-order file: the finished cycle's download asks to try again, and the operator always
    // says Yes.
    for (const QString& name : QDir(run.Archive()).entryList(QDir::Files)) QFile::remove(QDir(run.Archive()).filePath(name));
    const QString question = Get_Text(246);
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    answers.write((question + QStringLiteral(" -> Yes\n")).toUtf8());
    answers.close();

    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << error.toStdString();
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--until-stopped"), QStringLiteral("--answers"), answers.fileName()}, error))
        << error.toStdString();
    const auto Asked = [&] { return run.Program_Log().count(question) >= 3; };
    ASSERT_TRUE(Wait_For(Asked, 120000, 100, [&] { run.Step(5); })) << run.Program_Log().right(3000).toStdString();

    QElapsedTimer clock;
    clock.start();
    const auto status = run.Stop_Program(10000);
    const qint64 took_ms = clock.elapsed();
    std::printf("vorandel-headless ended %lld ms after SIGTERM\n", static_cast<long long>(took_ms));
    ASSERT_TRUE(status.has_value()) << "vorandel-headless had to be killed";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(took_ms, 1000);

    const QString log = run.Program_Log();
    EXPECT_TRUE(log.contains(QStringLiteral("not answered: the run ends on a signal"))) << log.right(2000).toStdString();
    // The machine still offers the cycle: nobody reset its finished event, nothing was kept aside.
    run.Step(1);
    const Sim_Run_Log sim(run.Sim_Log());
    ASSERT_EQ(sim.Machines().size(), 1);
    const QList<Sim_Run> runs = sim.Runs(sim.Machines().first());
    ASSERT_FALSE(runs.isEmpty()) << run.Sim_Log().toStdString();
    EXPECT_TRUE(runs.first().Finished);
    EXPECT_FALSE(runs.first().Reset_By_Host) << run.Sim_Log().toStdString();
    EXPECT_TRUE(QDir(run.Path(QStringLiteral("UNSAVED"))).entryList(QDir::Files).isEmpty());
    // The program's own end was recorded.
    QFile trace(run.Path(QStringLiteral("QUENVAR.LOG")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(trace.readAll().count("Vorandel3_KX Stopped"), 1);
}
