// Names the program opens that another program has put a pipe or a link at, while the plant runs: a
// washer's work-order file in the archive, a network-attached sterilizer's report file on its
// share, sterilizers' work-order files and a name in UNSAVED. The program must neither open them
// nor wait on them, nor write through them; it refuses them by name, asks as for any file it cannot
// write or copy, and goes on polling every machine.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "archive_check.h"
#include "core/archive/qd_cycle_file.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "plant_run.h"
#include "sim_run_log.h"
#include "support/open_watch.h"

namespace blocking_names_test {

namespace {

constexpr Plant_Timing kTiming{5, 100, 20, 5};
constexpr double kStep_Seconds = 5;
constexpr int kStep_Every_Ms = 250;

std::string Text(const QString& text) { return text.toStdString(); }

bool Is_Fifo(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The program log's lines of questions asked during the polls of `machine` that begin with `prefix`.
QStringList Questions(const QString& log, const QString& machine, const QString& prefix) {
    QStringList found;
    const QString tag = QStringLiteral("] %1 | question ").arg(machine);
    for (const QString& line : log.split(u'\n')) {
        const qsizetype at = line.indexOf(tag);
        const qsizetype text = at < 0 ? -1 : line.indexOf(QLatin1String("): "), at);
        if (text >= 0 && line.mid(text + 3).startsWith(prefix)) found << line;
    }
    return found;
}

}  // namespace

TEST(End_To_End, pipes_at_a_work_order_file_and_a_report_file_are_refused_and_the_plant_goes_on) {
    Plant_Run run(kTiming, 1);
    const QString save_failed = Get_Text(351);
    const QString retry = Get_Text(245);
    // The network-attached sterilizer's samples file that cannot be read is waited for, then asked about.
    const QString samples_waited_for = Get_Text(684.5).section(QStringLiteral("%2"), 0, 0).arg(QStringLiteral("Autoclave 5"));
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    answers.write(QStringLiteral("[Washer 1] %1 -> No\n[Washer 1] %3 -> No\n[Autoclave 5] %2 -> Yes\n")
                      .arg(save_failed, samples_waited_for, retry)
                      .toUtf8());
    answers.close();

    // The washer's first work order finds a pipe where its file would be appended.
    const QByteArray washer_file = Native_Path(QDir(run.Archive()).filePath(QStringLiteral("W0100001.LAV")));
    QFile::remove(Path_Text(washer_file));
    ASSERT_EQ(::mkfifo(washer_file.constData(), 0644), 0);
    Open_Watch watch;
    ASSERT_TRUE(watch.Watch(washer_file));

    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    // The network-attached sterilizer answers no call until its first cycle's samples file has been
    // replaced by a pipe, so that the program meets the pipe and never the file.
    ASSERT_EQ(run.Control(QStringLiteral("fault S5 late every")).value_or(QString()), QStringLiteral("ok"));
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600"), QStringLiteral("--answers"),
                                   answers.fileName()},
                                  error))
        << Text(error);

    const QString samples = QDir(run.Path(QStringLiteral("qd-share"))).filePath(QD_XML_File_Name(1, AI_Filename_Format));
    const QByteArray samples_file = Native_Path(samples);
    ASSERT_TRUE(Wait_For([&] { return QFileInfo::exists(samples); }, 60000, 50, [&] { run.Step(1); }))
        << Text(run.Sim_Log());
    const QByteArray pipe_beside = samples_file + ".pipe";
    ASSERT_EQ(::mkfifo(pipe_beside.constData(), 0644), 0);
    ASSERT_TRUE(watch.Watch(pipe_beside));
    ASSERT_EQ(::rename(pipe_beside.constData(), samples_file.constData()), 0);
    ASSERT_EQ(run.Control(QStringLiteral("clear S5")).value_or(QString()), QStringLiteral("ok"));

    // Both pipes are met, and every machine goes on: the washers' and the first sterilizer's next
    // cycles, well after both, are dealt with.
    const auto gone_on = [&] {
        const Sim_Run_Log log(run.Sim_Log());
        const QString program_log = run.Program_Log();
        int washer_1 = 0, washer_2 = 0, autoclave_1 = 0;
        for (const Sim_Run& cycle : log.Runs(QStringLiteral("W1"))) washer_1 += cycle.Reset_By_Host;
        for (const Sim_Run& cycle : log.Runs(QStringLiteral("W2"))) washer_2 += cycle.Reset_By_Host;
        for (const Sim_Run& cycle : log.Runs(QStringLiteral("S1"))) autoclave_1 += cycle.Reset_By_Host;
        return washer_1 >= 2 && washer_2 >= 2 && autoclave_1 >= 2 &&
               !Questions(program_log, QStringLiteral("Autoclave 5"), samples_waited_for).isEmpty();
    };
    // Two minutes more for the wait for the samples file before its question.
    const bool went_on = Wait_For(gone_on, 150000 + 120000, kStep_Every_Ms, [&] { run.Step(kStep_Seconds); });
    const bool still_running = run.Program_Running();
    const auto status = run.Stop_Program();
    const Sim_Run_Log log(run.Sim_Log());
    run.Stop_Sim();
    const QString program_log = run.Program_Log();

    EXPECT_TRUE(still_running) << Text(program_log);
    EXPECT_EQ(status, 0) << "the program did not close when asked";
    ASSERT_TRUE(went_on) << "the program stopped polling\n" << Text(program_log);
    ASSERT_EQ(log.Runs(QStringLiteral("W1")).value(0).Code, QStringLiteral("W0100001")) << "the simulator's codes have changed";
    EXPECT_EQ(watch.Opens(), 0) << "a pipe was opened";
    EXPECT_TRUE(Is_Fifo(washer_file));
    EXPECT_TRUE(Is_Fifo(samples_file));

    // The washer's refused append was asked about once and then kept in UNSAVED whole.
    const QString not_regular = QStringLiteral("Not a regular file");
    const QStringList saves = Questions(program_log, QStringLiteral("Washer 1"), save_failed);
    ASSERT_EQ(saves.size(), 1) << Text(program_log);
    EXPECT_TRUE(saves[0].contains(not_regular)) << Text(saves[0]);
    EXPECT_EQ(File_Sections(run.Path(QStringLiteral("UNSAVED/W0100001.LAV"))), (QList<int>{53, 54, 55}))
        << Text(program_log);
    EXPECT_EQ(File_Sections(QDir(run.Archive()).filePath(QStringLiteral("W0100002.LAV"))), (QList<int>{53, 54, 55}));
    // The samples file on the share was refused by its name, not opened, and asked about once.
    const QStringList waits = Questions(program_log, QStringLiteral("Autoclave 5"), samples_waited_for);
    ASSERT_EQ(waits.size(), 1) << Text(program_log);
    EXPECT_TRUE(waits[0].contains(QFileInfo(samples).fileName() + QStringLiteral("': ") + not_regular))
        << Text(waits[0]);
}


