// The program end to end: vorandel-headless runs it on a copy of the demo plant against
// vorandel-sim, whose stepped clock the test drives faster than the wall clock, and every cycle the
// archive holds is read back with the project's reader.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <memory>

#include "archive_check.h"
#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_share.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "expected_cycles.h"
#include "plant_run.h"
#include "road_check.h"
#include "sim_run_log.h"
#include "support/cups_scheduler.h"
#include "tools/headless/poll_profile.h"

namespace e2e_test {

namespace {

// A cycle of 100 plant seconds: long enough for the panel download's sample checks to pass the
// simulated course as it is. The machines take their first work orders 5 s apart from 5 s on.
constexpr Plant_Timing kTiming{5, 100, 20, 5};
// The main road: every second cycle of a machine fails, so that failed results and alarms are
// archived, read and counted too.
constexpr Plant_Timing kRoad_Timing{5, 100, 20, 5, 2};
constexpr double kStep_Seconds = 5;
constexpr int kStep_Every_Ms = 250;  // the plant runs 20 times faster than the wall clock
constexpr int kRoad_Wait_Ms = 150000;
// How long a network-attached sterilizer's report that cannot be read is waited for.
constexpr int kReport_Wait_Ms = 120000;

Machine_Timing Machine_Timing_Of(const Plant_Timing& timing) {
    Machine_Timing machine;
    machine.First_Start = timing.First_Start;
    machine.Cycle_Seconds = timing.Cycle_Seconds;
    machine.Idle_Seconds = timing.Idle_Seconds;
    machine.Ward_Work_Orders = true;  // as vorandel-sim runs them
    machine.Fail_Every = timing.Fail_Every;
    return machine;
}

std::string Text(const QString& text) { return text.toStdString(); }

// The answers the operator gave to questions beginning with `prefix` during the polls of `machine`.
QStringList Answers(const QString& log, const QString& machine, const QString& prefix) {
    QStringList answers;
    const QString tag = QStringLiteral("] %1 | question ").arg(machine);
    for (const QString& line : log.split(u'\n')) {
        const qsizetype at = line.indexOf(tag);
        if (at < 0) continue;
        const qsizetype text = line.indexOf(QLatin1String("): "), at);
        if (text < 0 || !line.mid(text + 3).startsWith(prefix)) continue;
        const QString answer = line.mid(line.lastIndexOf(QLatin1String(" -> ")) + 4);
        // A question the run's own stop came into is left unanswered: it gives nothing up.
        if (answer.startsWith(QLatin1String("not answered"))) continue;
        answers << answer.section(u' ', 0, 0);
    }
    return answers;
}

// The machines of the settings by their simulator ids, with the kind of cycle file they leave.
struct Plant_Machine {
    QString Id;
    QString Name;
    Cycle_Kind Kind;
    QString Factory_Number;  // as the machine's cycle records carry it
    int Number = 0;          // in the settings' table of its kind
};

QList<Plant_Machine> Plant_Machines() {
    QList<Plant_Machine> machines;
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        const int kind = Sterilizers[i].Kind;
        if (kind == Kind_Unlinked) continue;
        // A network-attached sterilizer's serial is written with at least four characters.
        machines << Plant_Machine{QStringLiteral("S%1").arg(i), Sterilizers[i].Name,
                                  kind == Kind_PCD     ? Cycle_Kind::PCD_Sterilizer
                                  : kind == Kind_Hakko ? Cycle_Kind::Panel_Sterilizer
                                                       : Cycle_Kind::QD_Sterilizer,
                                  kind == Kind_QD ? Sterilizers[i].Factory_Number.rightJustified(4, u'0')
                                                  : Sterilizers[i].Factory_Number,
                                  i};
    }
    for (int i = 1; i <= Washer_Count; ++i)
        machines << Plant_Machine{QStringLiteral("W%1").arg(i), Washers[i].Name, Cycle_Kind::Washer,
                                  Washers[i].Factory_Number, i};
    return machines;
}

bool Has_Dealt_With_Cycle(const Sim_Run_Log& log, const QString& id) {
    for (const Sim_Run& run : log.Runs(id))
        if (run.Reset_By_Host) return true;
    return false;
}

// Every machine has had `cycles` cycles dealt with by the host.
bool Every_Machine_Dealt_With(Plant_Run& run, int cycles) {
    const Sim_Run_Log log(run.Sim_Log());
    for (const Plant_Machine& machine : Plant_Machines()) {
        int dealt_with = 0;
        if (machine.Kind == Cycle_Kind::QD_Sterilizer) {
            dealt_with = run.Peek(machine.Id, QStringLiteral("3269")).value_or(0);
        } else {
            for (const Sim_Run& cycle : log.Runs(machine.Id)) dealt_with += cycle.Reset_By_Host ? 1 : 0;
        }
        if (dealt_with < cycles) return false;
    }
    return true;
}

// What the poll profile of a run's log says: how many live polls of each kind it measured, and where
// the requirement on machines that do not answer was not held (or its verdict is missing).
struct Profile_Check {
    QMap<QString, int> Live_Polls;
    QStringList Problems;
};

Profile_Check Check_Poll_Profile(const QString& log) {
    Profile_Check check;
    static const QRegularExpression live(QStringLiteral("^  live poll, (.+?) +(\\d+) +\\S+ +\\S+"));
    bool verdict = false;
    for (const QString& line : log.split(u'\n')) {
        if (const auto match = live.match(line); match.hasMatch())
            check.Live_Polls[match.captured(1)] = match.captured(2).toInt();
        if (line.contains(QLatin1String("REQUIREMENT NOT HELD"))) check.Problems << line.trimmed();
        if (line.contains(QLatin1String(kRequirement_Held))) verdict = true;
    }
    if (!verdict && check.Problems.isEmpty()) check.Problems << QStringLiteral("the profile gives no verdict");
    return check;
}

struct Archive_Verdict {
    QMap<Cycle_Kind, int> Checked;  // cycle files found right, by kind
    QList<Archived_Cycle> Cycles;   // the cycles archived, as their machines ran them
    QStringList Notes;
};

// Each archived cycle reads back through vorandel-cycle with the values its machine ran.
void Expect_Read_As_Ran(const Archived_Cycle& cycle) {
    const QStringList problems = Check_Cycle_Reading(Cycle_Tool_Json(cycle.Path), cycle);
    EXPECT_TRUE(problems.isEmpty()) << Text(problems.join(u'\n'));
}

// Reads every file of the archive back: each cycle the simulator finished is in its file once and
// complete with the samples and events it ran, a cycle the host dealt with is there unless the
// operator gave it up (`given_up` codes, of which no section may be written), and no file is left
// that no cycle or work order explains.
Archive_Verdict Verify_Archive(const Plant_Run& run, const Sim_Run_Log& log, const Expected_Cycles& expected,
                               const QSet<QString>& given_up, int qd_acknowledged, const QSet<int>& qd_given_up = {}) {
    Archive_Verdict verdict;
    QSet<QString> explained;
    const QDir archive(run.Archive());
    for (const Plant_Machine& machine : Plant_Machines()) {
        if (machine.Kind == Cycle_Kind::QD_Sterilizer) continue;
        const bool washer = machine.Kind == Cycle_Kind::Washer;
        for (const Sim_Run& cycle : log.Runs(machine.Id)) {
            if (!cycle.Finished) continue;
            const QString name = cycle.Code + (washer ? QStringLiteral(".LAV") : QStringLiteral(".VRK"));
            const QString path = archive.filePath(name);
            if (given_up.contains(cycle.Code)) {
                // Nothing of the cycle is written: a "ZZ" code's file was deleted before the download,
                // a work order's file keeps only what the other software wrote.
                const QList<int> sections = File_Sections(path);
                EXPECT_TRUE(!QFile::exists(path) || sections == QList<int>{28})
                    << "the operator gave up " << Text(cycle.Code) << ", yet " << Text(name) << " holds "
                    << sections.size() << " sections";
                explained.insert(name);
                continue;
            }
            // A work order's file holds only what the other software wrote until its cycle comes.
            if (!QFile::exists(path) || File_Sections(path) == QList<int>{28}) {
                EXPECT_FALSE(cycle.Reset_By_Host) << Text(machine.Name) << ": the host reset the cycle of "
                                                  << Text(cycle.Code) << " but the archive has no cycle in " << Text(name);
                explained.insert(name);
                continue;
            }
            explained.insert(name);
            QStringList problems;
            Archived_Cycle archived;
            if (washer) {
                const Washer_Cycle* record = expected.Washer(machine.Id, cycle.Code);
                EXPECT_NE(record, nullptr) << "no expected record of " << Text(cycle.Code);
                if (!record) continue;
                problems = Check_Washer_File(path, cycle.Code, *record);
                archived = Ran_Washer_Cycle(path, machine.Number, *record);
            } else {
                const Sterilizer_Cycle* record = expected.Sterilizer(machine.Id, cycle.Code);
                EXPECT_NE(record, nullptr) << "no expected record of " << Text(cycle.Code);
                if (!record) continue;
                problems = Check_Sterilizer_File(machine.Kind, path, cycle.Code, *record);
                archived = Ran_Sterilizer_Cycle(machine.Kind, path, machine.Number, *record);
            }
            problems << Check_Machine_Header(machine.Kind, path, machine.Factory_Number);
            EXPECT_TRUE(problems.isEmpty()) << Text(name) << ":\n" << Text(problems.join(u'\n'));
            if (problems.isEmpty()) ++verdict.Checked[machine.Kind];
            Expect_Read_As_Ran(archived);
            verdict.Cycles << archived;
        }
    }

    // A network-attached sterilizer's cycles are numbered by the machine; the program files each one
    // it fetched from the machine's share.
    for (const Plant_Machine& machine : Plant_Machines()) {
        if (machine.Kind != Cycle_Kind::QD_Sterilizer) continue;
        QList<Sim_Run> finished;
        for (const Sim_Run& cycle : log.Runs(machine.Id))
            if (cycle.Finished) finished << cycle;
        const QString share = QD_Share_Folder(Sterilizers[machine.Id.mid(1).toInt()].IP_Address);
        for (int n = 1; n <= qd_acknowledged && n <= finished.size(); ++n) {
            const auto report = QD_Share_File(share, QD_XML_File_Name(n, Report_Filename_Format));
            const QString suffix = QStringLiteral("%1.QD").arg(n, 5, 10, QChar(u'0'));
            const QStringList files = archive.entryList({QStringLiteral("ZZ*") + suffix}, QDir::Files);
            if (qd_given_up.contains(n)) {
                EXPECT_TRUE(files.isEmpty()) << Text(machine.Name) << " cycle " << n
                                             << " was given up, yet the archive holds " << Text(files.join(u' '));
                continue;
            }
            if (!report || !QFile::exists(*report)) {
                verdict.Notes << QStringLiteral("%1 cycle %2: the simulator left no report in the share, nothing to file")
                                     .arg(machine.Name)
                                     .arg(n);
                EXPECT_TRUE(files.isEmpty()) << "a cycle file without a report: " << Text(files.join(u' '));
                continue;
            }
            EXPECT_EQ(files.size(), 1) << Text(machine.Name) << " cycle " << n << " acknowledged, its files: "
                                       << Text(files.join(u' '));
            for (const QString& name : files) {
                explained.insert(name);
                QStringList problems = Check_QD_File(archive.filePath(name), name.chopped(3), finished[n - 1].Ok);
                problems << Check_Machine_Header(machine.Kind, archive.filePath(name), machine.Factory_Number);
                EXPECT_TRUE(problems.isEmpty()) << Text(name) << ":\n" << Text(problems.join(u'\n'));
                if (problems.isEmpty()) ++verdict.Checked[Cycle_Kind::QD_Sterilizer];
                const Sterilizer_Cycle* record = expected.Sterilizer(machine.Id, finished[n - 1].Code);
                EXPECT_NE(record, nullptr) << "no expected record of " << Text(finished[n - 1].Code);
                if (!record) continue;
                const Archived_Cycle archived =
                    Ran_Sterilizer_Cycle(machine.Kind, archive.filePath(name), machine.Number, *record);
                Expect_Read_As_Ran(archived);
                verdict.Cycles << archived;
            }
        }
    }

    for (const QString& name : archive.entryList(QDir::Files)) {
        if (explained.contains(name)) continue;
        // A work-order file the other software made, for a work order that has not run yet.
        if (File_Sections(archive.filePath(name)) == QList<int>{28}) continue;
        ADD_FAILURE() << "no finished cycle explains the archive file " << Text(name) << " (sections "
                      << Text(QString::number(File_Sections(archive.filePath(name)).size())) << ")";
    }
    return verdict;
}

}  // namespace

