#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <utility>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "core/common/operator_notices.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/common/text_file.h"
#include "core/common/trace_log.h"
#include "core/links/link_busy.h"
#include "core/settings/settings.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/shutdown.h"
#include "gui/app/start_up.h"
#include "gui/app/toolbar_pictures.h"
#include "gui/common/message_box.h"
#include "gui/common/window_helpers.h"
#include "support/read_only_folders.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace shell_gtest {

namespace {

// A temporary installation with a settings file, an empty preferences file and the hooks recording
// what the start-up calls.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Shell_Hooks();
        for (const char* hook : {"Open_PCD_Link", "Open_Hakko_Link", "Open_Modbus_Link", "Start_Machine_Polling",
                                 "Close_Links", "Show_Splash"}) {
            const QString name = QLatin1String(hook);
            std::function<void()> record = [this, name] { calls.append(name); };
            if (name == "Open_PCD_Link") Hooks().Open_PCD_Link = record;
            if (name == "Open_Hakko_Link") Hooks().Open_Hakko_Link = record;
            if (name == "Open_Modbus_Link") Hooks().Open_Modbus_Link = record;
            if (name == "Start_Machine_Polling") Hooks().Start_Machine_Polling = record;
            if (name == "Close_Links") Hooks().Close_Links = record;
            if (name == "Show_Splash") Hooks().Show_Splash = record;
        }
        Hooks().Open_File_Viewer = [this](const QString& viewer, const QString& path, bool close_other) {
            calls.append(viewer + u':' + path + (close_other ? QStringLiteral(" closing the other") : QString()));
        };
        dir.Write("PREFERENCES.INI", "");
    }
    void TearDown() override { Reset_Shell_Hooks(); }

    void Write_Settings(const QStringList& extra) {
        QDir().mkpath(dir.Path("archive"));
        dir.Write_Lines("QUENVAR.INI", QStringList{"[Commesse Directory]", dir.Path("archive")} + extra);
    }

    bool Run_Start_Up(Main& main, const QStringList& arguments) {
        Instance_Link link(dir.Path(""));
        const bool running = Start_Up(main, arguments, dir.Path(""), link);
        return running;
    }

    Temp_App_Dir dir;
    QStringList calls;
};

}  // namespace

TEST_F(Shell, start_up_shows_the_main_window_in_the_language_of_the_settings) {
    Write_Settings({"[Language]", "INGLESE"});
    Main main;
    Scripted_Prompts operator_script;
    ASSERT_TRUE(Run_Start_Up(main, {"Italiano"}));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Vorandel 5.0 KX"));
    EXPECT_EQ(main.Exit_Menu->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(main.Show_Cycle_Menu->text(), QStringLiteral("&Visualize Cycle"));
    EXPECT_EQ(main.Status_Panel(1)->text(), QStringLiteral("Ver. 5.0.1"));
    EXPECT_FALSE(main.Search_Archived_Set_Menu->isVisible());
    EXPECT_EQ(calls, QStringList{"Show_Splash"});  // no machines: no link, no polling
    EXPECT_FALSE(main.Timer1.isActive());
}

TEST_F(Shell, the_command_line_language_holds_without_a_language_section) {
    Write_Settings({});
    Main main;
    Scripted_Prompts operator_script;
    ASSERT_TRUE(Run_Start_Up(main, {"Italiano"}));
    EXPECT_EQ(main.Exit_Menu->text(), Get_Text_In(20, 0));
    EXPECT_EQ(Language, 0);
}

TEST_F(Shell, a_missing_settings_file_ends_the_program_with_a_failure_status) {
    Language = 1;
    Main main;
    Scripted_Prompts operator_script;
    operator_script.Expect_Message("Errors on opening file " + App_Dir + "QUENVAR.INI", 1);
    operator_script.Expect_Message("Error Loading INI File", 1);
    Instance_Link link(dir.Path(""));
    EXPECT_FALSE(Start_Up(main, {"Inglese"}, dir.Path(""), link));
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(QApplication::exec(), 1);
}

TEST_F(Shell, an_instance_lock_that_cannot_be_taken_is_told_and_ends_the_program_with_a_failure_status) {
    Write_Settings({});
    QDir().mkpath(dir.Path(kInstance_Lock_File));  // a folder where the lock file should be
    Main main;
    Scripted_Prompts operator_script;
    Instance_Link link(dir.Path(""));
    operator_script.Expect_Message_Starting("Cannot take the instance lock '" + dir.Path(kInstance_Lock_File) + "'", 1);
    EXPECT_FALSE(Start_Up(main, {}, dir.Path(""), link));
    EXPECT_FALSE(main.isVisible());
    EXPECT_NE(main.windowTitle(), QStringLiteral("Second..."));
    EXPECT_EQ(QApplication::exec(), 1);
}

// Every name in the folder, each with its bytes, sub-folders included.
QMap<QString, QByteArray> Folder_Contents(const QString& root) {
    QMap<QString, QByteArray> contents;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        contents.insert(path, QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<other>"));
    }
    return contents;
}

TEST_F(Shell, an_installation_folder_this_account_cannot_write_is_refused_with_the_reason_and_what_it_needs) {
    Write_Settings({"[Washing Machines Configuration]", "W,1,127.0.0.1,1,F,X,1", "[Debug]", "1"});
    const QString folder = QDir::cleanPath(dir.Path(""));
    // Also with the lock file made beforehand, writable by everyone: the folder must take the
    // program's other files too.
    for (const bool lock_made_beforehand : {false, true}) {
        if (lock_made_beforehand) dir.Write(kInstance_Lock_File, "");
        const auto before = Folder_Contents(folder);
        {
            const Read_Only_Folders read_only({folder});
            if (lock_made_beforehand)
                ASSERT_TRUE(QFile::setPermissions(dir.Path(kInstance_Lock_File), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                                                    QFileDevice::ReadOther | QFileDevice::WriteOther));
            Main main;
            Scripted_Prompts operator_script;
            operator_script.Expect_Message(QStringLiteral("Cannot write to the installation folder '%1': %2. ")
                                                   .arg(folder, QString::fromLocal8Bit(std::strerror(EACCES))) +
                                               Installation_Folder_Remedy(),
                                           Icon_Critical);
            Instance_Link link(dir.Path(""));
            EXPECT_FALSE(Start_Up(main, {}, dir.Path(""), link)) << lock_made_beforehand;
            EXPECT_TRUE(operator_script.Done()) << lock_made_beforehand;
            EXPECT_EQ(QApplication::exec(), 1) << lock_made_beforehand;
        }
        EXPECT_TRUE(calls.isEmpty()) << lock_made_beforehand;  // no link opened, nothing polled
        EXPECT_EQ(Folder_Contents(folder), before) << lock_made_beforehand;
    }
    for (const char* name : {"QUENVAR.LOG", "HANDSHAKES.DAT", "UNSAVED"})
        EXPECT_TRUE(Installation_Folder_Remedy().contains(QLatin1String(name))) << name;
}

// A viewing or statistics PC, an auditor's copy: the plant's folder on a read-only file system.
TEST_F(Shell, an_installation_on_a_read_only_file_system_starts_without_the_lock_and_polls_and_writes_nothing) {
    const QString plant = dir.Path("plant");
    Read_Only_Mount mount(plant);
    if (!mount.Mounted())
        GTEST_SKIP() << "a read-only file system of the test's own is mounted only by root here: "
                     << mount.Why_Not().toStdString();
    QDir().mkpath(plant + "/archive");
    const QStringList settings{"[Language]", "INGLESE", "[Commesse Directory]", plant + "/archive", "[Debug]", "1",
                               "[Machines Configuration]", "COM1,9600", "P,1,3,1,F", "Q,2,127.0.0.2,1,F,QD",
                               "H,3,127.0.0.3,1,F,STANDARD", "[Washing Machines Configuration]", "W,1,127.0.0.1,1,F,X,1"};
    QFile file(plant + "/QUENVAR.INI");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((settings.join("\r\n") + "\r\n").toUtf8());
    file.close();
    QFile preferences(plant + "/PREFERENCES.INI");
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.close();
    ASSERT_TRUE(mount.Make_Read_Only());
    const auto before = Folder_Contents(plant);
    // Any number of such copies runs: none takes the folder.
    std::vector<std::unique_ptr<Main>> copies;
    std::vector<std::unique_ptr<Instance_Link>> links;
    for (int copy = 1; copy <= 2; ++copy) {
        calls.clear();
        copies.push_back(std::make_unique<Main>());
        links.push_back(std::make_unique<Instance_Link>(plant));
        Scripted_Prompts operator_script;
        operator_script.Expect_Message(Read_Only_Notice(plant + u'/'), Icon_Exclamation);
        ASSERT_TRUE(Start_Up(*copies.back(), {}, plant, *links.back())) << copy;
        EXPECT_TRUE(operator_script.Done()) << copy;
        // Machines of every linked kind are set, yet no link opens and the polling timer stays off.
        EXPECT_EQ(calls, QStringList{"Show_Splash"}) << copy;
        EXPECT_FALSE(copies.back()->Timer1.isActive()) << copy;
        EXPECT_TRUE(copies.back()->isVisible()) << copy;
        EXPECT_TRUE(copies.back()->Show_Steril_Cycle_Menu->isEnabled()) << copy;
        EXPECT_TRUE(copies.back()->Statistiche_Sterilizzatori_Menu->isEnabled()) << copy;
        EXPECT_TRUE(copies.back()->Statistiche_Lavastrumenti_Menu->isEnabled()) << copy;
        // What must stay on record would be logged elsewhere: here it is not even tried, and no
        // box says that the log failed.
        TraceLog_Always(QStringLiteral("a line of a read-only copy"));
        EXPECT_TRUE(operator_script.Done()) << copy;
    }
    EXPECT_EQ(Folder_Contents(plant), before);
    EXPECT_FALSE(QFileInfo::exists(plant + u'/' + QLatin1String(kInstance_Lock_File)));
}

TEST_F(Shell, the_copy_that_takes_the_folder_removes_what_a_stopped_whole_file_replace_left_where_it_writes) {
    Write_Settings({"[QD Archive Directory]", dir.Path("qd")});
    const QStringList leftovers{".vorandel-write-a1", "archive/.vorandel-write-b2", "UNSAVED/.vorandel-write-c3",
                                "qd/.vorandel-write-d4", "qd/0815/.vorandel-write-e5"};
    const QStringList kept{"archive/.vorandel-write-KEEP", "archive/ZZ0042.VRK", "elsewhere/.vorandel-write-f6"};
    for (const QString& name : leftovers + kept) dir.Write(name, "half");
    {
        // While another copy holds the folder, a later one touches nothing.
        Instance_Link running(dir.Path(""));
        ASSERT_EQ(running.Become_First(), Instance_Role::First);
        Main main;
        Scripted_Prompts operator_script;
        EXPECT_FALSE(Run_Start_Up(main, {}));
        for (const QString& name : leftovers) EXPECT_TRUE(QFileInfo::exists(dir.Path(name))) << name.toStdString();
        EXPECT_EQ(QApplication::exec(), 1);
    }
    Main main;
    Scripted_Prompts operator_script;
    ASSERT_TRUE(Run_Start_Up(main, {}));
    for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(dir.Path(name))) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(dir.Path(name))) << name.toStdString();
}

