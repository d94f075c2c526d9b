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
#include "core/common/regular_file.h"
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


namespace {

enum class Link_Kind { Symbolic, Hard };

// Links at a panel sterilizer's work-order file (to a file outside the plant), at the next one's (to
// another work order's file), at a washer's file and its name in UNSAVED (both outside), and at
// QUENVAR.LOG: each write refused by the name it stands at, what the links name byte for byte as
// it was, the cycles kept in UNSAVED or left on their machine.
void Links_At_Plant_Names_Are_Refused(Link_Kind kind) {
    const bool hard = kind == Link_Kind::Hard;
    Plant_Run run(kTiming, 1);
    // A write through a symbolic link is refused as no regular file; one at a file with other names
    // as that (in the run's language).
    const QString reason = hard ? Other_Names_Text() : Get_Text(645);
    const QString save_failed = Get_Text(351);
    const QString retry = Get_Text(245);
    QFile answers(run.Path(QStringLiteral("answers.txt")));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    for (const char* machine : {"Autoclave 3", "Autoclave 4", "Washer 1"})
        answers.write(QStringLiteral("[%1] %2 -> No\n[%1] %3 -> No\n").arg(QLatin1String(machine), save_failed, retry).toUtf8());
    answers.close();

    const QDir archive(run.Archive());
    const auto link = [hard](const QString& target, const QString& at) {
        QFile::remove(at);
        if (hard)
            return ::link(QFile::encodeName(QFileInfo(at).dir().absoluteFilePath(target)).constData(),
                          QFile::encodeName(at).constData()) == 0;
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    };
    QDir().mkpath(run.Path(QStringLiteral("outside")));
    QDir().mkpath(run.Path(QStringLiteral("UNSAVED")));
    const QString outside_order = run.Path(QStringLiteral("outside/C0300001.VRK"));
    ASSERT_TRUE(QFile::copy(archive.filePath(QStringLiteral("C0300001.VRK")), outside_order));
    ASSERT_TRUE(link(outside_order, archive.filePath(QStringLiteral("C0300001.VRK"))));
    ASSERT_TRUE(link(QStringLiteral("C0400002.VRK"), archive.filePath(QStringLiteral("C0400001.VRK"))));
    const QString outside_washer = run.Path(QStringLiteral("outside/W0100001.LAV"));
    const QString outside_unsaved = run.Path(QStringLiteral("outside/unsaved.LAV"));
    const QString outside_log = run.Path(QStringLiteral("outside/other.log"));
    const QByteArray outside_bytes = "kept outside the plant\r\n";
    // A hard link needs its file; a symbolic one may name nothing.
    if (hard)
        for (const QString& path : {outside_washer, outside_unsaved}) {
            QFile made(path);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write(outside_bytes) == outside_bytes.size());
        }
    {
        QFile made(outside_log);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write(outside_bytes) == outside_bytes.size());
    }
    ASSERT_TRUE(link(outside_washer, archive.filePath(QStringLiteral("W0100001.LAV"))));
    ASSERT_TRUE(link(outside_unsaved, run.Path(QStringLiteral("UNSAVED/W0100001.LAV"))));
    ASSERT_TRUE(link(outside_log, run.Path(QStringLiteral("QUENVAR.LOG"))));
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    const QByteArray order_before = read(outside_order);
    const QByteArray other_before = read(archive.filePath(QStringLiteral("C0400002.VRK")));

    QString error;
    ASSERT_TRUE(run.Start_Sim(error)) << Text(error);
    ASSERT_TRUE(run.Start_Program({QStringLiteral("--seconds"), QStringLiteral("600"), QStringLiteral("--answers"),
                                   answers.fileName()},
                                  error))
        << Text(error);

    const QString washer_refused = QStringLiteral("'%1': %2").arg(run.Path(QStringLiteral("UNSAVED/W0100001.LAV")), reason);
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
    const auto sections = [](const QList<int>& numbers) {
        std::string text;
        for (const int number : numbers) text += std::to_string(number) + ' ';
        return text;
    };
    ASSERT_TRUE(all_met) << "UNSAVED/C0300001.VRK: " << sections(File_Sections(run.Path(QStringLiteral("UNSAVED/C0300001.VRK"))))
                         << "UNSAVED/C0400001.VRK: " << sections(File_Sections(run.Path(QStringLiteral("UNSAVED/C0400001.VRK"))))
                         << "C0300002.VRK: " << sections(File_Sections(archive.filePath(QStringLiteral("C0300002.VRK"))))
                         << "\n" << Text(program_log);
    EXPECT_EQ(status, 0) << "the program did not close when asked";

    // Asked once each, naming the file the link stands at and why. A hard link makes both work
    // orders' names one file with two names: the next order's cycle, when the run reaches it, is
    // refused at its own name too.
    const QStringList fourth = hard ? QStringList{"C0400001.VRK", "C0400002.VRK"} : QStringList{"C0400001.VRK"};
    for (const auto& [machine, names] : {std::pair{"Autoclave 3", QStringList{"C0300001.VRK"}}, std::pair{"Autoclave 4", fourth},
                                         std::pair{"Washer 1", QStringList{"W0100001.LAV"}}}) {
        const QStringList saves = Questions(program_log, QLatin1String(machine), save_failed);
        ASSERT_GE(saves.size(), 1) << machine << "\n" << Text(program_log);
        ASSERT_LE(saves.size(), names.size()) << machine << "\n" << Text(program_log);
        for (qsizetype i = 0; i < saves.size(); ++i)
            EXPECT_TRUE(saves[i].contains(QStringLiteral("'%1': %2").arg(archive.filePath(names[i]), reason))) << Text(saves[i]);
    }
    // The log that cannot be written is told, naming why.
    EXPECT_TRUE(program_log.contains(run.Path(QStringLiteral("QUENVAR.LOG"))) && program_log.contains(reason))
        << Text(program_log);
    // What the links name is as it was; the links stay links.
    EXPECT_EQ(read(outside_order), order_before);
    EXPECT_EQ(read(archive.filePath(QStringLiteral("C0400002.VRK"))), other_before);
    EXPECT_EQ(read(outside_log), outside_bytes);
    if (hard) {
        EXPECT_EQ(read(outside_washer), outside_bytes);
        EXPECT_EQ(read(outside_unsaved), outside_bytes);
    } else {
        EXPECT_FALSE(QFileInfo::exists(outside_washer));
        EXPECT_FALSE(QFileInfo::exists(outside_unsaved));
    }
    for (const QString& at : {archive.filePath(QStringLiteral("C0300001.VRK")), archive.filePath(QStringLiteral("C0400001.VRK")),
                              archive.filePath(QStringLiteral("W0100001.LAV")), run.Path(QStringLiteral("UNSAVED/W0100001.LAV")),
                              run.Path(QStringLiteral("QUENVAR.LOG"))}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &status), 0) << Text(at);
        EXPECT_EQ(hard ? status.st_nlink == 2 : S_ISLNK(status.st_mode), true) << Text(at);
    }
}

}  // namespace

TEST(End_To_End, links_at_work_order_names_are_refused_by_name_and_what_they_name_stays_as_it_was) {
    Links_At_Plant_Names_Are_Refused(Link_Kind::Symbolic);
}

TEST(End_To_End, a_file_with_another_name_at_a_plant_name_is_refused_by_name_and_the_other_name_keeps_its_bytes) {
    Links_At_Plant_Names_Are_Refused(Link_Kind::Hard);
}

}  // namespace blocking_names_test
