#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/links/link_busy.h"
#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_polling_window.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_hooks.h"
#include "gui/app/start_up.h"
#include "gui/app/view_notices.h"
#include "gui/app/wiring.h"
#include "sim/in_process_links.h"
#include "sim/plant.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace polling_gtest {

namespace {

// A live window or overview grid as the views will have them, writing what it is told into `log`.
class Fake_Live_Window : public QWidget, public Live_Machine_View {
public:
    Fake_Live_Window(const QString& window_name, const QString& caption, QStringList& log, bool button = false)
        : log_(log) {
        setObjectName(window_name);
        QWidget* label = button ? static_cast<QWidget*>(new QPushButton(caption, this))
                                : static_cast<QWidget*>(new QLabel(caption, this));
        label->setObjectName(QStringLiteral("Nome_Macchina_Label"));
    }
    void Refresh_Data() override {
        log_ << objectName() + u':' + Machine_Caption(this);
        if (on_refresh) on_refresh();
    }
    std::function<void()> on_refresh;

private:
    QStringList& log_;
};

class Fake_Overview : public QWidget, public Machine_Overview {
public:
    Fake_Overview(const QString& window_name, QStringList& log) : log_(log) { setObjectName(window_name); }
    void Update_Machine(int16_t machine) override { log_ << objectName() + u':' + QString::number(machine); }

private:
    QStringList& log_;
};

// The program started on a plant of simulated machines served in-process: S1 PCD station 5 on
// COM2, S2 panel sterilizer, S3 network-attached, W1 washer.
class Polling_Flow : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Shell_Hooks();
        Wire_Links();
        Hooks().Open_Live_Window = [this](QChar family, int index) { opened << QString(family) + QString::number(index); };
        dir.Write_Lines("PREFERENCES.INI", {});
        dir.Write_Lines("QUENVAR.INI",
                        {"[Language]", "INGLESE", "[Commesse Directory]", dir.Path("archive"),
                         "[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001",
                         "Panel One,2,127.0.0.21,1,F002,STANDARD", "QD One,3,127.0.0.2,1,0456,QD",
                         "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1",
                         "[Machines Polling Time]", "2"});
        QDir().mkpath(dir.Path("archive"));
        Write_Icon("GREEN_BALL.GIF", Qt::green);
        Write_Icon("YELLOW_BALL.GIF", Qt::yellow);
        Write_Icon("RED_BALL.GIF", Qt::red);
        ASSERT_EQ(Load_Settings(), 0);
        Machine_Timing timing;
        timing.First_Start = 10;
        timing.Cycle_Seconds = 100;
        timing.Idle_Seconds = 20;
        plant.Build_From_Settings(timing, 0, notes);
    }
    void TearDown() override {
        main.reset();
        Reset_Shell_Hooks();
    }

    void Start() {
        main = std::make_unique<Main>();
        Instance_Link link(dir.Path(""));
        Scripted_Prompts no_message;
        ASSERT_TRUE(Start_Up(*main, {}, dir.Path(""), link));
    }
    void Step_Plant(double seconds) {
        clock.Advance(seconds);
        plant.Update();
    }
    void Fail_Every_Call(bool fail) {
        for (const auto& machine : plant.Machines()) {
            machine->Faults().Clear();
            if (fail) machine->Faults().Add_Call_Fault(Call_Fault_Kind::Late, 0);
        }
    }
    QString Lamp_Text(int panel) const { return main->Status_Panel(panel)->text(); }

    Gui_Test_Dir dir;
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    QStringList notes;
    Sim_Saia_Transport saia{plant};
    Sim_Panel_Transport panel{plant};
    Sim_Modbus_Transport modbus{plant};
    Scoped_Saia_Transport saia_scope{saia};
    Scoped_Panel_Transport panel_scope{panel};
    Scoped_Modbus_Transport modbus_scope{modbus};
    std::unique_ptr<Main> main;
    QStringList opened;
};

QStringList Entries(QMenu* menu) {
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << QStringLiteral("%1=%2%3").arg(action->data().toString(), action->text(),
                                                 action->isEnabled() ? "" : " (off)");
    return entries;
}

}  // namespace