TEST_F(Shell, a_missing_preferences_file_ends_the_program_after_the_window_showed) {
    Write_Settings({"[Language]", "INGLESE", "[Washing Machines Configuration]", "W,1,127.0.0.1,1,F,X,1"});
    QFile::remove(dir.Path("PREFERENCES.INI"));
    Main main;
    Scripted_Prompts operator_script;
    operator_script.Expect_Message("Errors on opening file " + App_Dir + "PREFERENCES.INI", 1);
    operator_script.Expect_Message("Error Loading PREFERENCES File", 1);
    EXPECT_FALSE(Run_Start_Up(main, {}));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(calls, QStringList{"Show_Splash"});  // no link was opened
    EXPECT_EQ(QApplication::exec(), 1);
}

TEST_F(Shell, links_open_and_menus_enable_per_configured_family) {
    struct Case {
        QStringList settings;
        QStringList calls;
        bool sterilizer_entries;
        bool washer_entries;
    } cases[] = {
        {{"[Machines Configuration]", "COM1,9600", "Store,150,0,0,S1"}, {"Show_Splash"}, true, false},
        {{"[Washing Machines Configuration]", "W,1,127.0.0.1,1,F,X,1"},
         {"Show_Splash", "Open_Hakko_Link", "Start_Machine_Polling"}, false, true},
        {{"[Machines Configuration]", "COM1,9600", "P,1,3,1,F", "Q,2,127.0.0.2,1,F,QD", "H,3,127.0.0.3,1,F,STANDARD"},
         {"Show_Splash", "Open_PCD_Link", "Open_Hakko_Link", "Open_Modbus_Link", "Start_Machine_Polling"}, true,
         false},
    };
    for (const Case& c : cases) {
        calls.clear();
        Write_Settings(c.settings);
        Main main;
        Scripted_Prompts operator_script;
        ASSERT_TRUE(Run_Start_Up(main, {}));
        EXPECT_EQ(calls, c.calls) << c.settings.join(" | ").toStdString();
        EXPECT_EQ(main.Show_Steril_Cycle_Menu->isEnabled(), c.sterilizer_entries);
        EXPECT_EQ(main.Statistiche_Sterilizzatori_Menu->isEnabled(), c.sterilizer_entries);
        EXPECT_EQ(main.Toolbar_Buttons[3]->isEnabled(), c.sterilizer_entries);
        EXPECT_EQ(main.Show_Washing_Cycle_Menu->isEnabled(), c.washer_entries);
        EXPECT_EQ(main.Statistiche_Lavastrumenti_Menu->isEnabled(), c.washer_entries);
        EXPECT_EQ(main.Toolbar_Buttons[4]->isEnabled(), c.washer_entries);
        // The progress window of the link opening: one step per link.
        EXPECT_EQ(operator_script.Progress_Steps(), c.calls.size() > 1 ? c.calls.size() - 2 : 0);
    }
}

