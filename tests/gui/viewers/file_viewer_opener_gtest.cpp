/*
 * Tests how Open_File_Viewer replaces, closes and keeps viewer windows. The first tests register
 * fake makers that log each show and close. They check that a window of the same name is unloaded
 * and made anew, and that the other cycle viewer closes only when the caller asks. They also check
 * that a failed load is unloaded, and that a window busy in a handler or a load is hidden at once
 * but deleted only when that call returns. The later fixtures wire the real viewers over fixture
 * archive files and drive them through the main window's file commands with a scripted file
 * chooser, through the program's start-up and through a hand-over from a later instance on another
 * thread.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <atomic>
#include <thread>

#include "core/archive/scrambler.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "cycle_fixture_files.h"
#include "fake_file_viewer.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/line_view.h"
#include "gui/viewers/show_file.h"
#include "gui/viewers/sterilizer_viewer.h"
#include "gui/viewers/washing_graph.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace file_viewer_opener_gtest {

namespace {

class Opener : public ::testing::Test {
protected:
    // Shell hooks are reset at both ends so no test inherits another's; TearDown also drops the
    // file chooser that File_Commands installs.
    void SetUp() override { Reset_Shell_Hooks(); }
    void TearDown() override {
        Set_File_Chooser(nullptr);
        Reset_Shell_Hooks();
    }

    // The cast fits only while the fake makers are registered; a name with no loaded form gives
    // nullptr.
    Fake_File_Viewer* Open(const QString& name) { return static_cast<Fake_File_Viewer*>(Find_Form(name)); }

    // Before the folder, whose end closes the windows left open, which write to it.
    QStringList log;
    Gui_Test_Dir dir;
};

}  // namespace

TEST_F(Opener, the_window_of_the_same_name_is_unloaded_and_a_new_one_shows_the_file) {
    Register_Fake_Cycle_Viewers(log);
    Open_File_Viewer("Graph", "/arch/A.VRK", Other_Cycle_Viewer::Keep_Open);
    Open_File_Viewer("Washing_Graph", "/arch/W.LAV", Other_Cycle_Viewer::Keep_Open);
    const QPointer<Fake_File_Viewer> first = Open("Graph");
    ASSERT_TRUE(first);
    Open_File_Viewer("Graph", "/arch/B.QD", Other_Cycle_Viewer::Keep_Open);
    // Runs the deferred delete of the replaced window; without it first would still point at the
    // old window.
    Let_Closed_Windows_Go();
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(Open("Graph"));
    EXPECT_EQ(Open("Graph")->Path, "/arch/B.QD");
    EXPECT_TRUE(Open("Graph")->isVisible());
    ASSERT_TRUE(Open("Washing_Graph"));  // the other viewer stays unless asked
    EXPECT_EQ(Open("Washing_Graph")->Path, "/arch/W.LAV");
}

TEST_F(Opener, closing_the_other_cycle_viewer_is_asked_for_by_the_caller) {
    // first_stays is what Is_Form_Loaded must say of the first window afterwards: Close shuts the
    // other cycle viewer, Keep_Open leaves it, and Show_File is not a cycle viewer, so Close on it
    // leaves the sterilizer viewer.
    struct Case {
        QString open_first, then_open;
        Other_Cycle_Viewer other;
        bool first_stays;
    } cases[] = {
        {"Washing_Graph", "Graph", Other_Cycle_Viewer::Close, false},
        {"Graph", "Washing_Graph", Other_Cycle_Viewer::Close, false},
        {"Washing_Graph", "Graph", Other_Cycle_Viewer::Keep_Open, true},
        {"Graph", "Show_File", Other_Cycle_Viewer::Close, true},
    };
    for (const Case& c : cases) {
        // Each case starts from no makers and registers them again, and its end unloads every
        // form, so no window of one case reaches the next.
        Reset_File_Viewers();
        Register_Fake_Cycle_Viewers(log);
        Register_File_Viewer("Show_File", [this]() -> File_Viewer_Window* { return new Fake_File_Viewer(log, false); });
        Open_File_Viewer(c.open_first, "/arch/first", Other_Cycle_Viewer::Keep_Open);
        Open_File_Viewer(c.then_open, "/arch/then", c.other);
        Let_Closed_Windows_Go();
        EXPECT_EQ(Is_Form_Loaded(c.open_first), c.first_stays) << c.open_first.toStdString() << " then "
                                                               << c.then_open.toStdString();
        ASSERT_TRUE(Open(c.then_open));
        EXPECT_EQ(Open(c.then_open)->Path, "/arch/then");
        for (QWidget* form : Loaded_Forms()) Unload_Form(form);
        Let_Closed_Windows_Go();
    }
}

TEST_F(Opener, a_viewer_that_cannot_show_its_file_is_unloaded_after_its_load) {
    Register_Fake_Cycle_Viewers(log, "Washing_Graph");
    Open_File_Viewer("Washing_Graph", "/arch/gone.LAV", Other_Cycle_Viewer::Close);
    // Already not loaded when the call returns, though the window is deleted only by the flush
    // below, whose destructor writes the closed line.
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    Let_Closed_Windows_Go();
    // The order shows the load ran through to its show before its failure was acted on.
    EXPECT_EQ(log, (QStringList{"shown Washing_Graph /arch/gone.LAV", "closed Washing_Graph"}));
}

TEST_F(Opener, a_viewer_without_a_maker_opens_nothing_and_closes_nothing) {
    // Only the washer has a maker here, so opening the sterilizer viewer with Close makes nothing
    // and must not close the washer either.
    Register_File_Viewer("Washing_Graph", [this]() -> File_Viewer_Window* { return new Fake_File_Viewer(log, false); });
    Open_File_Viewer("Washing_Graph", "/arch/W.LAV", Other_Cycle_Viewer::Keep_Open);
    Open_File_Viewer("Graph", "/arch/A.VRK", Other_Cycle_Viewer::Close);
    Let_Closed_Windows_Go();
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
    EXPECT_TRUE(Is_Form_Loaded("Washing_Graph"));
}

TEST_F(Opener, a_viewer_unloaded_while_its_load_waits_in_a_box_lives_until_the_load_returns) {
    // A failing load shows its message; a tick's automatic printing unloads the viewer meanwhile.
    QPointer<Fake_File_Viewer> during;
    bool alive_after_unload = false;
    Register_Fake_Cycle_Viewers(log, "Graph", [&](Fake_File_Viewer* viewer) {
        // Runs inside Show_Window, that is inside the load: unloads the window, flushes deletions,
        // then notes whether the window still exists while hidden and no longer loaded.
        viewer->During_Load = [&](Fake_File_Viewer* self) {
            during = self;
            Unload_Form(Find_Form("Graph"));
            Let_Closed_Windows_Go();
            alive_after_unload = !during.isNull() && !during->isVisible() && !Is_Form_Loaded("Graph");
        };
    });
    Open_File_Viewer("Graph", "/arch/bad.VRK", Other_Cycle_Viewer::Close);
    EXPECT_TRUE(alive_after_unload);
    Let_Closed_Windows_Go();
    // Once the load has returned, the flush finally deletes the window.
    EXPECT_TRUE(during.isNull());
}

TEST_F(Opener, a_viewer_whose_handler_waits_in_a_box_is_hidden_at_once_and_goes_when_the_handler_returns) {
    Register_Fake_Cycle_Viewers(log);
    Open_File_Viewer("Graph", "/arch/A.VRK", Other_Cycle_Viewer::Close);
    QPointer<Fake_File_Viewer> busy = Open("Graph");
    ASSERT_TRUE(busy);
    {
        // Its print command waits in the "Printing carried out" box while another instance hands
        // over a washer cycle.
        const Window_Use_Guard printing(busy);
        // While the guard lives, Close hides and unloads the sterilizer viewer at once but its
        // deletion waits, so busy stays valid after the flush.
        Open_File_Viewer("Washing_Graph", "/arch/W.LAV", Other_Cycle_Viewer::Close);
        Let_Closed_Windows_Go();
        ASSERT_FALSE(busy.isNull());
        EXPECT_FALSE(busy->isVisible());
        EXPECT_FALSE(Is_Form_Loaded("Graph"));
        ASSERT_TRUE(Open("Washing_Graph"));
        EXPECT_TRUE(Open("Washing_Graph")->isVisible());

        // Opening the same viewer again meanwhile makes a new window beside the hidden one.
        Open_File_Viewer("Graph", "/arch/B.VRK", Other_Cycle_Viewer::Keep_Open);
        ASSERT_TRUE(Open("Graph"));
        // The hidden window is no longer loaded, so Find_Form gives the new one, which must be a
        // different object.
        EXPECT_NE(Open("Graph"), busy.data());
        EXPECT_EQ(Open("Graph")->Path, "/arch/B.VRK");
    }
    // The guard's scope has ended, so this flush deletes the hidden window while the newer
    // sterilizer viewer stays loaded.
    Let_Closed_Windows_Go();
    EXPECT_TRUE(busy.isNull());
    EXPECT_TRUE(Is_Form_Loaded("Graph"));
}

namespace {

// The viewers wired as the program wires them, over one small archive file of each cycle kind.
class Real_Viewers : public Opener {
protected:
    // The archive folder is set and the fixture files written before Wire_Viewers registers the
    // real viewers that read them.
    void SetUp() override {
        Opener::SetUp();
        Language = 1;
        Commesse_Directory = dir.Path("archive");
        files = Write_Cycle_Fixture_Files(dir, "archive");
        Wire_Viewers();
    }
    void TearDown() override {
        // Unloads the three real viewers and flushes their deletion before the base teardown
        // clears the hooks.
        for (const QString& viewer : {kSterilizer_Viewer, kWasher_Viewer, kFile_Viewer}) Unload_Form(Find_Form(viewer));
        Let_Closed_Windows_Go();
        Opener::TearDown();
    }

    // The viewer of that name when it is loaded, shows `path` and is a child window of `main`.
    template <typename Viewer>
    Viewer* Showing(const QString& name, const QString& path, const Main& main) {
        // Returns nullptr unless all holds: loaded under that name, visible, showing exactly that
        // path, a zero Result_Code, and framed in a QMdiSubWindow that main's MDI area lists; the
        // tests use the result as a check.
        auto* viewer = qobject_cast<Viewer*>(Find_Form(name));
        if (!viewer || !viewer->isVisible() || viewer->Filename != path || viewer->Result_Code != 0) return nullptr;
        const auto* frame = qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
        return frame && main.Mdi()->subWindowList().contains(frame) ? viewer : nullptr;
    }

    Cycle_Fixture_Files files;
    Scripted_Prompts operator_script;  // any notice not expected fails
};

// The main window's file commands, the operator's choice scripted.
class File_Commands : public Real_Viewers {
protected:
    void SetUp() override {
        Real_Viewers::SetUp();
        // The viewers open as child windows of this main window, which Showing checks.
        main = std::make_unique<Main>();
        main->show();
        // Enabled so that trigger() runs these entries; a disabled QAction ignores trigger().
        for (QAction* entry : {main->Show_Steril_Cycle_Menu, main->Show_Washing_Cycle_Menu})
            entry->setEnabled(true);
        // Takes the file dialog's place: records each request as filter@folder and answers with
        // what Choose last set; an empty answer acts as a cancel.
        Set_File_Chooser([this](const QString& filter, const QString& folder) {
            asked.append(filter + u'@' + folder);
            return answer;
        });
    }
    void TearDown() override {
        // Viewers are unloaded while main still exists, then main is destroyed and the deletions
        // that leaves are run.
        Real_Viewers::TearDown();
        main.reset();
        Let_Closed_Windows_Go();
    }

    void Choose(QAction* entry, const QString& path) {
        answer = path;
        entry->trigger();
        // Flushes deletions so the windows closed by the command are gone before the caller
        // checks.
        Let_Closed_Windows_Go();
    }

    std::unique_ptr<Main> main;
    QStringList asked;
    QString answer;
};

}  // namespace

TEST_F(File_Commands, each_command_offers_its_files_in_the_archive_folder) {
    struct Case {
        QAction* entry;
        QString filter;
    } cases[] = {
        {main->Show_Steril_Cycle_Menu, "Sterilization Cycles (*.VRK *.QD *.vrk *.qd);;All (*)"},
        {main->Show_Washing_Cycle_Menu, "Washing cicles (*.LAV *.lav);;All (*)"},
        {main->Show_Archived_Comm_Menu,
         "Work Orders (*.VRK *.QD *.vrk *.qd);;Washing cicles (*.LAV *.lav);;All (*)"},
    };
    for (const Case& c : cases) {
        asked.clear();
        c.entry->trigger();
        // Each command asks exactly once, with its own filter, in the archive folder that
        // Real_Viewers set.
        EXPECT_EQ(asked, QStringList{c.filter + u'@' + dir.Path("archive")});
    }
}

TEST_F(File_Commands, cancelling_the_choice_leaves_every_window_as_it_was) {
    // Brings up all three viewers: the washer by its menu, the sterilizer directly, and the text
    // view of a QD file by the work-order command.
    Choose(main->Show_Washing_Cycle_Menu, files.Washer);
    Open_File_Viewer("Graph", files.Sterilizer, Other_Cycle_Viewer::Keep_Open);
    Choose(main->Show_Archived_Comm_Menu, files.QD);
    const QPointer<QWidget> viewers[] = {Find_Form("Graph"), Find_Form("Washing_Graph"), Find_Form("Show_File")};
    for (const QPointer<QWidget>& viewer : viewers) ASSERT_TRUE(viewer && viewer->isVisible());
    for (QAction* entry : {main->Show_Steril_Cycle_Menu, main->Show_Washing_Cycle_Menu, main->Show_Archived_Comm_Menu})
        Choose(entry, QString());
    // Two choices above plus three cancels; the direct open asks nothing, so 5 requests in all.
    EXPECT_EQ(asked.size(), 5);
    for (const QPointer<QWidget>& viewer : viewers) {
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->isVisible()) << viewer->objectName().toStdString();
        // The same window object is still registered under its name, not a replacement.
        EXPECT_EQ(Find_Form(viewer->objectName()), viewer.data());
    }
}

TEST_F(File_Commands, a_chosen_cycle_closes_both_cycle_viewers_and_shows_in_its_own) {
    struct Step {
        QAction* entry;
        QString path;
        QString shown, closed;
    } steps[] = {
        {main->Show_Washing_Cycle_Menu, files.Washer, "Washing_Graph", "Graph"},
        {main->Show_Steril_Cycle_Menu, files.Sterilizer, "Graph", "Washing_Graph"},
        {main->Show_Washing_Cycle_Menu, files.Washer, "Washing_Graph", "Graph"},
        {main->Show_Steril_Cycle_Menu, files.QD, "Graph", "Washing_Graph"},
        {main->Show_Steril_Cycle_Menu, files.Sterilizer, "Graph", "Washing_Graph"},
    };
    for (const Step& step : steps) {
        // In the last step the sterilizer viewer chosen just before is still open, so this checks
        // that a window of the same name is made anew; in the other steps the previous step
        // already closed it.
        const QPointer<QWidget> before = Find_Form(step.shown);
        Choose(step.entry, step.path);
        const QWidget* shown = step.shown == "Graph"
                                   ? static_cast<QWidget*>(Showing<Graph>(step.shown, step.path, *main))
                                   : Showing<Washing_Graph>(step.shown, step.path, *main);
        EXPECT_TRUE(shown) << step.path.toStdString();
        EXPECT_FALSE(Is_Form_Loaded(step.closed)) << step.path.toStdString();
        EXPECT_TRUE(before.isNull()) << "the window of the same name is made anew";
    }
    // No notice was raised along the way.
    EXPECT_TRUE(operator_script.Done());
}

TEST_F(File_Commands, a_chosen_cycle_the_viewer_cannot_read_is_reported_and_its_viewer_closed) {
    Choose(main->Show_Washing_Cycle_Menu, files.Washer);
    // The file was never written, so the sterilizer viewer's load fails.
    const QString gone = dir.Path("archive/AB12.VRK");  // removed after it was chosen
    // One critical message is expected: text 248 followed by the path in brackets.
    operator_script.Expect_Message(Get_Text(248) + " (" + gone + ")", Icon_Critical);
    Choose(main->Show_Steril_Cycle_Menu, gone);
    EXPECT_TRUE(operator_script.Done());
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    // Both cycle viewers are closed, the washer by the command and the sterilizer after its failed
    // load, leaving no child window.
    EXPECT_TRUE(main->Mdi()->subWindowList().isEmpty());
}

TEST_F(File_Commands, a_work_order_file_shows_as_text_beside_the_cycle_viewers_and_replaces_the_last_one) {
    for (const char* name : {"AB12.VRK", "CD34.VRK"}) {
        const QString path = dir.Path(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file holds one scrambled line ending in CR LF; the viewer must show it unscrambled
        // with a plain newline.
        file.write(Scramble_Line(QByteArray("Work order ") + name, 50) + "\r\n");
    }
    Choose(main->Show_Steril_Cycle_Menu, files.Sterilizer);
    Choose(main->Show_Archived_Comm_Menu, dir.Path("AB12.VRK"));
    QPointer<Show_File> first = Showing<Show_File>("Show_File", dir.Path("AB12.VRK"), *main);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->RichTextBox1->Plain_Text(), "Work order AB12.VRK\n");
    // The work-order view opens beside the sterilizer viewer and leaves it open.
    EXPECT_TRUE(Showing<Graph>("Graph", files.Sterilizer, *main));

    Choose(main->Show_Archived_Comm_Menu, dir.Path("CD34.VRK"));
    // A second work order replaces the first text window instead of opening another.
    EXPECT_TRUE(first.isNull());
    auto* second = Showing<Show_File>("Show_File", dir.Path("CD34.VRK"), *main);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->RichTextBox1->Plain_Text(), "Work order CD34.VRK\n");
    EXPECT_TRUE(Showing<Graph>("Graph", files.Sterilizer, *main));
}

namespace {

// The program started as main() starts it, its viewers wired first.
class Started_Program : public Real_Viewers {
protected:
    void SetUp() override {
        Real_Viewers::SetUp();
        // Start_Up reads its settings from the directory root: the archive folder from this file,
        // and an empty preferences file.
        dir.Write_Lines("QUENVAR.INI", {"[Commesse Directory]", dir.Path("archive")});
        dir.Write_Lines("PREFERENCES.INI", {});
    }
};

}  // namespace

TEST_F(Started_Program, cycle_files_on_the_command_line_open_beside_each_other) {
    Main main;
    Instance_Link link(dir.Path(""));
    // The first argument is the language word; one path is quoted, the other not, and both cycles
    // open side by side without closing each other.
    ASSERT_TRUE(Start_Up(main, {"Inglese", "\"" + files.Sterilizer + "\"", files.Washer}, dir.Path(""), link));
    EXPECT_TRUE(Showing<Graph>("Graph", files.Sterilizer, main));
    EXPECT_TRUE(Showing<Washing_Graph>("Washing_Graph", files.Washer, main));
    EXPECT_TRUE(operator_script.Done());
}

TEST_F(Started_Program, a_cycle_file_on_the_command_line_that_cannot_be_shown_is_reported_and_the_start_up_goes_on) {
    const QString gone = dir.Path("archive/AB 12.LAV");
    Main main;
    Instance_Link link(dir.Path(""));
    // The missing washer file must raise one critical message naming its path; Start_Up still
    // succeeds and the sterilizer file still opens.
    operator_script.Expect_Message(Get_Text_In(248, 1) + " (" + gone + ")", Icon_Critical);
    ASSERT_TRUE(Start_Up(main, {"Inglese", "\"" + files.Sterilizer + "\"", "\"" + gone + "\""}, dir.Path(""), link));
    EXPECT_TRUE(operator_script.Done());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    EXPECT_TRUE(Showing<Graph>("Graph", files.Sterilizer, main));
}

TEST_F(Started_Program, a_cycle_file_handed_over_by_a_later_instance_closes_both_viewers_and_opens_in_its_own) {
    Main main;
    Instance_Link link(dir.Path(""));
    ASSERT_TRUE(Start_Up(main, {}, dir.Path(""), link));
    // Opened with Keep_Open so that the first hand-over below has a washer viewer to close.
    Open_File_Viewer("Washing_Graph", files.Washer, Other_Cycle_Viewer::Keep_Open);
    ASSERT_TRUE(Showing<Washing_Graph>("Washing_Graph", files.Washer, main));

    // Hands `arguments` over from another thread, as a later instance does, and waits for `opened`.
    auto hand_over = [&](const QStringList& arguments, const QString& opened) {
        std::atomic<bool> handed_over = false;
        std::atomic<bool> finished = false;
        std::thread later([&] {
            Instance_Link later_instance(dir.Path(""));
            handed_over = later_instance.Hand_Over(arguments, 20000);
            finished = true;
        });
        const QDeadlineTimer deadline(30000);
        // This thread owns main's windows and its own link, so events are processed here until the
        // other thread has finished and opened is loaded, or the deadline passes.
        while ((!finished || !Is_Form_Loaded(opened)) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        later.join();
        Let_Closed_Windows_Go();
        return bool(handed_over);
    };
    // A name with a blank, quoted as a file manager passes it.
    const QString blank = dir.Write_Archive("archive/AB 12.VRK", Read_Golden_Lines("pcd_sterilizer_cycle.txt"));
    // The path arrives wrapped in quotes, and Showing below requires the viewer's Filename to
    // equal it without them.
    EXPECT_TRUE(hand_over({"\"" + blank + "\""}, "Graph"));
    EXPECT_TRUE(Showing<Graph>("Graph", blank, main));
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));

    // A language word after the path is accepted; the washer opens and the sterilizer viewer from
    // the first hand-over closes.
    EXPECT_TRUE(hand_over({files.Washer, "Inglese"}, "Washing_Graph"));
    EXPECT_TRUE(Showing<Washing_Graph>("Washing_Graph", files.Washer, main));
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
    EXPECT_TRUE(operator_script.Done());
}

}  // namespace file_viewer_opener_gtest