TEST(End_To_End, headless_runner_polls_the_demo_plant_and_closes_the_normal_way) {
    Plant_Run run(kTiming, 1);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    // Every machine takes its first work order (5 to 35 s of plant time); then the program has the
    // time of a whole round of polls (five sterilizers, one a second) to show them all.
    for (int step = 0; step < 8; ++step) ASSERT_TRUE(run.Step(kStep_Seconds));
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("7"), QStringLiteral("--views")}, error))
        << Text(error);
    const auto status = run.Wait_Program(30000);
    const Sim_Run_Log sim(run.Sim_Log());
    run.Stop_Sim();

    const QString log = run.Program_Log();
    ASSERT_EQ(status, 0) << Text(log);
    EXPECT_TRUE(log.contains(Get_Text(568) + QStringLiteral(" -> Yes"))) << Text(log);
    EXPECT_TRUE(log.contains(QLatin1String("closed the normal way")));
    for (const Plant_Machine& machine : Plant_Machines()) {
        const QRegularExpression summary(QStringLiteral("^%1 [^\\n]*$").arg(machine.Id), QRegularExpression::MultilineOption);
        const QString line = summary.match(log).captured(0);
        EXPECT_TRUE(line.contains(QLatin1String("): link up;"))) << Text(line);
        const QList<Sim_Run> runs = sim.Runs(machine.Id);
        ASSERT_FALSE(runs.isEmpty()) << Text(machine.Id);
        // A network-attached machine's code is made by the program from its counter and serial.
        if (machine.Kind != Cycle_Kind::QD_Sterilizer) {
            EXPECT_TRUE(line.contains(QStringLiteral("work order %1,").arg(runs.back().Code))) << Text(line);
        }
        // The overview grid of its family shows the machine connected, with its work order.
        const QRegularExpression row(QStringLiteral("^  %1 \\| %2 \\| ([^|]*) \\|").arg(machine.Name, Get_Text(418)),
                                     QRegularExpression::MultilineOption);
        const auto grid_row = row.match(log);
        ASSERT_TRUE(grid_row.hasMatch()) << Text(machine.Name) << "\n" << Text(log);
        if (machine.Kind != Cycle_Kind::QD_Sterilizer) {
            EXPECT_EQ(grid_row.captured(1).trimmed(), runs.back().Code);
        }
    }
    // The live window of the first machine of each kind shows it connected, with its work order.
    EXPECT_TRUE(log.contains(QLatin1String("view Sterilizzatori_Form")) && log.contains(QLatin1String("view Lavatrici_Form")));
    EXPECT_EQ(log.count(QLatin1String("\nview Sterilizzatore (")), 3) << Text(log);
    EXPECT_EQ(log.count(QLatin1String("\nview Lavatrice (")), 1) << Text(log);
    const QList<Plant_Machine> machines = Plant_Machines();
    for (const char* id : {"S1", "S3", "S5", "W1"}) {
        const Plant_Machine machine = *std::find_if(machines.cbegin(), machines.cend(),
                                                    [&](const Plant_Machine& m) { return m.Id == QLatin1String(id); });
        const qsizetype at = log.indexOf(QStringLiteral("  Nome_Macchina_Label: %1\n").arg(machine.Name));
        ASSERT_GE(at, 0) << id << "\n" << Text(log);
        const QString window = log.mid(at, log.indexOf(QLatin1String("\nview "), at) - at);
        EXPECT_TRUE(window.contains(QStringLiteral("Stato_Comunicazione_Text: %1\n").arg(Get_Text(418)))) << Text(window);
        if (machine.Kind != Cycle_Kind::QD_Sterilizer) {
            EXPECT_TRUE(window.contains(QStringLiteral("Commessa_Text: %1\n").arg(sim.Runs(machine.Id).back().Code)))
                << Text(window);
        }
    }
    EXPECT_EQ(log.count(QLatin1String("lamp: \"")), 2);
    EXPECT_EQ(log.count(QLatin1String("GREEN_BALL.GIF")), 2) << Text(log);
    QFile trace(run.Path(QStringLiteral("QUENVAR.LOG")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("Vorandel3_KX Stopped"));
}