TEST_F(Shell, the_settings_lines_named_by_the_load_and_the_link_opening_make_one_notice_after_the_links) {
    Write_Settings({"[Language]", "INGLESE", "[Machines Configuration]", "COM1,9600", "P,1,3,1,F", "[Plant Notes]"});
    Scripted_Prompts operator_script;
    // The link opening names the device its line did not open on.
    Hooks().Open_PCD_Link = [this] {
        calls.append("Open_PCD_Link");
        Name_Serial_Line({{663, {"COM1", "/dev/x"}}});
    };
    Hooks().Start_Machine_Polling = [&] {
        calls.append("Start_Machine_Polling");
        EXPECT_EQ(operator_script.Log().filter(QStringLiteral("message[")), QStringList())
            << operator_script.Log().join(" | ").toStdString();
    };
    operator_script.Expect_Message("Line not valid in the settings file: " + QDir::cleanPath(dir.Path("")) +
                                       "/QUENVAR.INI\r\n"
                                       "[Machines Configuration], line 6: 'COM1,9600' - COM1 is /dev/x, which is not "
                                       "a serial device\r\n"
                                       "[Plant Notes], line 8: '[Plant Notes]' - a section the program does not read",
                                   Icon_Exclamation);
    Main main;
    ASSERT_TRUE(Run_Start_Up(main, {}));
    EXPECT_TRUE(operator_script.Done());
    EXPECT_EQ(calls, (QStringList{"Show_Splash", "Open_PCD_Link", "Start_Machine_Polling"}));
}

TEST_F(Shell, a_settings_line_of_15_mb_costs_the_start_up_and_its_notice_box_under_a_second_of_cpu) {
    QDir().mkpath(dir.Path("archive"));
    // An unclosed section line of 15 MB, in a file just under the size a settings file is read to:
    // the start-up goes on and names it.
    dir.Write("QUENVAR.INI", "[Language]\r\nINGLESE\r\n[Commesse Directory]\r\n" + QFile::encodeName(dir.Path("archive")) +
                                 "\r\n[" + QByteArray(15 * 1024 * 1024, 'x') + "\r\n");
    Scripted_Prompts operator_script;
    operator_script.Expect_Message_Starting("Line not valid in the settings file: ", Icon_Exclamation);
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const double start = cpu();
    Main main;
    ASSERT_TRUE(Run_Start_Up(main, {}));
    ASSERT_TRUE(operator_script.Done());
    // The box the notice is shown in, laid out as the program lays it out.
    MyMsgBoxF box;
    box.Titolo = Get_Text(4);
    box.Testo = operator_script.Log().first().section(QStringLiteral(": "), 1, -1);
    box.Picture_Code = Icon_Exclamation;
    box.Load();
    const double seconds = cpu() - start;
    EXPECT_LT(seconds, 1.0);
    EXPECT_LT(box.Testo.size(), 2000);
    EXPECT_TRUE(box.Testo.contains("[" + QString(199, u'x') + "... (cut)'")) << box.Testo.left(600).toStdString();
}

TEST_F(Shell, cycle_files_on_the_command_line_open_in_their_viewers) {
    Write_Settings({});
    Main main;
    Scripted_Prompts operator_script;
    ASSERT_TRUE(Run_Start_Up(main, {"Inglese", "\"/arch/AB12.vrk\"", "/arch/W 1.LAV"}));
    EXPECT_EQ(calls, (QStringList{"Show_Splash", "Graph:/arch/AB12.vrk", "Washing_Graph:/arch/W 1.LAV"}));
}

TEST_F(Shell, close_is_refused_silently_while_a_panel_exchange_runs_and_asks_otherwise) {
    Write_Settings({"[Language]", "INGLESE", "[Debug]", "1"});
    Main main;
    Scripted_Prompts operator_script;
    ASSERT_TRUE(Run_Start_Up(main, {}));

    Panel_Link_Busy = true;
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    Panel_Link_Busy = false;

    bool other_link_busy = true;
    Hooks().Link_Exchange_Busy = [&other_link_busy] { return other_link_busy; };
    EXPECT_FALSE(main.close());
    other_link_busy = false;

    operator_script.Expect_Question("Confirm exit?", false, Icon_Question);
    EXPECT_FALSE(main.close());
    EXPECT_FALSE(calls.contains("Close_Links"));

    operator_script.Expect_Question("Confirm exit?", true, Icon_Question);
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(calls.contains("Close_Links"));
    const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(": Vorandel3_KX Stopped"));
    EXPECT_TRUE(log[1].endsWith(": " + QByteArray(25, '-')));
}

