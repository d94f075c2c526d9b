#include <gtest/gtest.h>

#include "core/common/operator_notices.h"
#include "core/common/stop_asked.h"
#include "core/links/link_busy.h"
#include "core/links/link_opening.h"
#include "core/links/link_state.h"
#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "support/links/handshake_support.h"
#include "support/links/link_plant.h"
#include "support/scripted_prompts.h"

namespace poll_scheduler_test {

namespace {

// Runs `steps` polling steps; the machines polled in each, as "S1", "S1 L2", "" ...
QStringList Run_Steps(Link_Plant& plant, int steps) {
    QStringList runs;
    for (int k = 0; k < steps; ++k) {
        Poll_Next_Machines();
        runs << plant.window.Take_Polled().join(u' ');
    }
    return runs;
}

QStringList Three_PCD_Sterilizers() {
    return {"[Machines Configuration]", "COM1,9600", "A,1,1,1,F1", "B,2,2,1,F2", "C,3,3,1,F3"};
}

}  // namespace

TEST(PollScheduler, enabled_sterilizers_take_turns_and_a_machine_switched_off_is_passed_over) {
    Link_Plant plant(Three_PCD_Sterilizers());
    plant.Open_Links();
    Start_Machine_Polling();
    EXPECT_EQ(Run_Steps(plant, 4), (QStringList{"S1", "S2", "S3", "S1"}));
    Sterilizers[2].Enabled = false;
    EXPECT_EQ(Run_Steps(plant, 3), (QStringList{"S3", "S1", "S3"}));
}

TEST(PollScheduler, the_only_enabled_sterilizer_is_polled_on_every_step) {
    Link_Plant plant(Three_PCD_Sterilizers());
    plant.Open_Links();
    Sterilizers[1].Enabled = Sterilizers[3].Enabled = false;
    EXPECT_EQ(Run_Steps(plant, 3), (QStringList{"S2", "S2", "S2"}));
}

TEST(PollScheduler, sterilizers_numbered_100_or_more_are_never_polled_whatever_their_kind) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "Big Panel,150,127.0.0.50,1,F,STANDARD",
                      "Store,120,7,0,F", "A,1,1,1,F1", "Big QD,100,127.0.0.51,1,F,QD"});
    plant.Open_Links();
    for (int i = 1; i <= Sterilizer_Count; ++i)
        Sterilizers[i].Enabled = true;
    EXPECT_EQ(Run_Steps(plant, 3), (QStringList{"S3", "S3", "S3"}));
}

TEST(PollScheduler, with_no_enabled_sterilizer_the_lamp_is_cleared_and_the_washer_still_polled) {
    Link_Plant plant(Mixed_Plant_Settings());
    plant.Open_Links();
    Start_Machine_Polling();
    for (int i = 1; i <= Sterilizer_Count; ++i)
        Sterilizers[i].Enabled = false;
    EXPECT_EQ(Run_Steps(plant, 2), (QStringList{"L1", "L1"}));
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::None);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Text, "Washer One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Picture, Lamp_Picture::Green);
}

TEST(PollScheduler, the_sterilizer_comes_first_and_the_washer_follows_in_the_same_step) {
    Link_Plant plant(Mixed_Plant_Settings());
    plant.Open_Links();
    Start_Machine_Polling();
    plant.window.log.clear();
    EXPECT_EQ(Run_Steps(plant, 4), (QStringList{"S1 L1", "S2 L1", "S3 L1", "S1 L1"}));
    // The panel and network-attached polls show the connecting text first; a PCD poll does not.
    const QString connecting = QStringLiteral("lamp S: ") + QLatin1String(kConnecting_Text);
    EXPECT_EQ(plant.window.log.mid(0, 3), (QStringList{"lamp S: PCD One", "picture S: GREEN_BALL.GIF",
                                                        "views S1 PCD One"}));
    EXPECT_EQ(plant.window.log.count(connecting), 2);
    EXPECT_EQ(plant.window.log.count(QStringLiteral("lamp L: ") + QLatin1String(kConnecting_Text)), 4);
}