TEST(End_To_End, main_road_archives_reads_prints_counts_and_finds_every_cycle_exactly_once) {
    // The program prints as the demo does, on a cups-pdf queue, but of a scheduler of the test's own
    // under a name no other scheduler has, into the scheduler's own folder; the washers' event lists
    // are left out to see a switch that is off.
    const QString queue = QStringLiteral("Vorandel_Road_PDF");
    std::unique_ptr<Cups_Scheduler> printer;
    const Auto_Print_Choice choice{true, true, true, false};
    if (Cups_Scheduler::Can_Run()) {
        printer = std::make_unique<Cups_Scheduler>();
        QString error;
        ASSERT_TRUE(printer->Start(error)) << Text(error);
        ASSERT_TRUE(printer->Add_Pdf_Queue(queue, error)) << Text(error);
        ASSERT_TRUE(printer->Print_First_Job(queue, error)) << Text(error);
    } else {
        std::printf("note: not run as root, so no cups-pdf queue: the automatic printing is not followed\n");
    }
    const auto print_automatically = [&](QByteArray& settings) {
        Set_Setting(settings, "[Auto Print Steril Graph]", choice.Sterilizer_Graph ? "1" : "0");
        Set_Setting(settings, "[Auto Print Steril Events]", choice.Sterilizer_Events ? "1" : "0");
        Set_Setting(settings, "[Auto Print Wash Graph]", choice.Washer_Graph ? "1" : "0");
        Set_Setting(settings, "[Auto Print Wash Events]", choice.Washer_Events ? "1" : "0");
    };
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    Plant_Run run(kRoad_Timing, 1, printer ? Settings_Edit(print_automatically) : Settings_Edit());
    QFile preferences(run.Path(QStringLiteral("PREFERENCES.INI")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadWrite));
    const QByteArray chosen = preferences.readAll().replace("Vorandel_PDF", queue.toLatin1());
    ASSERT_TRUE(preferences.resize(0) && preferences.seek(0) && preferences.write(chosen) == chosen.size());
    preferences.close();
    const Expected_Cycles expected(Machine_Timing_Of(kRoad_Timing), kRoad_Timing.Stagger, 8);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);

    // Two cycles of every machine: one ended well, one failed with its alarm.
    const bool covered = Wait_For([&] { return Every_Machine_Dealt_With(run, 2); }, kRoad_Wait_Ms,
                                  kStep_Every_Ms, [&] { run.Step(kStep_Seconds); });
    const auto status = run.Stop_Program();
    run.Step(1);  // a reset written in the last tick shows in the simulator's log at its next second
    const int qd_acknowledged = run.Peek(QStringLiteral("S5"), QStringLiteral("3269")).value_or(0);
    const Sim_Run_Log log(run.Sim_Log());
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(covered) << "not every machine had two cycles dealt with by the program\n" << Text(run.Sim_Log());
    const Archive_Verdict verdict = Verify_Archive(run, log, expected, {}, qd_acknowledged);
    for (const QString& note : verdict.Notes) std::printf("note: %s\n", qPrintable(note));
    std::printf("cycle files checked: %d PCD, %d panel, %d washer, %d network-attached\n",
                verdict.Checked.value(Cycle_Kind::PCD_Sterilizer), verdict.Checked.value(Cycle_Kind::Panel_Sterilizer),
                verdict.Checked.value(Cycle_Kind::Washer), verdict.Checked.value(Cycle_Kind::QD_Sterilizer));
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::PCD_Sterilizer), 1);
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::Panel_Sterilizer), 1);
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::Washer), 1);
    // The simulated network-attached machine leaves its reports in its share for every cycle.
    EXPECT_TRUE(verdict.Notes.isEmpty());
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::QD_Sterilizer), 1);

    // A failed cycle with its alarm of each kind whose alarms the statistics count.
    QSet<QString> failed_with_alarms;
    for (const Archived_Cycle& cycle : verdict.Cycles)
        if (!cycle.Ok && !cycle.Alarms.isEmpty()) failed_with_alarms.insert(cycle.Machine);
    for (const Plant_Machine& machine : Plant_Machines()) {
        if (machine.Kind == Cycle_Kind::PCD_Sterilizer) continue;
        EXPECT_TRUE(failed_with_alarms.contains(machine.Name)) << Text(machine.Name);
    }

    // The statistics of both families count every archived cycle once, as its machine ran it, and
    // the work-order search finds each cycle's file.
    for (const bool washers : {false, true}) {
        const Stats_Tool_Report report = Run_Stats_Tool(run.Path(QString()), washers);
        const QStringList problems = Check_Statistics(report, verdict.Cycles, washers);
        EXPECT_TRUE(problems.isEmpty()) << Text(problems.join(u'\n')) << "\n" << Text(report.Output);
    }
    const QStringList not_found = Check_Work_Order_Search(run.Archive(), verdict.Cycles);
    EXPECT_TRUE(not_found.isEmpty()) << Text(not_found.join(u'\n'));

    // Every archived cycle came out of the queue as the settings ask, and nothing else did.
    if (!printer) return;
    ASSERT_TRUE(printer->Wait_Idle(kRoad_Wait_Ms)) << "the print queue still has jobs\n" << Text(printer->Error_Log());
    const QStringList pdfs = Pdfs_Written_Since(printer->Pdf_Folder(), started);
    const Printout_Check printed = Check_Printouts(pdfs, verdict.Cycles, choice);
    std::printf("printouts checked: %d graphs, %d event lists\n", printed.Graphs, printed.Event_Lists);
    EXPECT_TRUE(printed.Problems.isEmpty()) << Text(printed.Problems.join(u'\n')) << "\n" << Text(run.Program_Log().right(4000));
    EXPECT_EQ(printed.Graphs, verdict.Cycles.size());
    EXPECT_TRUE(printer->System_Folder_Untouched(error)) << Text(error);
    // A failed check keeps the files for a person to look at.
    if (!printed.Problems.isEmpty()) {
        printer->Keep_Folder();
        std::printf("the printouts are kept in %s\n", qPrintable(printer->Pdf_Folder()));
    }
}