TEST(WindowUse, a_window_in_use_is_hidden_at_once_and_destroyed_only_after_its_user_lets_go) {
    QPointer<QWidget> viewer = new QWidget;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName("Graph");
    viewer->show();
    {
        Window_Use_Guard printing(viewer);
        Unload_Form(Find_Form("Graph"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_FALSE(viewer.isNull());
        EXPECT_FALSE(viewer->isVisible());
        EXPECT_FALSE(Is_Form_Loaded("Graph"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());

    QPointer<QWidget> idle = new QWidget;
    idle->setAttribute(Qt::WA_DeleteOnClose);
    idle->setObjectName("Washing_Graph");
    idle->show();
    Unload_Form(Find_Form("Washing_Graph"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(idle.isNull());
}

// Inside a test process the program's end at once would look like a pass: the close that the
// signal asks for must come through the main window, or the process aborts.
class Close_Event_Seen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) seen = true;
        return false;
    }
};

TEST_F(Shell, a_stop_signal_closes_the_program_as_its_exit_does_without_the_question) {
    for (const int number : {SIGTERM, SIGHUP}) {
        Reset_Shutdown();
        QFile::remove(dir.Path("QUENVAR.LOG"));
        Write_Settings({"[Language]", "INGLESE", "[Debug]", "1"});
        Main main;
        Scripted_Prompts operator_script;  // no question may be asked
        ASSERT_TRUE(Run_Start_Up(main, {}));
        calls.clear();
        Close_Event_Seen close_seen;
        main.installEventFilter(&close_seen);
        Hooks().Close_Links = [this, &close_seen] {
            if (!close_seen.seen) {
                std::fputs("the signal ended the test process at once\n", stderr);
                std::abort();
            }
            calls.append("Close_Links");
        };
        const Stop_Signal_Watch watch({SIGTERM, SIGHUP}, Shut_Down_On_Signal);
        QTimer::singleShot(10, [number] { std::raise(number); });
        QTimer lost;  // a lost signal must not hold the test
        QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        lost.start(60000);
        EXPECT_EQ(Run_Event_Loop(), 0) << number;
        EXPECT_FALSE(main.isVisible()) << number;
        EXPECT_EQ(calls, QStringList{"Close_Links"}) << number;
        const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(log.size(), 2) << number;
        EXPECT_TRUE(log[0].endsWith(": Vorandel3_KX Stopped"));
        EXPECT_TRUE(log[1].endsWith(": " + QByteArray(25, '-')));
        // The other signal of a logout's pair, right behind, is the same stop: it finds the watch's
        // handler, not its default action.
        for (const int watched : {SIGTERM, SIGHUP}) {
            struct sigaction now {};
            sigaction(watched, nullptr, &now);
            EXPECT_NE(now.sa_handler, SIG_DFL) << number << " " << watched;
        }
        Reset_Shutdown();
    }
}

// A log that cannot be written fails the stop's own lines: that is told on stderr and kept for
// the window between polls, and no box waits for a click while the stop runs. The other signal
// of a logout's pair, right behind, is the same stop.
TEST_F(Shell, a_stop_with_a_log_that_cannot_be_written_waits_for_no_box) {
    Reset_Shutdown();
    Write_Settings({"[Language]", "INGLESE", "[Debug]", "1"});
    ASSERT_TRUE(QDir().mkdir(dir.Path("QUENVAR.LOG")));
    Main main;
    Scripted_Prompts operator_script;  // a box would fail the test; in the program it holds the stop
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Run_Start_Up(main, {}));
    calls.clear();
    Close_Event_Seen close_seen;
    main.installEventFilter(&close_seen);
    Hooks().Close_Links = [this, &close_seen] {
        if (!close_seen.seen) {
            std::fputs("the signal ended the test process at once\n", stderr);
            std::abort();
        }
        calls.append("Close_Links");
    };
    const Stop_Signal_Watch watch({SIGTERM, SIGHUP}, Shut_Down_On_Signal);
    QTimer::singleShot(10, [] {
        std::raise(SIGTERM);
        std::raise(SIGHUP);
    });
    QTimer lost;  // a lost signal must not hold the test
    QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    lost.start(60000);
    EXPECT_EQ(Run_Event_Loop(), 0);
    const QString stderr_text = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(calls, QStringList{"Close_Links"});
    EXPECT_TRUE(operator_script.Log().isEmpty()) << operator_script.Log().join('\n').toStdString();
    const QString told = QStringLiteral("TraceLog error: ") + dir.Path("QUENVAR.LOG") + QStringLiteral(": ");
    EXPECT_EQ(stderr_text.count(told), 1) << stderr_text.toStdString();
    ASSERT_EQ(Pending_Operator_Notices().size(), 1);
    EXPECT_TRUE(Pending_Operator_Notices()[0].startsWith(told)) << Pending_Operator_Notices()[0].toStdString();
    EXPECT_GE(Trace_Log_Lost_Lines(), 2);
    Reset_Shutdown();
}

namespace {

// A copy of the program in `folder`, run offscreen with a runtime folder of its own.
class Program_Copy {
public:
    // `display`, when given, is an X display the program shows its window on instead.
    explicit Program_Copy(const QString& folder, std::function<void()> in_child = {}, const QString& display = {})
        : folder_(folder) {
        if (in_child) process_.setChildProcessModifier(in_child);
        const QString binary = folder + QStringLiteral("/vorandel");
        QFile::remove(binary);
        copied_ = QFile::copy(QStringLiteral(VORANDEL_BINARY_DIR "/src/vorandel"), binary);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        process_.setProcessEnvironment(environment);
        if (copied_) process_.start(binary, {});
    }
    ~Program_Copy() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }

    bool Started() { return copied_ && process_.waitForStarted(20000); }
    qint64 Pid() const { return process_.processId(); }
    // True once the program holds its instance socket: it reads its settings next, before it lets
    // any event in.
    bool Wait_Instance_Socket() {
        // The copy listens in its own runtime folder, under the folder's socket name.
        const QString socket = runtime_.path() + u'/' + QFileInfo(Instance_Link(folder_).Socket_Path()).fileName();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && process_.state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(100)) return true;
            process_.waitForFinished(10);
        }
        return false;
    }
    // The exit status once it ended by itself; -1 when it had to be killed, -2 when a signal ended it.
    int Wait_End(int timeout_ms) {
        if (!process_.waitForFinished(timeout_ms)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }

private:
    QString folder_;
    QTemporaryDir runtime_;
    QProcess process_;
    bool copied_ = false;
};

}  // namespace

TEST(Stop_Signals, sigterm_and_sighup_end_the_program_with_its_stop_recorded_also_during_its_start_up) {
    for (const int number : {SIGTERM, SIGHUP}) {
        Temp_App_Dir dir;
        const QString folder = QFileInfo(dir.Path("")).canonicalFilePath();
        dir.Write_Lines("QUENVAR.INI", {"[Language]", "INGLESE", "[Commesse Directory]", folder, "[Debug]", "1"});
        dir.Write("PREFERENCES.INI", "");
        Program_Copy program(folder);
        ASSERT_TRUE(program.Started()) << number;
        ASSERT_TRUE(program.Wait_Instance_Socket()) << number;
        ASSERT_EQ(::kill(static_cast<pid_t>(program.Pid()), number), 0);
        EXPECT_EQ(program.Wait_End(60000), 0) << number;
        const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(log.size(), 2) << number << " " << dir.Read("QUENVAR.LOG").toStdString();
        EXPECT_TRUE(log[0].endsWith(": Vorandel3_KX Stopped"));
        EXPECT_TRUE(log[1].endsWith(": " + QByteArray(25, '-')));
    }
}

TEST(Stop_Signals, a_signal_of_another_kind_within_two_seconds_is_the_same_stop_and_any_other_ends_at_once) {
    constexpr long long kSecond = 1'000'000'000;
    struct Case {
        int first;
        int number;
        long long after_ns;
        Signal_Answer answer;
    } const cases[] = {
        {0, SIGTERM, 0, Signal_Answer::Stop},
        {0, SIGINT, 0, Signal_Answer::Stop},
        {SIGTERM, SIGHUP, 0, Signal_Answer::Same_Stop},
        {SIGHUP, SIGTERM, kSecond / 2, Signal_Answer::Same_Stop},
        {SIGINT, SIGTERM, 2 * kSecond - 1, Signal_Answer::Same_Stop},
        {SIGTERM, SIGTERM, 0, Signal_Answer::End_At_Once},
        {SIGHUP, SIGHUP, kSecond, Signal_Answer::End_At_Once},
        {SIGINT, SIGINT, 0, Signal_Answer::End_At_Once},
        {SIGTERM, SIGHUP, 2 * kSecond, Signal_Answer::End_At_Once},
        {SIGHUP, SIGINT, 10 * kSecond, Signal_Answer::End_At_Once},
    };
    const long long start = 5 * kSecond;
    for (const Case& c : cases)
        EXPECT_EQ(Stop_Signal_Answer(c.first, start, c.number, start + c.after_ns), c.answer)
            << c.first << " then " << c.number << " after " << c.after_ns << " ns";
}