TEST(PollScheduler, once_a_stop_is_asked_no_machine_of_any_kind_starts_its_turn) {
    // The stop comes at the turn of the PCD, the panel and the network-attached sterilizer in turn.
    for (int before = 0; before < 3; ++before) {
        SCOPED_TRACE(before);
        Link_Plant plant(Mixed_Plant_Settings());
        plant.Open_Links();
        Start_Machine_Polling();
        bool stopping = false;
        Set_Stop_Check([&stopping] { return stopping; });
        EXPECT_EQ(Run_Steps(plant, before).size(), before);
        stopping = true;
        EXPECT_EQ(Run_Steps(plant, 2), (QStringList{"", ""}));
        Set_Stop_Check(nullptr);
    }
}

namespace {

// An operator whose window of notices stays open while the polling timer ticks `ticks_while_open`
// times (the window is modal with the timer running); each window's texts are kept.
class Open_Window_Prompts final : public Prompts {
public:
    explicit Open_Window_Prompts(Link_Plant& plant) : plant_(plant) { Set_Prompts(this); }
    ~Open_Window_Prompts() override { Set_Prompts(nullptr); }
    void Show_Message(const QString& text, int) override { ADD_FAILURE() << "unexpected box: " << text.toStdString(); }
    bool Ask_Yes_No(const QString& text, int, bool) override {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        struct Unseen final : Progress_Window {
            void Step() override {}
            void Set_Percent(int) override {}
        };
        return std::make_unique<Unseen>();
    }
    void Show_Notices(const QStringList& texts, int) override {
        windows << texts;
        if (during_window) during_window();
        plant_.window.Take_Polled();  // the machines of the step that showed the window
        for (int tick = 0; tick < ticks_while_open; ++tick) {
            Poll_Next_Machines();
            polled_while_open << plant_.window.Take_Polled();
        }
    }
    int ticks_while_open = 0;
    std::function<void()> during_window;
    QList<QStringList> windows;
    QStringList polled_while_open;

private:
    Link_Plant& plant_;
};

}  // namespace

TEST(PollScheduler, an_open_window_of_notices_stops_no_poll_and_what_they_tell_comes_in_the_next_window) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD",
                      "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"});
    plant.Open_Links();
    Open_Window_Prompts prompts(plant);
    Poll_Next_Machines();  // the washer reads its program table
    plant.Step(10);        // both machines take their first work order
    plant.Poke("W1", "0:951", 0);
    Set_Panel_Code(plant, "S1", "");
    const QString panel_notice = Empty_Code_Notice() + "\r\n" + Get_Text(402) + ": Panel One";
    const QString washer_notice = Empty_Code_Notice() + "\r\n" + Get_Text(402) + ": Washer One";
    prompts.ticks_while_open = 4;
    prompts.during_window = [&] {
        // While the panel's notice is open, the washer raises an event without a code.
        prompts.during_window = nullptr;
        Set_Panel_Code(plant, "W1", "");
        plant.Poke("W1", "0:951", 1);
        EXPECT_FALSE(Panel_Link_Busy);
    };
    plant.window.Take_Polled();
    Poll_Next_Machines();
    EXPECT_EQ(prompts.windows, QList<QStringList>{{panel_notice}});
    // Both machines went on being polled while it was open; the washer's event was reset then
    // and waits to be told, not shown inside that window's call.
    EXPECT_EQ(prompts.polled_while_open.join(u' '), QStringLiteral("S1 L1 S1 L1 S1 L1 S1 L1"));
    EXPECT_EQ(Peek(plant, "W1", "0:951"), 0);
    EXPECT_EQ(Pending_Operator_Notices(), QStringList{washer_notice});
    prompts.ticks_while_open = 0;
    Poll_Next_Machines();
    EXPECT_EQ(prompts.windows, (QList<QStringList>{{panel_notice}, {washer_notice}}));
    Poll_Next_Machines();
    EXPECT_EQ(prompts.windows.size(), 2);  // each told once
}

