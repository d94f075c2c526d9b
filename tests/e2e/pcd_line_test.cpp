// Two PCD stations on one serial line, end to end: the program (vorandel-headless) against
// vorandel-sim, whose first station answers as a faulty line delivers, while the second finishes a
// cycle. A data-mode reply names no station, so the first station's stale flags must never be
// served as the second's. And a station whose flag rises again over the cycle acknowledged before
// the program was killed or closed: what the program knows of it comes from its own folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "archive_check.h"
#include "core/common/texts.h"
#include "expected_cycles.h"
#include "plant_run.h"
#include "sim_run_log.h"

namespace pcd_line_test {

namespace {

constexpr double kStep_Seconds = 5;
constexpr int kStep_Every_Ms = 250;

std::string Text(const QString& text) { return text.toStdString(); }

// Autoclave 1 (station 1) and Autoclave 2 (station 2) of the demo, alone on COM1. Autoclave 1's
// second cycle fails at 226 and Autoclave 2's first ends well at 227 (every second cycle fails;
// Autoclave 2 starts 122 s after Autoclave 1, whose first cycle ends at 105).
constexpr Plant_Timing kTiming{5, 100, 20, 122, 2};

void Keep_The_Pcd_Line_Only(QByteArray& settings) {
    QList<QByteArray> kept;
    for (const QByteArray& line : settings.split('\n'))
        if (!line.startsWith("Autoclave 3") && !line.startsWith("Autoclave 4") && !line.startsWith("Autoclave 5") &&
            !line.startsWith("Washer "))
            kept << line;
    settings = kept.join('\n');
}

Machine_Timing Machine_Timing_Of(const Plant_Timing& timing) {
    Machine_Timing machine;
    machine.First_Start = timing.First_Start;
    machine.Cycle_Seconds = timing.Cycle_Seconds;
    machine.Idle_Seconds = timing.Idle_Seconds;
    machine.Ward_Work_Orders = true;
    machine.Fail_Every = timing.Fail_Every;
    return machine;
}

// Checks every cycle of both stations that the program reset: in its file once, complete, and with
// the result its own machine gave it. Gives how many were checked.
int Check_Reset_Cycles(const Plant_Run& run, const Sim_Run_Log& log, const Expected_Cycles& expected) {
    const QDir archive(run.Archive());
    int checked = 0;
    for (const QString& id : {QStringLiteral("S1"), QStringLiteral("S2")}) {
        for (const Sim_Run& cycle : log.Runs(id)) {
            if (!cycle.Finished || !cycle.Reset_By_Host) continue;
            const Sterilizer_Cycle* record = expected.Sterilizer(id, cycle.Code);
            EXPECT_NE(record, nullptr) << Text(cycle.Code);
            if (!record) continue;
            const QStringList problems = Check_Sterilizer_File(
                Cycle_Kind::PCD_Sterilizer, archive.filePath(cycle.Code + QStringLiteral(".VRK")), cycle.Code, *record);
            EXPECT_TRUE(problems.isEmpty()) << Text(id) << " " << Text(cycle.Code) << ":\n" << Text(problems.join(u'\n'));
            ++checked;
        }
    }
    return checked;
}

// Runs the plant to Autoclave 2's finished cycle with Autoclave 1 faulty from just before its own
// failed cycle ends (its F903 raised from then on) for a while, then heals it, and checks that each
// of the three cycles is archived exactly once with its own result, and that the program reset no
// flag Autoclave 2 had not raised.
void Run_With_Faulty_First_Station(const QString& fault, int pcd_late_ms) {
    Plant_Run run(kTiming, 1, Keep_The_Pcd_Line_Only);
    const Expected_Cycles expected(Machine_Timing_Of(kTiming), kTiming.Stagger, 4);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error, {QStringLiteral("--pcd-late-ms"), QString::number(pcd_late_ms)})) << Text(error);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);
    double now = 0;
    const auto step_to = [&](double target) {
        while (now < target) {
            const double step = std::min(kStep_Seconds, target - now);
            if (!run.Step(step)) return false;
            now += step;
            QThread::msleep(kStep_Every_Ms);
        }
        return true;
    };
    const auto control = [&](const QString& command) { return run.Control(command).value_or(QString()) == "ok"; };
    ASSERT_TRUE(step_to(105));
    ASSERT_TRUE(Wait_For([&] { return run.Peek(QStringLiteral("S1"), QStringLiteral("F902")) == 0; }, 30000, 100))
        << Text(run.Program_Log());
    ASSERT_TRUE(step_to(225));
    ASSERT_TRUE(control(QStringLiteral("fault S1 %1 every").arg(fault)));
    ASSERT_TRUE(step_to(227));
    ASSERT_EQ(run.Peek(QStringLiteral("S1"), QStringLiteral("F903")), 1);
    ASSERT_EQ(run.Peek(QStringLiteral("S2"), QStringLiteral("F902")), 1);
    // Several rounds of the line while Autoclave 1's answers come late.
    QThread::msleep(15000);
    ASSERT_TRUE(control(QStringLiteral("clear S1")));
    const auto dealt_with = [&] {
        const Sim_Run_Log log(run.Sim_Log());
        return log.Runs(QStringLiteral("S1")).value(1).Reset_By_Host &&
               log.Runs(QStringLiteral("S2")).value(0).Reset_By_Host;
    };
    const bool finished = Wait_For(dealt_with, 90000, kStep_Every_Ms, [&] {
        run.Step(1);
        now += 1;
    });
    const auto status = run.Stop_Program();
    run.Step(1);
    const QString sim_log = run.Sim_Log();
    const Sim_Run_Log log(sim_log);
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    const QString program_log = run.Program_Log();
    ASSERT_TRUE(finished) << Text(sim_log) << Text(program_log);
    const Sim_Run s2 = log.Runs(QStringLiteral("S2")).value(0);
    ASSERT_TRUE(s2.Finished && s2.Ok) << Text(sim_log);
    EXPECT_EQ(Check_Reset_Cycles(run, log, expected), 3) << Text(sim_log);
    for (const QString& line : sim_log.split(u'\n'))
        EXPECT_FALSE(line.contains(QLatin1String("S2")) && line.contains(QLatin1String("which was not raised")))
            << Text(line);
    EXPECT_FALSE(program_log.contains(Get_Text(245))) << Text(program_log);
}