TEST_F(Polling_Flow, start_up_builds_the_machine_menus_and_green_lamps_and_starts_the_polling_timer) {
    Start();
    EXPECT_EQ(Entries(main->Sterilizer_Drop_Down()), (QStringList{"S1=PCD One", "S2=Panel One", "S3=QD One"}));
    EXPECT_EQ(Entries(main->Washer_Drop_Down()), QStringList{"L1=Washer One"});
    EXPECT_TRUE(main->Toolbar_Buttons[0]->isEnabled());
    EXPECT_TRUE(main->Toolbar_Buttons[1]->isEnabled());
    for (const Machine_Family family : {Machine_Family::Sterilizers, Machine_Family::Washers})
        EXPECT_EQ(Shown_Lamp_File(family), "GREEN_BALL.GIF");
    EXPECT_FALSE(main->Lamp_Picture(2)->pixmap().isNull());
    EXPECT_EQ(main->Lamp_Picture(2)->pixmap().toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_TRUE(main->Timer1.isActive());
    EXPECT_EQ(main->Timer1.interval(), 2000);

    main->Sterilizer_Drop_Down()->actions().at(2)->trigger();
    main->Washer_Drop_Down()->actions().at(0)->trigger();
    EXPECT_EQ(opened, (QStringList{"S3", "L1"}));
    EXPECT_EQ(Find_Machine_Menu_Entry("S2"), main->Sterilizer_Drop_Down()->actions().at(1));
}

TEST_F(Polling_Flow, the_records_follow_the_machines_and_the_lamps_turn_red_while_the_plant_is_silent) {
    Start();
    // The timer's own tick polls.
    main->Timer1.setInterval(5);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Lamp_Text(2) == "PCD One"; }, 2000));
    main->Timer1.stop();
    EXPECT_EQ(Lamp_Text(3), "Washer One");
    Current_Sterilizer = 0;  // however many ticks came, start the round again

    Step_Plant(30);  // every machine has taken its first work order
    for (int k = 0; k < 3; ++k)
        Hooks().Poll_Next_Machines();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(Sterilizers[i].Codice_Commessa.isEmpty()) << i;
        EXPECT_GT(Sterilizers[i].Chamber_Temp, 20.0f) << i;
    }
    EXPECT_EQ(Sterilizers[1].Codice_Commessa, plant.Find("S1")->Order().Code);
    EXPECT_EQ(Washers[1].Codice_Commessa, plant.Find("W1")->Order().Code);
    EXPECT_EQ(Shown_Lamp_File(Machine_Family::Sterilizers), "GREEN_BALL.GIF");

    Fail_Every_Call(true);
    const float last_temperature = Sterilizers[2].Chamber_Temp;
    for (int k = 0; k < 3; ++k) {
        Hooks().Poll_Next_Machines();
        EXPECT_EQ(Shown_Lamp_File(Machine_Family::Sterilizers), "RED_BALL.GIF");
        EXPECT_EQ(Shown_Lamp_File(Machine_Family::Washers), "RED_BALL.GIF");
    }
    EXPECT_EQ(Lamp_Text(2), "QD One");
    EXPECT_EQ(Sterilizers[2].Hakko_Status, 0);
    EXPECT_EQ(Sterilizers[2].Chamber_Temp, last_temperature);

    Fail_Every_Call(false);
    Hooks().Poll_Next_Machines();
    EXPECT_EQ(Lamp_Text(2), "PCD One");
    EXPECT_EQ(Shown_Lamp_File(Machine_Family::Sterilizers), "GREEN_BALL.GIF");
    EXPECT_EQ(Shown_Lamp_File(Machine_Family::Washers), "GREEN_BALL.GIF");
}

TEST_F(Polling_Flow, notices_reach_the_open_live_windows_of_the_polled_machine_and_the_overview_grid) {
    Start();
    main->Timer1.stop();
    QStringList log;
    auto add = [this](QWidget* window) {
        main->Mdi()->addSubWindow(window)->show();
        window->show();
    };
    add(new Fake_Live_Window("Sterilizzatore", "PCD One", log, true));
    add(new Fake_Overview("Sterilizzatori_Form", log));
    add(new Fake_Live_Window("Sterilizzatore", "Panel One", log, true));
    add(new Fake_Live_Window("Lavatrice", "Washer One", log));
    add(new Fake_Overview("Lavatrici_Form", log));
    add(new Fake_Live_Window("Lavatrice", "PCD One", log));  // a washer window never hears of sterilizers

    Hooks().Poll_Next_Machines();
    EXPECT_EQ(log, (QStringList{"Sterilizzatore:PCD One", "Sterilizzatori_Form:1", "Lavatrice:Washer One",
                                "Lavatrici_Form:1"}));
    log.clear();
    Fail_Every_Call(true);  // a failed poll repaints the views all the same
    Hooks().Poll_Next_Machines();
    EXPECT_EQ(log, (QStringList{"Sterilizzatori_Form:2", "Sterilizzatore:Panel One", "Lavatrice:Washer One",
                                "Lavatrici_Form:1"}));
}

TEST_F(Polling_Flow, the_main_window_refuses_to_close_while_any_poll_is_under_way) {
    Start();
    main->Timer1.stop();
    QStringList log;
    auto* window = new Fake_Live_Window("Sterilizzatore", "PCD One", log, true);
    main->Mdi()->addSubWindow(window)->show();
    bool closed = true;
    window->on_refresh = [this, &closed] { closed = main->close(); };  // no question may come
    Scripted_Prompts operator_script;
    Hooks().Poll_Next_Machines();
    EXPECT_FALSE(closed);
    EXPECT_EQ(log, QStringList{"Sterilizzatore:PCD One"});
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(Link_Exchange_Busy());
}

TEST_F(Polling_Flow, a_missing_lamp_picture_leaves_the_lamp_without_one_and_keeps_its_text) {
    QFile::remove(dir.Path("RED_BALL.GIF"));
    Start();
    main->Timer1.stop();
    Fail_Every_Call(true);
    Hooks().Poll_Next_Machines();
    EXPECT_EQ(Lamp_Text(2), "PCD One");
    EXPECT_TRUE(main->Lamp_Picture(2)->pixmap().isNull());
    EXPECT_EQ(Shown_Lamp_File(Machine_Family::Sterilizers), "RED_BALL.GIF");
}

}  // namespace polling_gtest