TEST(PollScheduler, a_panel_turn_while_a_panel_exchange_runs_is_spent) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "H,1,127.0.0.21,1,F,STANDARD", "A,2,2,1,F2",
                      "[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1", "W2,2,127.0.0.32,1,F,X,0.1"});
    plant.Open_Links();
    Panel_Link_Busy = true;
    EXPECT_EQ(Run_Steps(plant, 1), QStringList{""});
    EXPECT_EQ(Current_Sterilizer, 1);
    EXPECT_EQ(Current_Washer, 1);
    Panel_Link_Busy = false;
    EXPECT_EQ(Run_Steps(plant, 2), (QStringList{"S2 L2", "S1 L1"}));
}

TEST(PollScheduler, a_panel_service_that_failed_keeps_the_washers_out_and_opens_no_gate_of_its_own) {
    // The PCD line is up: the gate is open, and the panel sterilizer takes its turn with a red lamp.
    {
        Link_Plant plant({"[Machines Configuration]", "COM1,9600", "A,1,1,1,F1", "H,2,127.0.0.21,1,F,STANDARD",
                          "[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"});
        plant.panel.Set_Init_Result(Link_Error_Time_Out);
        {
            Scripted_Prompts operator_script;
            operator_script.Expect_Message_Starting("", Icon_Critical);
            Open_PCD_Link();
            Open_Hakko_Link();
        }
        EXPECT_EQ(Run_Steps(plant, 3), (QStringList{"S1", "S2", "S1"}));
        EXPECT_EQ(Sterilizers[2].Hakko_Status, 0);
    }
    // Only panel machines: nothing is polled at all.
    {
        Link_Plant plant({"[Machines Configuration]", "COM1,9600", "H,2,127.0.0.21,1,F,STANDARD",
                          "[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"});
        plant.panel.Set_Init_Result(Link_Error_Time_Out);
        {
            Scripted_Prompts operator_script;
            operator_script.Expect_Message_Starting("", Icon_Critical);
            Open_Hakko_Link();
        }
        EXPECT_EQ(Run_Steps(plant, 2), (QStringList{"", ""}));
        EXPECT_TRUE(plant.window.log.isEmpty());
    }
}

TEST(PollScheduler, a_machine_whose_own_link_failed_takes_its_turn_once_another_family_opened_the_gate) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "A,1,1,1,F1", "H,2,127.0.0.21,1,F,STANDARD"});
    plant.saia.Set_Open_Result(Link_Error_Unreachable);
    {
        Scripted_Prompts operator_script;
        operator_script.Expect_Message_Starting("", Icon_Critical);
        Open_PCD_Link();
        Open_Hakko_Link();
    }
    EXPECT_EQ(Run_Steps(plant, 2), (QStringList{"S1", "S2"}));
    EXPECT_NE(Sterilizers[1].PCD_Status, 0);
    Poll_Next_Machines();
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "A");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Red);
}

TEST(PollScheduler, a_nested_step_during_a_poll_goes_on_with_the_next_machines) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "A,1,1,1,F1", "H,2,127.0.0.21,1,F,STANDARD",
                      "B,3,3,1,F3", "[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"});
    plant.Open_Links();
    // A tick arrives while the panel sterilizer's poll is under way (as in a modal box of it).
    bool nested = false;
    plant.window.on_notice = [&nested](Machine_Family family, int machine) {
        if (family != Machine_Family::Sterilizers || machine != 2 || nested) return;
        nested = true;
        Poll_Next_Machines();
    };
    EXPECT_EQ(Run_Steps(plant, 1), QStringList{"S1 L1"});
    // The nested step polls sterilizer 3 and spends the washer's turn (a panel exchange runs).
    EXPECT_EQ(Run_Steps(plant, 1), QStringList{"S2 S3 L1"});
    EXPECT_EQ(Current_Washer, 1);
    EXPECT_FALSE(Panel_Link_Busy);
    EXPECT_EQ(Run_Steps(plant, 1), QStringList{"S1 L1"});
}

}  // namespace poll_scheduler_test