// The other signal of a pair may come after the program left its event loop and ended the watch:
// the process then ends with the stop's status, not killed by that signal behind the recorded stop.
TEST(Stop_Signals, a_signal_of_the_pair_that_comes_after_the_watch_ended_leaves_the_status_to_the_stop) {
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGHUP}, std::pair{SIGHUP, SIGTERM}}) {
        {
            const Stop_Signal_Watch watch({SIGTERM, SIGHUP}, [] {});
            ASSERT_EQ(std::raise(first), 0);
            ASSERT_TRUE(Stop_Signal_Received());
        }
        // With the default action this process would end here.
        ASSERT_EQ(std::raise(second), 0);
        ASSERT_EQ(std::raise(first), 0);
        for (const int number : {SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
    }
    // A watch that saw no stop gives the signals back their default action.
    {
        const Stop_Signal_Watch watch({SIGTERM, SIGHUP}, [] {});
    }
    for (const int number : {SIGTERM, SIGHUP}) {
        struct sigaction now {};
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << number;
    }
}

// A logout's TERM and HUP, also when both are pending at once, and Ctrl-C: one stop, recorded once.
TEST(Stop_Signals, a_pair_of_stop_signals_or_ctrl_c_ends_the_program_once_with_its_stop_recorded) {
    struct Case {
        QList<int> sent;
        bool both_pending;  // sent while the program is stopped: it meets them together
    } const cases[] = {
        {{SIGTERM, SIGHUP}, true}, {{SIGHUP, SIGTERM}, true}, {{SIGTERM, SIGHUP}, false},
        {{SIGHUP, SIGTERM}, false}, {{SIGINT}, false},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const int number : c.sent) name += std::to_string(number) + " ";
        name += c.both_pending ? "pending" : "back to back";
        Temp_App_Dir dir;
        const QString folder = QFileInfo(dir.Path("")).canonicalFilePath();
        dir.Write_Lines("QUENVAR.INI", {"[Language]", "INGLESE", "[Commesse Directory]", folder, "[Debug]", "1"});
        dir.Write("PREFERENCES.INI", "");
        // SIGINT as a terminal gives it, whatever this test's own start left ignored.
        Program_Copy program(folder, [] { std::signal(SIGINT, SIG_DFL); });
        ASSERT_TRUE(program.Started()) << name;
        ASSERT_TRUE(program.Wait_Instance_Socket()) << name;
        const pid_t pid = static_cast<pid_t>(program.Pid());
        if (c.both_pending) { ASSERT_EQ(::kill(pid, SIGSTOP), 0); }
        for (const int number : c.sent) ASSERT_EQ(::kill(pid, number), 0);
        if (c.both_pending) { ASSERT_EQ(::kill(pid, SIGCONT), 0); }
        EXPECT_EQ(program.Wait_End(60000), 0) << name;
        const QList<QByteArray> log = Split_Lines(dir.Read("QUENVAR.LOG"));
        ASSERT_EQ(log.size(), 2) << name << " " << dir.Read("QUENVAR.LOG").toStdString();
        EXPECT_TRUE(log[0].endsWith(": Vorandel3_KX Stopped")) << name;
    }
}

TEST(Stop_Signals, sigint_ignored_at_start_stays_ignored) {
    Temp_App_Dir dir;
    const QString folder = QFileInfo(dir.Path("")).canonicalFilePath();
    dir.Write_Lines("QUENVAR.INI", {"[Language]", "INGLESE", "[Commesse Directory]", folder, "[Debug]", "1"});
    dir.Write("PREFERENCES.INI", "");
    Program_Copy program(folder, [] { std::signal(SIGINT, SIG_IGN); });
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Wait_Instance_Socket());
    ASSERT_EQ(::kill(static_cast<pid_t>(program.Pid()), SIGINT), 0);
    EXPECT_EQ(program.Wait_End(1500), -1);  // still running
    EXPECT_FALSE(QFileInfo::exists(dir.Path("QUENVAR.LOG")));
}

namespace {

// Runs the program as a later copy from a copy in `folder`, with a runtime folder of its own (as a
// copy started from cron or from another login has), offscreen or on the X display `display`,
// serving events meanwhile. Its exit status, -1 when it had to be killed.
int Run_Later_Instance(const QString& folder, const QStringList& arguments, QString* error_output,
                       const QString& display = {}) {
    const QString binary = folder + QStringLiteral("/vorandel-later");
    QFile::remove(binary);
    if (!QFile::copy(QStringLiteral(VORANDEL_BINARY_DIR "/src/vorandel"), binary)) return -100;
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    process.setProcessEnvironment(environment);
    process.start(binary, arguments);
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    if (error_output) *error_output = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// A virtual X display of the test's own (Xvfb), on the first free display number.
class Virtual_Display {
public:
    Virtual_Display() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) return;
        // The server writes its display number once it takes connections.
        server_.start(server, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray said;
        const QDeadlineTimer deadline(60000);
        while (!said.contains('\n') && server_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            server_.waitForReadyRead(100);
            said += server_.readAllStandardOutput();
        }
        if (said.contains('\n')) name_ = u':' + QString::fromLatin1(said.trimmed());
    }
    ~Virtual_Display() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }
    // ":<n>", or "" when no display could be started here.
    const QString& Name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// An installation folder the program runs in without a question.
QString Plain_Installation(const Temp_App_Dir& dir) {
    const QString folder = QFileInfo(dir.Path("")).canonicalFilePath();
    dir.Write_Lines("QUENVAR.INI", {"[Language]", "INGLESE", "[Commesse Directory]", folder});
    dir.Write("PREFERENCES.INI", "");
    return folder;
}

}  // namespace

TEST(InstanceLink, a_later_copy_in_the_same_desktop_session_hands_its_command_line_over_whatever_its_runtime_folder) {
    const Virtual_Display display;
    if (display.Name().isEmpty()) GTEST_SKIP() << "no virtual display (Xvfb) can be started here";
    Temp_App_Dir dir;
    const QString folder = Plain_Installation(dir);
    Program_Copy running(folder, {}, display.Name());
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(running.Wait_Instance_Socket());

    QString said;
    EXPECT_EQ(Run_Later_Instance(folder, {"\"/arch/ab 1.LAV\"", "Inglese"}, &said, display.Name()), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(Second_Instance_Notice(folder + u'/', running.Pid(), Hand_Over_Result::Handed_Over)))
        << said.toStdString();
    EXPECT_EQ(running.Wait_End(0), -1) << "the running copy ended";
}

TEST(InstanceLink, a_later_copy_without_a_desktop_session_refuses_naming_the_folder_and_the_running_process) {
    Temp_App_Dir dir;
    const QString folder = Plain_Installation(dir);
    // The running copy and the later one each have a runtime folder of their own, as a copy started
    // from cron and one started at a desktop login have.
    Program_Copy running(folder);
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(running.Wait_Instance_Socket());

    QString said;
    EXPECT_EQ(Run_Later_Instance(folder, {"/arch/x.VRK"}, &said), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(Second_Instance_Notice(folder + u'/', running.Pid(), Hand_Over_Result::No_Display)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(folder)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("another copy, process %1 (user ").arg(running.Pid()))) << said.toStdString();
    EXPECT_EQ(running.Wait_End(0), -1) << "the running copy ended";
}

TEST(InstanceLink, the_headless_tool_respects_the_lock_of_the_copy_that_runs_on_the_folder) {
    Temp_App_Dir dir;
    const QString folder = Plain_Installation(dir);
    Program_Copy running(folder);
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(running.Wait_Instance_Socket());

    QTemporaryDir runtime;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VORANDEL_BINARY_DIR "/src/tools/vorandel-headless"),
               {folder, "--seconds", "600", "--log", dir.Path("headless.log")});
    ASSERT_TRUE(tool.waitForFinished(120000)) << "the tool ran beside the running copy";
    const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(Second_Instance_Notice(folder + u'/', running.Pid(), Hand_Over_Result::No_Display)))
        << said.toStdString();
    EXPECT_EQ(running.Wait_End(0), -1) << "the running copy ended";
}