TEST(End_To_End, fault_run_archives_the_cycle_once_or_as_the_operator_gave_up) {
    Plant_Run run(kTiming, 1);
    // The plant runs on through the wait for the unreadable report: up to 270 s at 20 times the
    // wall clock, cycles of 120 s.
    const Expected_Cycles expected(Machine_Timing_Of(kTiming), kTiming.Stagger, 48);
    const QString retry = Get_Text(245);
    const QString write_failed = Get_Text(695).section(QStringLiteral("%2"), 0, 0).arg(QStringLiteral("Autoclave 5"));
    // The report the share cannot give is waited for, then asked about once.
    const QString report_waited_for = Get_Text(684.5).section(QStringLiteral("%2"), 0, 0).arg(QStringLiteral("Autoclave 5"));
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    // After No to a link fault, the operator gives the cycle up for good rather than wait for the link.
    const QString wait_for_link = Get_Text(647);
    answers.write(QStringLiteral("[Autoclave 1] %1 -> Yes\n[Autoclave 3] %1 -> Yes\n[Autoclave 4] %1 -> Yes No\n"
                                 "[Washer 1] %1 -> Yes\n[Washer 2] %1 -> Yes No\n"
                                 "[Autoclave 4] %4 -> No\n[Washer 2] %4 -> No\n"
                                 "[Autoclave 5] %2 -> Yes No\n[Autoclave 5] %3 -> No\n")
                      .arg(retry, write_failed, report_waited_for, wait_for_link)
                      .toUtf8());
    answers.close();
    // The network-attached sterilizer's share cannot give the report of its second cycle (in its
    // place stands a folder of that name): it is waited for two minutes, then given up.
    const QString unreadable_report =
        QDir(run.Path(QStringLiteral("qd-share"))).filePath(QD_XML_File_Name(2, Report_Filename_Format));
    ASSERT_TRUE(QDir().mkpath(unreadable_report)) << Text(unreadable_report);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    // The connection to the network-attached sterilizer is dropped at its first write: the
    // acknowledgement of its first cycle, the end of that cycle's hand-over.
    ASSERT_EQ(run.Control(QStringLiteral("fault S5 drop-write 1")).value_or(QString()), QStringLiteral("ok"));
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600"), QStringLiteral("--answers"),
                                   answers.fileName()},
                                  error))
        << Text(error);

    // The link is dropped in the middle of the download of each machine's first cycle: the calls of
    // a poll are counted from the fault on, and the fault is set in the second before the cycle
    // ends. A PCD sterilizer's poll reads its flags, registers, flags again and its record's
    // work-order code, then the download the cycle's length and its first data block (call 6); a panel sterilizer's or washer's poll reads its
    // handshake words and live block, then the download the count word, the header and the first
    // samples (call 5). Autoclave 4 and Washer 2 lose their retry too (call 8: the samples again),
    // and the operator gives up.
    struct Fault {
        double ends_at;
        QStringList commands;
    };
    const double first_end = kTiming.First_Start + kTiming.Cycle_Seconds;
    const Fault faults[] = {
        {first_end, {QStringLiteral("fault S1 drop 6")}},
        {first_end + 2 * kTiming.Stagger, {QStringLiteral("fault S3 drop 5")}},
        {first_end + 3 * kTiming.Stagger, {QStringLiteral("fault S4 drop 5"), QStringLiteral("fault S4 drop 8")}},
        {first_end + 5 * kTiming.Stagger, {QStringLiteral("fault W1 drop 5")}},
        {first_end + 6 * kTiming.Stagger, {QStringLiteral("fault W2 drop 5"), QStringLiteral("fault W2 drop 8")}},
    };
    // Each washer's first poll reads its program table, and the faults count calls from when they
    // are set: the plant's clock waits until the program polls and has had its first two ticks
    // (one washer each), so that a slow start cannot put the dropped calls into that read.
    const bool polling = Wait_For(
        [&] { return run.Program_Log().contains(QStringLiteral("started; polling every")); }, 60000, 100);
    ASSERT_TRUE(polling) << Text(run.Program_Log());
    QThread::msleep(2500);
    double now = 0;
    while (now < first_end - 5) {
        ASSERT_TRUE(run.Step(kStep_Seconds));
        now += kStep_Seconds;
        QThread::msleep(50);
    }
    while (now < faults[4].ends_at + 5) {
        for (const Fault& fault : faults) {
            if (fault.ends_at != now + 1) continue;
            for (const QString& command : fault.commands) {
                ASSERT_EQ(run.Control(command).value_or(QString()), QStringLiteral("ok")) << Text(command);
            }
        }
        ASSERT_TRUE(run.Step(1));
        now += 1;
        QThread::msleep(30);
    }

    const auto done = [&] {
        const Sim_Run_Log log(run.Sim_Log());
        const QList<Sim_Run> s4 = log.Runs(QStringLiteral("S4"));
        const QList<Sim_Run> w2 = log.Runs(QStringLiteral("W2"));
        return Has_Dealt_With_Cycle(log, QStringLiteral("S1")) && Has_Dealt_With_Cycle(log, QStringLiteral("S3")) &&
               s4.size() >= 2 && s4[1].Reset_By_Host && Has_Dealt_With_Cycle(log, QStringLiteral("W1")) &&
               w2.size() >= 2 && w2[1].Reset_By_Host &&
               run.Peek(QStringLiteral("S5"), QStringLiteral("3269")).value_or(0) >= 2;
    };
    // Two minutes more for the wait for the report the share cannot give.
    const bool finished =
        Wait_For(done, kRoad_Wait_Ms + kReport_Wait_Ms, kStep_Every_Ms, [&] { run.Step(kStep_Seconds); });
    const auto status = run.Stop_Program();
    run.Step(1);
    const int qd_acknowledged = run.Peek(QStringLiteral("S5"), QStringLiteral("3269")).value_or(0);
    const Sim_Run_Log log(run.Sim_Log());
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(finished) << Text(run.Sim_Log()) << Text(run.Program_Log());
    const QString program_log = run.Program_Log();
    // Each dropped call failed a download, and each failure was asked about once.
    EXPECT_EQ(Answers(program_log, QStringLiteral("Autoclave 1"), retry), QStringList{"Yes"})
        << "the dropped call did not fall in the PCD download\n" << Text(program_log);
    EXPECT_EQ(Answers(program_log, QStringLiteral("Autoclave 3"), retry), QStringList{"Yes"})
        << "the dropped call did not fall in the panel download\n" << Text(program_log);
    EXPECT_EQ(Answers(program_log, QStringLiteral("Autoclave 4"), retry), (QStringList{"Yes", "No"}))
        << "the dropped calls did not fall in the panel download and its retry\n" << Text(program_log);
    EXPECT_EQ(Answers(program_log, QStringLiteral("Washer 1"), retry), QStringList{"Yes"})
        << "the dropped call did not fall in the washer download\n" << Text(program_log);
    EXPECT_EQ(Answers(program_log, QStringLiteral("Washer 2"), retry), (QStringList{"Yes", "No"}))
        << "the dropped calls did not fall in the washer download and its retry\n" << Text(program_log);
    // The acknowledgement written again after the dropped connection reached the machine at once.
    EXPECT_EQ(Answers(program_log, QStringLiteral("Autoclave 5"), write_failed), QStringList{"Yes"}) << Text(program_log);
    // The second cycle's report was waited for, asked about once and given up.
    EXPECT_EQ(Answers(program_log, QStringLiteral("Autoclave 5"), report_waited_for), QStringList{"No"}) << Text(program_log);
    EXPECT_TRUE(Answers(program_log, QStringLiteral("Autoclave 5"), retry).isEmpty()) << Text(program_log);
    // The cycles given up are reset on the machine all the same, which then goes on.
    EXPECT_TRUE(log.Runs(QStringLiteral("S4")).value(0).Reset_By_Host);
    EXPECT_TRUE(log.Runs(QStringLiteral("W2")).value(0).Reset_By_Host);
    EXPECT_GE(qd_acknowledged, 2);

    const QSet<QString> given_up{log.Runs(QStringLiteral("S4")).value(0).Code, log.Runs(QStringLiteral("W2")).value(0).Code};
    const Archive_Verdict verdict = Verify_Archive(run, log, expected, given_up, qd_acknowledged, {2});
    // The cycles retried, and the next cycle of the machines given up, are archived (and were checked).
    for (const auto& [id, run_index] : {std::pair{"S1", 0}, std::pair{"S3", 0}, std::pair{"S4", 1}}) {
        const QString name = log.Runs(id).value(run_index).Code + QStringLiteral(".VRK");
        EXPECT_TRUE(File_Sections(QDir(run.Archive()).filePath(name)).contains(51) ||
                    File_Sections(QDir(run.Archive()).filePath(name)).contains(50))
            << Text(name);
    }
    for (const auto& [id, run_index] : {std::pair{"W1", 0}, std::pair{"W2", 1}}) {
        const QString name = log.Runs(id).value(run_index).Code + QStringLiteral(".LAV");
        EXPECT_EQ(File_Sections(QDir(run.Archive()).filePath(name)), (QList<int>{53, 54, 55})) << Text(name);
    }
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::PCD_Sterilizer) + verdict.Checked.value(Cycle_Kind::Panel_Sterilizer), 3);
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::Washer), 2);
    EXPECT_GE(verdict.Checked.value(Cycle_Kind::QD_Sterilizer), 1);
}

