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
#include "fake_file_viewer.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"
#include "gui/common/window_helpers.h"
#include "gui/viewers/show_file.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace {

class Opener : public ::testing::Test {
protected:
    void SetUp() override { Reset_Shell_Hooks(); }
    void TearDown() override {
        Set_File_Chooser(nullptr);
        Reset_Shell_Hooks();
    }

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
    Let_Closed_Windows_Go();
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(Open("Graph"));
    EXPECT_EQ(Open("Graph")->Path, "/arch/B.QD");
    EXPECT_TRUE(Open("Graph")->isVisible());
    ASSERT_TRUE(Open("Washing_Graph"));  // the other viewer stays unless asked
    EXPECT_EQ(Open("Washing_Graph")->Path, "/arch/W.LAV");
}

TEST_F(Opener, closing_the_other_cycle_viewer_is_asked_for_by_the_caller) {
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
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    Let_Closed_Windows_Go();
    EXPECT_EQ(log, (QStringList{"shown Washing_Graph /arch/gone.LAV", "closed Washing_Graph"}));
}

TEST_F(Opener, a_viewer_without_a_maker_opens_nothing_and_closes_nothing) {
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
        EXPECT_NE(Open("Graph"), busy.data());
        EXPECT_EQ(Open("Graph")->Path, "/arch/B.VRK");
    }
    Let_Closed_Windows_Go();
    EXPECT_TRUE(busy.isNull());
    EXPECT_TRUE(Is_Form_Loaded("Graph"));
}

namespace {

// The main window with the viewers wired as the program wires them, the cycle viewers faked.
class File_Commands : public Opener {
protected:
    void SetUp() override {
        Opener::SetUp();
        Language = 1;
        Commesse_Directory = dir.Path("archive");
        Wire_Viewers();
        Register_Fake_Cycle_Viewers(log);
        main = std::make_unique<Main>();
        for (QAction* entry : {main->Show_Steril_Cycle_Menu, main->Show_Washing_Cycle_Menu})
            entry->setEnabled(true);
        Set_File_Chooser([this](const QString& filter, const QString& folder) {
            asked.append(filter + u'@' + folder);
            return answer;
        });
    }
    void TearDown() override {
        main.reset();
        Let_Closed_Windows_Go();
        Opener::TearDown();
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
        EXPECT_EQ(asked, QStringList{c.filter + u'@' + dir.Path("archive")});
    }
}

TEST_F(File_Commands, cancelling_the_choice_leaves_every_window_as_it_was) {
    Open_File_Viewer("Graph", "/arch/A.VRK", Other_Cycle_Viewer::Close);
    Open_File_Viewer("Washing_Graph", "/arch/W.LAV", Other_Cycle_Viewer::Keep_Open);
    const QStringList before = log;
    answer.clear();
    for (QAction* entry : {main->Show_Steril_Cycle_Menu, main->Show_Washing_Cycle_Menu, main->Show_Archived_Comm_Menu})
        entry->trigger();
    Let_Closed_Windows_Go();
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(log, before);
    EXPECT_TRUE(Is_Form_Loaded("Graph"));
    EXPECT_TRUE(Is_Form_Loaded("Washing_Graph"));
}

TEST_F(File_Commands, choosing_a_sterilizer_cycle_while_a_washer_cycle_shows_closes_the_washer_viewer) {
    answer = "/arch/MM0001.LAV";
    main->Show_Washing_Cycle_Menu->trigger();
    ASSERT_TRUE(Open("Washing_Graph"));
    answer = "/arch/AB12.VRK";
    main->Show_Steril_Cycle_Menu->trigger();
    Let_Closed_Windows_Go();
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    ASSERT_TRUE(Open("Graph"));
    EXPECT_EQ(Open("Graph")->Path, "/arch/AB12.VRK");

    answer = "/arch/MM0002.LAV";
    main->Show_Washing_Cycle_Menu->trigger();
    Let_Closed_Windows_Go();
    EXPECT_FALSE(Is_Form_Loaded("Graph"));
    EXPECT_TRUE(Is_Form_Loaded("Washing_Graph"));
}

TEST_F(File_Commands, a_work_order_file_shows_as_text_beside_the_cycle_viewers_and_replaces_the_last_one) {
    for (const char* name : {"AB12.VRK", "CD34.VRK"}) {
        const QString path = dir.Path(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Scramble_Line(QByteArray("Work order ") + name, 50) + "\r\n");
    }
    Open_File_Viewer("Graph", "/arch/A.VRK", Other_Cycle_Viewer::Close);
    answer = dir.Path("AB12.VRK");
    main->Show_Archived_Comm_Menu->trigger();
    QPointer<Show_File> first = qobject_cast<Show_File*>(Find_Form("Show_File"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->RichTextBox1->toPlainText(), "Work order AB12.VRK\n");
    EXPECT_TRUE(Is_Form_Loaded("Graph"));

    answer = dir.Path("CD34.VRK");
    main->Show_Archived_Comm_Menu->trigger();
    Let_Closed_Windows_Go();
    EXPECT_TRUE(first.isNull());
    auto* second = qobject_cast<Show_File*>(Find_Form("Show_File"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->RichTextBox1->toPlainText(), "Work order CD34.VRK\n");
    EXPECT_TRUE(main->Mdi()->subWindowList().contains(qobject_cast<QMdiSubWindow*>(second->parentWidget())));
}

TEST_F(Opener, a_vrk_path_handed_over_by_a_later_instance_opens_and_closes_the_washer_viewer) {
    dir.Write_Lines("QUENVAR.INI", {"[Commesse Directory]", dir.Path("archive")});
    dir.Write_Lines("PREFERENCES.INI", {});
    Main main;
    Scripted_Prompts operator_script;
    Instance_Link link(dir.Path(""));
    ASSERT_TRUE(Start_Up(main, {}, dir.Path(""), link));
    Wire_Viewers();
    Register_Fake_Cycle_Viewers(log);
    Open_File_Viewer("Washing_Graph", "/arch/MM0001.LAV", Other_Cycle_Viewer::Keep_Open);
    ASSERT_TRUE(Open("Washing_Graph"));

    std::atomic<bool> handed_over = false;
    std::atomic<bool> finished = false;
    std::thread later([&] {
        Instance_Link later_instance(dir.Path(""));
        handed_over = later_instance.Hand_Over({"\"/arch/AB 12.VRK\""}, 20000);
        finished = true;
    });
    const QDeadlineTimer deadline(30000);
    while ((!finished || !Is_Form_Loaded("Graph")) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    later.join();
    EXPECT_TRUE(handed_over);
    Let_Closed_Windows_Go();
    ASSERT_TRUE(Open("Graph"));
    EXPECT_EQ(Open("Graph")->Path, "/arch/AB 12.VRK");
    EXPECT_FALSE(Is_Form_Loaded("Washing_Graph"));
    EXPECT_TRUE(operator_script.Done());
}