TEST(End_To_End, links_at_work_order_names_are_refused_by_name_and_what_they_name_stays_as_it_was) {
    Plant_Run run(kTiming, 1);
    const QString save_failed = Get_Text(351);
    const QString retry = Get_Text(245);
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    for (const char* machine : {"Autoclave 3", "Autoclave 4", "Washer 1"})
        answers.write(QStringLiteral("[%1] %2 -> No\n[%1] %3 -> No\n").arg(QLatin1String(machine), save_failed, retry).toUtf8());
    answers.close();

    const QDir archive(run.Archive());
    const auto link = [](const QString& target, const QString& at) {
        QFile::remove(at);
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    // A panel sterilizer's work-order file linked outside the plant, the next one's to another
    // work order's file, and a washer's file and its UNSAVED name both linked outside.
    QDir().mkpath(run.Path(QStringLiteral("outside")));
    QDir().mkpath(run.Path(QStringLiteral("UNSAVED")));
    const QString outside_order = run.Path(QStringLiteral("outside/C0300001.VRK"));
    ASSERT_TRUE(QFile::copy(archive.filePath(QStringLiteral("C0300001.VRK")), outside_order));
    ASSERT_TRUE(link(outside_order, archive.filePath(QStringLiteral("C0300001.VRK"))));
    ASSERT_TRUE(link(QStringLiteral("C0400002.VRK"), archive.filePath(QStringLiteral("C0400001.VRK"))));
    const QString outside_washer = run.Path(QStringLiteral("outside/W0100001.LAV"));
    const QString outside_unsaved = run.Path(QStringLiteral("outside/unsaved.LAV"));
    ASSERT_TRUE(link(outside_washer, archive.filePath(QStringLiteral("W0100001.LAV"))));
    ASSERT_TRUE(link(outside_unsaved, run.Path(QStringLiteral("UNSAVED/W0100001.LAV"))));
    QFile file(outside_order);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray order_before = file.readAll();
    file.close();
    QFile other(archive.filePath(QStringLiteral("C0400002.VRK")));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    const QByteArray other_before = other.readAll();
    other.close();

    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600"), QStringLiteral("--answers"),
                                   answers.fileName()},
                                  error))
        << Text(error);

    const QString washer_refused = QStringLiteral("'%1': %2").arg(run.Path(QStringLiteral("UNSAVED/W0100001.LAV")), Get_Text(645));
    const auto met = [&] {
        return File_Sections(run.Path(QStringLiteral("UNSAVED/C0300001.VRK"))) == QList<int>{51, 52} &&
               File_Sections(run.Path(QStringLiteral("UNSAVED/C0400001.VRK"))) == QList<int>{51, 52} &&
               run.Program_Log().contains(washer_refused) &&
               File_Sections(archive.filePath(QStringLiteral("C0300002.VRK"))).contains(51);
    };
    const bool all_met = Wait_For(met, 150000, kStep_Every_Ms, [&] { run.Step(kStep_Seconds); });
    const auto status = run.Stop_Program();
    run.Stop_Sim();
    const QString program_log = run.Program_Log();
    ASSERT_TRUE(all_met) << Text(program_log);
    EXPECT_EQ(status, 0) << "the program did not close when asked";

    // Asked once each, naming the file the link stands at and why.
    for (const auto& [machine, name] : {std::pair{"Autoclave 3", "C0300001.VRK"}, std::pair{"Autoclave 4", "C0400001.VRK"},
                                        std::pair{"Washer 1", "W0100001.LAV"}}) {
        const QStringList saves = Questions(program_log, QLatin1String(machine), save_failed);
        ASSERT_EQ(saves.size(), 1) << machine << "\n" << Text(program_log);
        EXPECT_TRUE(saves[0].contains(QStringLiteral("'%1': %2").arg(archive.filePath(QLatin1String(name)), Get_Text(645))))
            << Text(saves[0]);
    }
    // What the links name is as it was; the links stay links.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), order_before);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), other_before);
    EXPECT_FALSE(QFileInfo::exists(outside_washer));
    EXPECT_FALSE(QFileInfo::exists(outside_unsaved));
    for (const QString& at : {archive.filePath(QStringLiteral("C0300001.VRK")), archive.filePath(QStringLiteral("C0400001.VRK")),
                              archive.filePath(QStringLiteral("W0100001.LAV")), run.Path(QStringLiteral("UNSAVED/W0100001.LAV"))})
        EXPECT_TRUE(QFileInfo(at).isSymLink()) << Text(at);
}

}  // namespace blocking_names_test