TEST(End_To_End, empty_factory_number_files_the_reports_in_the_qd_archive_folder_itself) {
    // A short first cycle of the network-attached sterilizer, whose settings line has no factory
    // number: its report copies go into the QD archive folder itself.
    const Plant_Timing timing{1, 20, 20, 1};
    Plant_Run run(timing, 1, [](QByteArray& settings) {
        settings.replace("Autoclave 5,5,127.0.0.5,1,0505,QD", "Autoclave 5,5,127.0.0.5,1,,QD");
    });
    ASSERT_TRUE(Sterilizers[5].Factory_Number.isEmpty()) << "the demo's settings line has changed";
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600")}, error)) << Text(error);
    const bool acknowledged = Wait_For([&] { return run.Peek(QStringLiteral("S5"), QStringLiteral("3269")).value_or(0) >= 1; },
                                       60000, kStep_Every_Ms, [&] { run.Step(kStep_Seconds); });
    const auto status = run.Stop_Program();
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(acknowledged) << Text(run.Program_Log());
    const QString program_log = run.Program_Log();
    EXPECT_FALSE(program_log.contains(Get_Text(512.5).section(u'%', 0, 0))) << Text(program_log);
    EXPECT_FALSE(program_log.contains(Get_Text(245))) << Text(program_log);
    const QDir qd_archive(run.Path(QStringLiteral("qd-archive")));
    EXPECT_TRUE(qd_archive.exists(QD_XML_File_Name(1, Report_Filename_Format))) << Text(qd_archive.entryList().join(u' '));
    EXPECT_TRUE(qd_archive.exists(QD_XML_File_Name(1, AI_Filename_Format)));
    EXPECT_TRUE(qd_archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // The machine writes no serial in its reports either: the file is named by "0000".
    const QString name = QStringLiteral("ZZ000000001.QD");
    ASSERT_TRUE(QFile::exists(QDir(run.Archive()).filePath(name))) << Text(QDir(run.Archive()).entryList().join(u' '));
    EXPECT_EQ(Check_QD_File(QDir(run.Archive()).filePath(name), name.chopped(3), true), QStringList());
}

TEST(End_To_End, poll_profile_holds_a_machine_that_does_not_answer_to_one_link_time_out_per_poll) {
    Plant_Run run(kTiming, 1);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    // One machine of each kind is switched off: every call of theirs is answered too late.
    for (const char* id : {"S1", "S3", "S5", "W1"})
        ASSERT_EQ(run.Control(QStringLiteral("fault %1 late every").arg(QLatin1String(id))).value_or(QString()),
                  QStringLiteral("ok"));
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("40"), QStringLiteral("--profile")}, error))
        << Text(error);
    const auto status = run.Wait_Program(120000);
    run.Stop_Sim();

    const QString log = run.Program_Log();
    ASSERT_EQ(status, 0) << Text(log);
    const Profile_Check check = Check_Poll_Profile(log);
    EXPECT_TRUE(check.Problems.isEmpty()) << Text(check.Problems.join(u'\n')) << "\n" << Text(log);
    // Every kind was polled, the machines not answering among them.
    for (const char* kind : {"PCD sterilizer", "panel sterilizer", "network-attached sterilizer", "washer"})
        EXPECT_GE(check.Live_Polls.value(QLatin1String(kind)), 2) << kind << "\n" << Text(log);
    for (const char* name : {"Autoclave 1", "Autoclave 3", "Autoclave 5", "Washer 1"}) {
        const QRegularExpression down(QStringLiteral("^S?W?\\d %1 [^\\n]*LINK DOWN").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(down.match(log).hasMatch()) << name << " answered after all\n" << Text(log);
    }
}