QString Read_Log(const Plant_Run& run) {
    QFile file(run.Path(QStringLiteral("QUENVAR.LOG")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Within the wait's bound nothing is told: the controller may write its record a little after its
// flag. What the bound decides is tested with a fake clock beside the handshake.
TEST(Pcd_Line, a_flag_raised_again_over_the_cycle_acknowledged_before_a_restart_is_left_raised_untold) {
    for (const int signal_number : {SIGKILL, SIGTERM}) {
        Plant_Run run(kTiming, 1, Keep_The_Pcd_Line_Only);
        const Expected_Cycles expected(Machine_Timing_Of(kTiming), kTiming.Stagger, 4);
        QString error;
        ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
        ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);
        ASSERT_TRUE(run.Step(105));
        ASSERT_TRUE(Wait_For([&] { return run.Peek(QStringLiteral("S1"), QStringLiteral("F902")) == 0; }, 30000, 100))
            << Text(run.Program_Log());
        run.Stop_Program(40000, signal_number);
        // The controller raises the flag again before it has written its next record.
        ASSERT_EQ(run.Control(QStringLiteral("poke S1 F902 1")).value_or(QString()), QStringLiteral("ok"));
        ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);
        const QString told = Get_Text(694).left(Get_Text(694).indexOf(QLatin1String("%2"))).arg(QStringLiteral("Autoclave 1"));
        const QString stale = QStringLiteral("Autoclave 1: finished flag F902 raised over the cycle of ");
        const bool found_stale = Wait_For([&] { return Read_Log(run).count(stale) >= 1; }, 60000, 200);
        // Watched a while longer: the polls go on reading the flag raised over the same record.
        Wait_For([&] { return Read_Log(run).contains(told); }, 10000, 200);
        const int flag = run.Peek(QStringLiteral("S1"), QStringLiteral("F902")).value_or(-1);
        run.Stop_Program();
        const Sim_Run_Log log(run.Sim_Log());
        run.Stop_Sim();

        EXPECT_TRUE(found_stale) << signal_number << "\n" << Text(Read_Log(run));
        EXPECT_FALSE(Read_Log(run).contains(told)) << signal_number << "\n" << Text(Read_Log(run));
        EXPECT_EQ(flag, 1) << signal_number;
        const Sim_Run first = log.Runs(QStringLiteral("S1")).value(0);
        const Sterilizer_Cycle* record = expected.Sterilizer(QStringLiteral("S1"), first.Code);
        ASSERT_NE(record, nullptr) << Text(first.Code);
        const QStringList problems = Check_Sterilizer_File(
            Cycle_Kind::PCD_Sterilizer, QDir(run.Archive()).filePath(first.Code + QStringLiteral(".VRK")), first.Code,
            *record);
        EXPECT_TRUE(problems.isEmpty()) << signal_number << ":\n" << Text(problems.join(u'\n'));
    }
}

TEST(Pcd_Line, a_stale_answer_back_to_back_with_the_next_stations_is_never_served_as_its_flags) {
    // A buffering converter: Autoclave 1's answers come 2.5 s after its requests, past any drain,
    // in front of Autoclave 2's own answer.
    Run_With_Faulty_First_Station(QStringLiteral("held"), 2500);
}

TEST(Pcd_Line, records_written_at_the_controllers_pace_are_archived_once_each_whole) {
    // Both stations write each finished cycle's record from the program's first read of its flag:
    // the header and count at once, the rest over seconds, long after the line has read it all.
    Plant_Run run(kTiming, 1, Keep_The_Pcd_Line_Only);
    const Expected_Cycles expected(Machine_Timing_Of(kTiming), kTiming.Stagger, 4);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    for (const QString& command : {QStringLiteral("record-pace S1 12"), QStringLiteral("record-pace S2 3")})
        ASSERT_EQ(run.Control(command).value_or(QString()), QStringLiteral("ok")) << Text(command);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);
    const auto dealt_with = [&] {
        const Sim_Run_Log log(run.Sim_Log());
        return log.Runs(QStringLiteral("S1")).value(1).Reset_By_Host &&
               log.Runs(QStringLiteral("S2")).value(0).Reset_By_Host;
    };
    const bool finished = Wait_For(dealt_with, 240000, kStep_Every_Ms, [&] { run.Step(1); });
    const auto status = run.Stop_Program();
    const QString sim_log = run.Sim_Log();
    const Sim_Run_Log log(sim_log);
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(finished) << Text(sim_log) << Text(run.Program_Log());
    EXPECT_EQ(Check_Reset_Cycles(run, log, expected), 3) << Text(sim_log);
    EXPECT_FALSE(run.Program_Log().contains(Get_Text(245))) << Text(run.Program_Log());
}

}  // namespace pcd_line_test