TEST(InstanceLink, a_killed_copy_leaves_no_lock_that_blocks_the_next_start) {
    Temp_App_Dir dir;
    const QString folder = Plain_Installation(dir);
    {
        Program_Copy killed(folder);
        ASSERT_TRUE(killed.Started());
        ASSERT_TRUE(killed.Wait_Instance_Socket());
        ASSERT_EQ(::kill(static_cast<pid_t>(killed.Pid()), SIGKILL), 0);
        EXPECT_EQ(killed.Wait_End(60000), -2);
    }
    // Its lock file is still there, naming it; the next copy takes the folder all the same.
    ASSERT_TRUE(QFileInfo::exists(dir.Path(kInstance_Lock_File)));
    Program_Copy next(folder);
    ASSERT_TRUE(next.Started());
    EXPECT_TRUE(next.Wait_Instance_Socket());
    EXPECT_TRUE(dir.Read(kInstance_Lock_File).contains("pid=" + QByteArray::number(next.Pid()) + '\n'));
}

TEST(InstanceLink, a_later_copy_hands_over_only_to_a_copy_of_its_own_session_that_answers) {
    Temp_App_Dir dir;
    const QString session = QStringLiteral("host xcb :7");
    auto first = std::make_unique<Instance_Link>(dir.Path(""), nullptr, session);
    ASSERT_EQ(first->Become_First(), Instance_Role::First);
    const struct {
        const char* what;
        QString session;
        bool socket_gone;
        Hand_Over_Result result;
    } cases[] = {
        {"another desktop session", QStringLiteral("host xcb :8"), false, Hand_Over_Result::Other_Session},
        {"another computer", QStringLiteral("other xcb :7"), false, Hand_Over_Result::Other_Session},
        {"no display", QString(), false, Hand_Over_Result::No_Display},
        {"a running copy that does not answer", session, true, Hand_Over_Result::Not_Reachable},
    };
    for (const auto& c : cases) {
        if (c.socket_gone) QFile::remove(first->Socket_Path());
        Instance_Link later(dir.Path(""), nullptr, c.session);
        ASSERT_EQ(later.Become_First(), Instance_Role::Second) << c.what;
        EXPECT_EQ(later.Running_Pid(), QCoreApplication::applicationPid()) << c.what;
        EXPECT_EQ(later.Hand_Over_Or_Refuse({"/arch/x.VRK"}, 500), c.result) << c.what;
    }
    // Once the running copy lets go, the next one takes the folder.
    first.reset();
    Instance_Link next(dir.Path(""), nullptr, session);
    EXPECT_EQ(next.Become_First(), Instance_Role::First);
}

TEST(InstanceLink, an_oversized_message_is_dropped_unread) {
    Temp_App_Dir dir;
    Instance_Link first(dir.Path(""));
    ASSERT_EQ(first.Become_First(), Instance_Role::First);
    bool received = false;
    QObject::connect(&first, &Instance_Link::Received, [&received](const QStringList&) { received = true; });
    Instance_Link later(dir.Path(""));
    EXPECT_EQ(later.Become_First(), Instance_Role::Second);
    EXPECT_FALSE(later.Hand_Over({QString(kMax_Hand_Over_Bytes, u'x')}, 500));
    QApplication::processEvents();
    EXPECT_FALSE(received);
}

TEST(InstanceLink, a_list_count_the_message_cannot_hold_drops_the_sender_unread) {
    Temp_App_Dir dir;
    Instance_Link first(dir.Path(""));
    ASSERT_EQ(first.Become_First(), Instance_Role::First);
    bool received = false;
    QObject::connect(&first, &Instance_Link::Received, [&received](const QStringList&) { received = true; });
    QLocalSocket sender;
    sender.connectToServer(first.Socket_Path());
    ASSERT_TRUE(sender.waitForConnected(5000));
    sender.write(QByteArray("VRDL\x00\x00\x00\x04\xFF\xFF\xFF\xFF", 12));
    ASSERT_TRUE(sender.waitForBytesWritten(5000));
    QElapsedTimer waited;
    waited.start();
    while (sender.state() == QLocalSocket::ConnectedState && waited.elapsed() < 10000) {
        QApplication::processEvents();
        sender.waitForDisconnected(10);
    }
    EXPECT_NE(sender.state(), QLocalSocket::ConnectedState);
    EXPECT_FALSE(sender.readAll().startsWith("OK"));
    EXPECT_FALSE(received);
}