TEST(End_To_End, late_pcd_answer_is_never_taken_for_the_other_stations) {
    // Two PCD stations on one line. Autoclave 1's second cycle fails at 226, Autoclave 2's first
    // ends well at 227: Autoclave 2 starts 122 s after Autoclave 1, whose first cycle ends at 105 and
    // is reset before the clock goes on, so that it is idle from 106 and takes its second work order
    // at 126.
    const Plant_Timing timing{5, 100, 20, 122, 2};
    Plant_Run run(timing, 1, [](QByteArray& settings) {
        QList<QByteArray> kept;
        for (const QByteArray& line : settings.split('\n'))
            if (!line.startsWith("Autoclave 3") && !line.startsWith("Autoclave 4") && !line.startsWith("Autoclave 5") &&
                !line.startsWith("Washer "))
                kept << line;
        settings = kept.join('\n');
    });
    ASSERT_EQ(Plant_Machines().size(), 2) << "the demo's settings lines have changed";
    const Expected_Cycles expected(Machine_Timing_Of(timing), timing.Stagger, 8);
    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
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
    const auto control = [&](const char* command) {
        return run.Control(QLatin1String(command)).value_or(QString()) == QLatin1String("ok");
    };
    ASSERT_TRUE(step_to(105));
    ASSERT_TRUE(Wait_For([&] { return run.Peek(QStringLiteral("S1"), QStringLiteral("F902")) == 0; }, 30000, 100))
        << Text(run.Program_Log());
    ASSERT_TRUE(step_to(225));

    // From its failed cycle on, Autoclave 1 answers every call 1.5 s late, past the time-out, so
    // each of its polls fails and the next poll, Autoclave 2's, follows at once. Once Autoclave 1
    // has been asked with its cycle ended, Autoclave 2's cycle ends and its next call, the flag
    // read, is answered 0.7 s late, within the time-out: it waits on the line when the late
    // answer with Autoclave 1's flags lands.
    ASSERT_TRUE(control("fault S1 late every"));
    ASSERT_TRUE(step_to(226));
    ASSERT_EQ(run.Peek(QStringLiteral("S1"), QStringLiteral("F903")), 1);
    QThread::msleep(2500);
    ASSERT_TRUE(control("fault S2 near-late 1"));
    ASSERT_TRUE(step_to(227));
    ASSERT_EQ(run.Peek(QStringLiteral("S2"), QStringLiteral("F902")), 1);
    const bool second_served = Wait_For([&] { return run.Peek(QStringLiteral("S2"), QStringLiteral("F902")) == 0; },
                                        60000, 100);
    QThread::msleep(4000);
    ASSERT_TRUE(control("clear S1"));
    const auto dealt_with = [&] {
        const Sim_Run_Log log(run.Sim_Log());
        return log.Runs(QStringLiteral("S1")).value(1).Reset_By_Host && log.Runs(QStringLiteral("S2")).value(0).Reset_By_Host;
    };
    const bool finished = Wait_For(dealt_with, 60000, kStep_Every_Ms, [&] {
        run.Step(1);
        now += 1;
    });
    const auto status = run.Stop_Program();
    run.Step(1);
    const Sim_Run_Log log(run.Sim_Log());
    run.Stop_Sim();

    EXPECT_EQ(status, 0);
    const QString program_log = run.Program_Log();
    ASSERT_TRUE(second_served) << Text(program_log);
    ASSERT_TRUE(finished) << Text(run.Sim_Log()) << Text(program_log);
    const Sim_Run s1 = log.Runs(QStringLiteral("S1")).value(1);
    const Sim_Run s2 = log.Runs(QStringLiteral("S2")).value(0);
    ASSERT_TRUE(s1.Finished && !s1.Ok && s2.Finished && s2.Ok) << Text(run.Sim_Log());
    // Each cycle is in its own file once, with the result its machine gave it, and no download
    // failed on the way.
    const Archive_Verdict verdict = Verify_Archive(run, log, expected, {}, 0);
    EXPECT_EQ(verdict.Checked.value(Cycle_Kind::PCD_Sterilizer), 3) << Text(program_log);
    for (const char* machine : {"Autoclave 1", "Autoclave 2"})
        EXPECT_EQ(Answers(program_log, QLatin1String(machine), Get_Text(245)), QStringList()) << machine;
}

}  // namespace e2e_test
