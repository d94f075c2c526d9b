/*
 * Runs the whole program against a simulated plant whose machines answer over in-process Saia,
 * panel and Modbus transports, and checks that the live views follow them. SetUp writes the
 * settings files, starts the program from that directory, builds the plant from the loaded
 * settings, and opens both overview grids and a live window for each machine. Run moves the shared
 * clock, the plant and one round of polling forward together, one simulated second at a time, so
 * what the views show depends only on how many seconds a test runs. The test checks a healthy
 * plant first, then makes every machine's calls late and expects every view to report the link
 * interrupted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTest>

#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"
#include "gui/views/lavatrice.h"
#include "gui/views/overview_grid.h"
#include "gui/views/sterilizzatore.h"
#include "gui/views/view_makers.h"
#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"
#include "sim/in_process_links.h"
#include "sim/plant.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace plant_views_gtest {

namespace {

// The program on a plant of simulated machines served in-process: a PCD, a panel and a
// network-attached sterilizer and a washer, every live view open.
class Plant_Views : public ::testing::Test {
protected:
    void SetUp() override {
        // Hooks are reset before wiring, so nothing an earlier test left in them reaches this one;
        // TearDown resets them again.
        Reset_Shell_Hooks();
        Wire_Links();
        Wire_Views();
        dir.Write_Lines("PREFERENCES.INI", {});
        // The three sterilizers under [Machines Configuration] and the one washer are what the
        // three sterilizer windows and the single washer window opened below rely on.
        dir.Write_Lines("QUENVAR.INI",
                        {"[Language]", "INGLESE", "[Commesse Directory]", dir.Path("archive"),
                         "[Machines Configuration]", "COM2,9600", "PCD One,1,5,0,F001",
                         "Panel One,2,127.0.0.21,0,F002,STANDARD", "QD One,3,127.0.0.2,0,0456,QD",
                         "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,0,W001,STANDARD,0.1",
                         "[Machines Polling Time]", "1"});
        QDir().mkpath(dir.Path("archive"));
        main = std::make_unique<Main>();
        Instance_Link link(dir.Path(""));
        Scripted_Prompts no_message;
        // A fatal failure here ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(Start_Up(*main, {}, dir.Path(""), link));
        // With Timer1 stopped, polling in this test comes from Run's calls to Poll_Next_Machines.
        main->Timer1.stop();
        Machine_Timing timing;
        timing.First_Start = 5;
        timing.Cycle_Seconds = 600;
        plant.Build_From_Settings(timing, 0, notes);
        main->show();
        grid = qobject_cast<Overview_Grid*>(Show_Overview_Grid(Machine_Family::Sterilizers));
        washer_grid = qobject_cast<Overview_Grid*>(Show_Overview_Grid(Machine_Family::Washers));
        for (int i = 1; i <= 3; ++i) sterilizers.push_back(Open_Live_Window(u'S', i, false));
        washer = Open_Live_Window(u'L', 1, false);
    }
    void TearDown() override {
        // Main goes first, so its windows are destroyed before the hooks they were wired to are
        // reset.
        main.reset();
        Reset_Shell_Hooks();
    }
    void Run(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            clock.Advance(1);
            plant.Update();
            Hooks().Poll_Next_Machines();
        }
    }
    static QString Text(QWidget* window, const char* control) {
        QWidget* c = window->findChild<QWidget*>(QLatin1String(control));
        if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(c)) return button->text();
        if (auto* box = qobject_cast<QLineEdit*>(c)) return box->text();
        return {};
    }

    Gui_Test_Dir dir;
    Stepped_Clock clock;
    // Members are built in declaration order: the clock before the plant that keeps it, the plant
    // before the transports, and the transports before the scopes that install them. Destruction
    // runs the other way, so main, declared last, goes before them all.
    Sim_Plant plant{clock};
    QStringList notes;
    Sim_Saia_Transport saia{plant};
    Sim_Panel_Transport panel{plant};
    Sim_Modbus_Transport modbus{plant};
    Scoped_Saia_Transport saia_scope{saia};
    Scoped_Panel_Transport panel_scope{panel};
    Scoped_Modbus_Transport modbus_scope{modbus};
    std::unique_ptr<Main> main;
    Overview_Grid* grid = nullptr;
    Overview_Grid* washer_grid = nullptr;
    std::vector<QWidget*> sterilizers;
    QWidget* washer = nullptr;
};

TEST_F(Plant_Views, the_views_follow_the_machines_and_show_a_silent_plant_as_interrupted) {
    ASSERT_EQ(sterilizers.size(), 3u);
    Run(60);  // every machine runs its first work order
    const char* ids[] = {"S1", "S2", "S3"};
    for (int i = 0; i < 3; ++i) {
        QWidget* window = sterilizers[static_cast<size_t>(i)];
        EXPECT_EQ(Text(window, "Nome_Macchina_Label"), Sterilizers[i + 1].Name);
        EXPECT_EQ(Text(window, "Stato_Comunicazione_Text"), "Connection OK") << ids[i];
        // The network-attached machine sends its work order with its own prefix.
        EXPECT_TRUE(Sterilizers[i + 1].Codice_Commessa.endsWith(plant.Find(ids[i])->Order().Code)) << ids[i];
        EXPECT_EQ(Text(window, "Commessa_Text"), Sterilizers[i + 1].Codice_Commessa) << ids[i];
        EXPECT_TRUE(Text(window, "Temp_Camera_Contr_Label").startsWith("Control: ")) << ids[i];
        // Row i of the grid is sterilizer i + 1, and column 2 holds its work order.
        EXPECT_EQ(grid->Macchine_Grid->item(i, 2)->text(), Sterilizers[i + 1].Codice_Commessa) << ids[i];
    }
    EXPECT_EQ(Text(washer, "Commessa_Text"), plant.Find("W1")->Order().Code);
    EXPECT_EQ(washer_grid->Macchine_Grid->item(0, 1)->text(), "Connection OK");

    // A Late call fault with argument 0 on every machine. Five more seconds are enough for every
    // window and both grids to read 'Connection INTERRUPTED', and for the order to show as '- -
    // -'.
    for (const auto& machine : plant.Machines()) machine->Faults().Add_Call_Fault(Call_Fault_Kind::Late, 0);
    Run(5);
    for (QWidget* window : sterilizers) {
        EXPECT_EQ(Text(window, "Stato_Comunicazione_Text"), "Connection INTERRUPTED");
        EXPECT_EQ(Text(window, "Commessa_Text"), "- - -");
    }
    EXPECT_EQ(Text(washer, "Stato_Comunicazione_Text"), "Connection INTERRUPTED");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(grid->Macchine_Grid->item(row, 1)->text(), "Connection INTERRUPTED");
    EXPECT_EQ(washer_grid->Macchine_Grid->item(0, 1)->text(), "Connection INTERRUPTED");
}

}  // namespace

}  // namespace plant_views_gtest