namespace {

// A socket that a command line must never reach, as another account's would be: it counts the
// connections it takes.
struct Decoy_Socket {
    Decoy_Socket() {
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        EXPECT_TRUE(server.listen(folder.path() + QStringLiteral("/decoy.sock")));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
    }
    QTemporaryDir folder;
    QLocalServer server;
    int connections = 0;
};

// Holds the folder's lock as a process that is no copy of the program does, through an open of its
// own, with `lines` written in the lock file.
struct Foreign_Lock {
    Foreign_Lock(const QString& lock_path, const QByteArray& lines) {
        fd = ::open(QFile::encodeName(lock_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0 && ::ftruncate(fd, 0) == 0 &&
               ::pwrite(fd, lines.constData(), size_t(lines.size()), 0) == lines.size();
    }
    ~Foreign_Lock() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    bool held = false;
};

}  // namespace

TEST(InstanceLink, a_lock_held_by_a_process_that_names_no_copy_is_told_and_no_command_line_leaves) {
    Temp_App_Dir dir;
    const QString session = QStringLiteral("host xcb :7");
    Decoy_Socket decoy;
    const QByteArray socket_line = "socket=" + QFile::encodeName(decoy.server.fullServerName()) + '\n';
    const QByteArray me = QByteArray::number(::geteuid());
    const QByteArray this_process = QByteArray::number(QCoreApplication::applicationPid());
    // A process of this user that is no copy of the program.
    QProcess other_process;
    other_process.start(QStringLiteral("sleep"), {"120"});
    ASSERT_TRUE(other_process.waitForStarted(20000));
    const QByteArray other = QByteArray::number(other_process.processId());
    const struct {
        const char* what;
        QByteArray lines;
    } cases[] = {
        {"no lines", ""},
        {"a socket line alone", socket_line},
        {"a process that is not running", "pid=999999999\nuser=" + me + "\nsession=host xcb :7\n" + socket_line},
        {"a process of another user than the lines say", "pid=" + this_process + "\nuser=54321\nsession=host xcb :7\n" + socket_line},
        {"this user's process that does not hold the lock", "pid=" + other + "\nuser=" + me + "\nsession=host xcb :7\n" + socket_line},
    };
    for (const auto& c : cases) {
        Foreign_Lock lock(dir.Path(kInstance_Lock_File), c.lines);
        ASSERT_TRUE(lock.held) << c.what;
        Instance_Link later(dir.Path(""), nullptr, session);
        ASSERT_EQ(later.Become_First(), Instance_Role::Second) << c.what;
        EXPECT_EQ(later.Hand_Over_Or_Refuse({"/arch/x.VRK"}, 500), Hand_Over_Result::No_Copy_Named) << c.what;
        EXPECT_EQ(later.Running_Pid(), 0) << c.what;
        EXPECT_FALSE(later.Hand_Over({"/arch/x.VRK"}, 500)) << c.what;
        QApplication::processEvents();
        EXPECT_EQ(decoy.connections, 0) << c.what;
    }
    other_process.kill();
    other_process.waitForFinished();
    // The refusal says what holds the lock, as far as the system shows it: here this process.
    Foreign_Lock lock(dir.Path(kInstance_Lock_File), "");
    ASSERT_TRUE(lock.held);
    const QString notice = Second_Instance_Notice(dir.Path(""), 0, Hand_Over_Result::No_Copy_Named);
    EXPECT_TRUE(notice.contains(QDir(dir.Path("")).filePath(kInstance_Lock_File))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("names no running copy"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("process %1 (user ").arg(QCoreApplication::applicationPid())) &&
                notice.contains(QStringLiteral("command '") + QCoreApplication::arguments().first()))
        << notice.toStdString();
}

// The lock file is writable by every account: its lines may have been rewritten by anyone. The
// command line goes to this user's copy that holds the lock, or nowhere.
TEST(InstanceLink, a_command_line_goes_only_to_the_running_copy_whatever_the_lock_lines_name) {
    Temp_App_Dir dir;
    const QString session = QStringLiteral("host xcb :7");
    Instance_Link first(dir.Path(""), nullptr, session);
    ASSERT_EQ(first.Become_First(), Instance_Role::First);
    QStringList received;
    QObject::connect(&first, &Instance_Link::Received, [&received](const QStringList& arguments) { received += arguments; });
    Decoy_Socket decoy;
    const QByteArray socket_line = "socket=" + QFile::encodeName(decoy.server.fullServerName()) + '\n';
    const QByteArray this_process = QByteArray::number(QCoreApplication::applicationPid());
    const struct {
        const char* what;
        QByteArray lines;
        Hand_Over_Result result;
    } cases[] = {
        {"the running copy's own lines", {}, Hand_Over_Result::Handed_Over},
        {"its lines with another socket", "pid=" + this_process + "\nuser=" + QByteArray::number(::geteuid()) +
                                              "\nsession=host xcb :7\n" + socket_line,
         Hand_Over_Result::Handed_Over},
        {"lines naming no process", socket_line, Hand_Over_Result::Other_Session},
        {"lines naming another process", "pid=1\nuser=" + QByteArray::number(::geteuid()) + "\nsession=host xcb :7\n" + socket_line,
         Hand_Over_Result::Other_Session},
    };
    for (const auto& c : cases) {
        if (!c.lines.isEmpty()) {
            QFile lock(dir.Path(kInstance_Lock_File));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.what;
            lock.write(c.lines);
        }
        received.clear();
        // The later copy runs beside the running one, whose events must go on meanwhile.
        std::atomic<int> result = -1;
        std::atomic<qint64> running = -1;
        std::thread later([&] {
            Instance_Link link(dir.Path(""), nullptr, session);
            if (link.Become_First() != Instance_Role::Second) return;
            result = static_cast<int>(link.Hand_Over_Or_Refuse({"/arch/" + QString::fromLatin1(c.what) + ".VRK"}, 20000));
            running = link.Running_Pid();
        });
        const QDeadlineTimer deadline(30000);
        while (result < 0 && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
        later.join();
        QApplication::processEvents();
        EXPECT_EQ(result, static_cast<int>(c.result)) << c.what;
        // The copy that answered is the one named to the person, whatever the lines say.
        EXPECT_EQ(running, QCoreApplication::applicationPid()) << c.what;
        EXPECT_EQ(received, c.result == Hand_Over_Result::Handed_Over
                                ? QStringList{"/arch/" + QString::fromLatin1(c.what) + ".VRK"}
                                : QStringList{})
            << c.what;
        EXPECT_EQ(decoy.connections, 0) << c.what;
    }
}

namespace {

// Another local account of this computer (a user id of the test's own; it needs no entry in the
// user table): a child process that, as that account, does to the installation folder what every
// account may (rewrite the lock file's lines, take the lock when free) and counts what reaches its
// own socket, which the lines name. Taking another account needs root: Ready() is false elsewhere,
// with Why_Not() set.
class Other_Account {
public:
    static constexpr uid_t kUid = 54321;

    // `lines` (of `Lines_For(pid)`, given the child's process id) are written into the lock file at
    // `lock_path`, which must exist; with `hold_lock` the child takes the lock first.
    Other_Account(const QString& lock_path, const std::function<QByteArray(qint64 pid, const QByteArray& socket)>& lines,
                  bool hold_lock) {
        if (::geteuid() != 0) {
            why_not_ = "only root can act as another account here";
            return;
        }
        if (!folder_.isValid() || ::chmod(QFile::encodeName(folder_.path()).constData(), 0777) != 0) {
            why_not_ = "no folder for the other account's socket";
            return;
        }
        const QByteArray socket = QFile::encodeName(folder_.path() + QStringLiteral("/other-account.sock"));
        const QByteArray lock = QFile::encodeName(lock_path);
        int given[2], ready[2], stop[2], report[2];
        if (::pipe2(given, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 ||
            ::pipe2(report, O_CLOEXEC) != 0) {
            why_not_ = "no pipes";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The parent's ends: the lines end where the parent closes its end.
            for (const int fd : {given[1], ready[0], stop[1], report[0]}) ::close(fd);
            Run_Child(lock, socket, hold_lock, given[0], ready[1], stop[0], report[1]);
        }
        for (const int fd : {given[0], ready[1], stop[0], report[1]}) ::close(fd);
        stop_ = stop[1];
        report_ = report[0];
        const QByteArray text = lines(pid_, socket);
        const bool given_all = ::write(given[1], text.constData(), size_t(text.size())) == text.size();
        ::close(given[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char answer = 0;
        ready_ = given_all && ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &answer, 1) == 1 && answer == 'r';
        ::close(ready[0]);
        if (!ready_) {
            const int status = End();
            why_not_ = status == 77 ? "the other account's id could not be taken (setuid refused)"
                                    : "the other account could not reach the folder (status " + std::to_string(status) + ")";
        }
    }
    ~Other_Account() { End(); }

    bool Ready() const { return ready_; }
    const std::string& Why_Not() const { return why_not_; }
    qint64 Pid() const { return pid_; }

    // Ends the other account's process: how many connections its socket took, -1 when it did not say.
    int Connections() {
        if (stop_ < 0) return -1;
        ::close(stop_);
        stop_ = -1;
        unsigned char count = 0;
        pollfd wait{report_, POLLIN, 0};
        const bool told = ::poll(&wait, 1, 60000) == 1 && ::read(report_, &count, 1) == 1;
        End();
        return told ? count : -1;
    }

private:
    // Only system calls from here on: the test's threads do not exist in the child.
    [[noreturn]] static void Run_Child(const QByteArray& lock, const QByteArray& socket, bool hold_lock, int given,
                                       int ready, int stop, int report) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUid) != 0 || ::setuid(kUid) != 0) ::_exit(77);
        char lines[4096];
        ssize_t size = 0;
        for (ssize_t got; size < ssize_t(sizeof lines) && (got = ::read(given, lines + size, sizeof lines - size)) > 0;) size += got;
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.constData(), sizeof address.sun_path - 1);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0)
            ::_exit(78);
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) ::_exit(79);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (hold_lock && ::fcntl(fd, F_OFD_SETLK, &whole) != 0) ::_exit(80);
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, lines, size_t(size), 0) != size) ::_exit(81);
        if (::write(ready, "r", 1) != 1) ::_exit(82);
        int count = 0;
        for (;;) {
            pollfd events[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(events, 2, -1) < 0) continue;
            if (events[0].revents & POLLIN) {
                const int taken = ::accept(listener, nullptr, nullptr);
                if (taken >= 0) {
                    ++count;
                    ::close(taken);
                }
            }
            if (events[1].revents != 0) break;
        }
        const unsigned char told = static_cast<unsigned char>(count > 255 ? 255 : count);
        ::_exit(::write(report, &told, 1) == 1 ? 0 : 83);
    }

    int End() {
        if (stop_ >= 0) ::close(stop_);
        stop_ = -1;
        if (report_ >= 0) ::close(report_);
        report_ = -1;
        if (pid_ <= 0) return -1;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QTemporaryDir folder_;
    pid_t pid_ = -1;
    int stop_ = -1;
    int report_ = -1;
    bool ready_ = false;
    std::string why_not_;
};

// The lock file as the program leaves it: every account that runs the program may write it.
bool Make_Lock_File_For_Every_Account(const QString& lock) {
    QFile made(lock);
    return made.open(QIODevice::WriteOnly) &&
           made.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

}  // namespace

// Every account that runs the program may write the lock file. Another account that names its own
// socket there never receives a command line (a cycle file's path), and the start says why it
// does not run: with no copy running (that account holds the lock) and beside a running copy.
TEST(InstanceLink, another_account_that_rewrites_the_lock_never_receives_a_command_line_and_the_start_says_why) {
    // The later copy runs without a display (a refusal there would wait in its box for a click); the
    // lines name a session all the same, the one a desktop's copy would have.
    const QString session = QSysInfo::machineHostName() + QStringLiteral(" xcb :0");
    for (const bool copy_runs : {false, true}) {
        const std::string what = copy_runs ? "beside a running copy" : "with no copy running";
        Temp_App_Dir dir;
        const QString folder = Plain_Installation(dir);
        // The other account reaches the folder as any account that runs the program does.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString lock = folder + u'/' + QLatin1String(kInstance_Lock_File);
        std::unique_ptr<Program_Copy> running;
        if (copy_runs) {
            running = std::make_unique<Program_Copy>(folder);
            ASSERT_TRUE(running->Started());
            ASSERT_TRUE(running->Wait_Instance_Socket());
        } else {
            ASSERT_TRUE(Make_Lock_File_For_Every_Account(lock));
        }
        // Lines that name this user and the later copy's session, and the other account's socket:
        // beside a running copy with no process (as such lines skipped the check of who listens),
        // else its own process.
        Other_Account other(
            lock,
            [&](qint64 pid, const QByteArray& socket) {
                const QByteArray process = copy_runs ? QByteArray() : "pid=" + QByteArray::number(pid) + '\n';
                return process + "user=" + QByteArray::number(::geteuid()) + "\nsession=" + session.toUtf8() +
                       "\nsocket=" + socket + '\n';
            },
            !copy_runs);
        if (!other.Ready()) GTEST_SKIP() << other.Why_Not();

        QString said;
        EXPECT_EQ(Run_Later_Instance(folder, {"\"/arch/ab 1.VRK\""}, &said), 1) << what << said.toStdString();
        // Told while the other account's process still holds what it held.
        const QString refused = Second_Instance_Notice(folder + u'/', 0, Hand_Over_Result::No_Copy_Named);
        const qint64 other_pid = other.Pid();
        EXPECT_EQ(other.Connections(), 0) << what;
        if (copy_runs) {
            EXPECT_TRUE(said.contains(QStringLiteral("another copy, process %1 (user ").arg(running->Pid())))
                << what << said.toStdString();
            EXPECT_EQ(running->Wait_End(0), -1) << what << ": the running copy ended";
        } else {
            EXPECT_TRUE(said.contains(refused)) << what << said.toStdString();
            // The process that holds the lock, by its id and account, not "another copy".
            EXPECT_TRUE(said.contains(QStringLiteral("process %1 (user %2").arg(other_pid).arg(Other_Account::kUid)))
                << what << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("another copy"))) << what << said.toStdString();
        }
    }
}

// Another account's copy holds the lock, its lines naming it truly: the refusal names that process
// and its account, and says that only its lock file calls it a copy of the program.
TEST(InstanceLink, a_lock_held_by_another_accounts_process_is_told_by_its_process_and_account) {
    Temp_App_Dir dir;
    const QString folder = Plain_Installation(dir);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString lock = folder + u'/' + QLatin1String(kInstance_Lock_File);
    ASSERT_TRUE(Make_Lock_File_For_Every_Account(lock));
    Other_Account other(
        lock,
        [](qint64 pid, const QByteArray&) {
            return "pid=" + QByteArray::number(pid) + "\nuser=" + QByteArray::number(Other_Account::kUid) +
                   "\nsession=\n";
        },
        true);
    if (!other.Ready()) GTEST_SKIP() << other.Why_Not();
    QString said;
    EXPECT_EQ(Run_Later_Instance(folder, {"/arch/x.VRK"}, &said), 1) << said.toStdString();
    const QString expected = Second_Instance_Notice(folder + u'/', other.Pid(), Hand_Over_Result::Other_User);
    const qint64 other_pid = other.Pid();
    EXPECT_EQ(other.Connections(), 0);
    EXPECT_TRUE(said.contains(expected)) << said.toStdString() << "\n" << expected.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("another account's process %1 (user %2, command '")
                                  .arg(other_pid)
                                  .arg(Other_Account::kUid)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(lock)) << said.toStdString();
}

TEST(ToolbarPictures, each_button_shows_its_own_picture_and_the_button_without_a_command_a_plain_divider) {
    Main main;
    QList<QImage> pictures;
    for (int button = 1; button <= 5; ++button) {
        const QImage image = main.Toolbar_Buttons[static_cast<size_t>(button - 1)]->icon().pixmap(32, 32).toImage();
        ASSERT_EQ(image.size(), QSize(32, 32)) << button;
        EXPECT_EQ(image, Toolbar_Pixmap(button, 32).toImage()) << button;
        pictures << image;
    }
    const auto drawn = [](const QImage& image) {
        int count = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    ++count;
                    colours.insert(image.pixel(x, y) & 0xF0F0F0);
                }
        return std::pair{count, colours.size()};
    };
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) EXPECT_NE(pictures[a], pictures[b]) << a + 1 << " " << b + 1;
    // Pictures of things (machines, charts) fill much of their square in several colours; the button
    // without a command shows a single thin grey line.
    for (const int button : {1, 2, 4, 5}) {
        EXPECT_GT(drawn(pictures[button - 1]).first, 150) << button;
        EXPECT_GE(drawn(pictures[button - 1]).second, 3) << button;
    }
    EXPECT_LT(drawn(pictures[2]).first, 60);
    EXPECT_TRUE(Toolbar_Picture(6).isNull());
}

}  // namespace shell_gtest
