#include <gtest/gtest.h>

#include "core/common/operator_notices.h"
#include "core/links/hand_over.h"
#include "core/links/link_busy.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/poll_scheduler.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"

namespace panel_handshake_test {

namespace {

// The two kinds of panel machine, each machine 1 of its table; both take their first work order at
// 10 s and end its cycle at 110 s.
struct Panel_Kind {
    const char* Id;
    bool Washer;
    const char* Name;
    const char* First_Code;        // the machine's first work order
    const char* No_Work_Order;     // a code without work order ...
    const char* Lower_Case;        // ... and the same code in lower case
    const char* Extension;
    int Data_Section;
    const char* Viewer;
};

const Panel_Kind kKinds[] = {
    {"S1", false, "Panel One", "ZZ0200001", "ZZ0042", "zz0042", ".VRK", 51, "Graph"},
    {"W1", true, "Washer One", "W0100001", "MM0042", "mm0042", ".LAV", 53, "Washing_Graph"},
};

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

bool& Ok_Request(const Panel_Kind& k) {
    return k.Washer ? Washers[1].Download_Ok_Request : Sterilizers[1].Download_Ok_Request;
}
bool& Failed_Request(const Panel_Kind& k) {
    return k.Washer ? Washers[1].Download_Failed_Request : Sterilizers[1].Download_Failed_Request;
}

struct Panel_Fixture {
    // The first poll, before any work order, reads the washer's program table, so that the calls
    // of later polls are the handshake words, the live block, then the download.
    explicit Panel_Fixture(const Panel_Kind& kind, bool first_poll = true) : k(kind) {
        if (first_poll) Poll();
    }
    std::string Poll() {
        plant.window.log.clear();
        if (k.Washer)
            Poll_Hakko_Washer(1);
        else
            Poll_Hakko_Sterilizer(1);
        EXPECT_FALSE(Panel_Link_Busy);
        Show_Operator_Notices();  // as the polling step does at its end
        QStringList seen;
        for (const QString& line : plant.window.log)
            if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
        EXPECT_FALSE(Panel_Link_Busy);
        return Seen(seen);
    }
    int32_t Word(int word) { return Peek(plant, k.Id, QStringLiteral("0:%1").arg(word)); }
    int32_t Stored_Cycle_Word() { return Peek(plant, k.Id, "2:32"); }
    // Runs the machine to the end of its first cycle, its accepted word already dealt with.
    void Run_First_Cycle() {
        plant.Step(111);
        plant.Poke(k.Id, "0:951", 0);
    }
    QString File(const QString& code) const { return code + k.Extension; }
    QStringList Lines(const QString& code) const { return Archive_Lines(plant, File(code)); }
    Sim_Machine& Machine() { return plant.Machine(k.Id); }

    const Panel_Kind& k;
    Link_Plant plant{{"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD",
                      "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"}};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

}  // namespace

TEST(PanelHandshake, accepted_and_refused_work_orders_are_told_with_the_timer_off_and_their_words_reset) {
    for (const Panel_Kind& k : kKinds) {
        Panel_Fixture f(k);
        f.plant.Step(10);
        Set_Panel_Code(f.plant, k.Id, "K123");
        f.plant.Poke(k.Id, "0:954", 1);
        f.script.Expect_Message(Work_Order_Notice(343, "K123", k.Name), Icon_Information)
            .Expect_Message(Work_Order_Notice(344, "K123", k.Name), Icon_Information);
        EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "message: " + Get_Text(343), "timer on", "timer off",
                                         "message: " + Get_Text(344), "timer on"})))
            << k.Id;
        EXPECT_EQ(f.Word(951), 0) << k.Id;
        EXPECT_EQ(f.Word(954), 0) << k.Id;
    }
}

TEST(PanelHandshake, a_code_without_work_order_is_accepted_without_a_notice_in_its_own_capitals_only) {
    struct Case {
        const Panel_Kind& kind;
        const char* code;
        bool told;
    } cases[] = {{kKinds[0], "ZZ0042", false}, {kKinds[0], "zz0042", true}, {kKinds[0], "MM0042", true},
                 {kKinds[1], "MM0042", false}, {kKinds[1], "mm0042", true}, {kKinds[1], "ZZ0042", true}};
    for (const Case& c : cases) {
        Panel_Fixture f(c.kind);
        f.plant.Step(10);
        Set_Panel_Code(f.plant, c.kind.Id, c.code);
        if (c.told) f.script.Expect_Message(Work_Order_Notice(343, c.code, c.kind.Name), Icon_Information);
        const QStringList told{"timer off", "message: " + Get_Text(343), "timer on"};
        EXPECT_EQ(f.Poll(), Seen(c.told ? told : QStringList{})) << c.kind.Id << " " << c.code;
        EXPECT_EQ(f.Word(951), 0) << c.kind.Id << " " << c.code;
    }
}

TEST(PanelHandshake, a_finished_cycle_is_archived_once_both_words_reset_and_printed_as_the_settings_ask) {
    for (const Panel_Kind& k : kKinds) {
        for (const bool ok : {true, false}) {
            Panel_Fixture f(k);
            f.Run_First_Cycle();
            if (!ok) {
                f.plant.Poke(k.Id, "0:952", 0);
                f.plant.Poke(k.Id, "0:953", 1);
            }
            Auto_Print_Steril_Graph = 2;
            Auto_Print_Steril_Events = true;
            Auto_Print_Wash_Graph = 1;
            Auto_Print_Wash_Events = true;
            const QString viewer = k.Viewer;
            const QString graph = k.Washer ? "print Washing_Graph" : "print 240mm/h Graph";
            EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "load " + viewer + " " + k.First_Code, graph,
                                             "print events " + viewer, "timer on"})))
                << k.Id << ok;
            EXPECT_EQ(f.Word(952) + f.Word(953), 0) << k.Id << ok;
            EXPECT_EQ(f.Stored_Cycle_Word(), 0) << k.Id << ok;
            const QString text = f.Lines(k.First_Code).join(u'\n');
            EXPECT_EQ(Section_Count(f.Lines(k.First_Code), k.Data_Section), 1) << k.Id << ok;
            EXPECT_TRUE(text.contains(Get_Text(ok ? 331 : 332))) << k.Id << ok;
            EXPECT_FALSE(text.contains(Get_Text(ok ? 332 : 331))) << k.Id << ok;

            f.plant.Step(1);
            EXPECT_EQ(f.Machine().State(), Cycle_State::Idle) << k.Id << ok;
            EXPECT_EQ(f.Poll(), Seen(QStringList{})) << k.Id << ok;
            EXPECT_EQ(Section_Count(f.Lines(k.First_Code), k.Data_Section), 1) << k.Id << ok;
        }
    }
}

TEST(PanelHandshake, a_file_without_work_order_is_replaced_by_the_new_cycle_and_the_lower_case_one_appended_to) {
    for (const Panel_Kind& k : kKinds) {
        Panel_Fixture f(k);
        f.Run_First_Cycle();
        const QString code = k.No_Work_Order;
        const QString lower = k.Lower_Case;
        Put_Archive_File(f.plant, f.File(code), "earlier cycle\r\n");
        Put_Archive_File(f.plant, f.File(lower), "earlier cycle\r\n");

        Set_Panel_Code(f.plant, k.Id, code.toLatin1());
        EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"}))) << k.Id;  // no notice
        QStringList lines = f.Lines(code);
        ASSERT_FALSE(lines.isEmpty()) << k.Id;
        EXPECT_EQ(Section_Number(lines.first()), k.Data_Section) << k.Id;
        EXPECT_EQ(Section_Count(lines, k.Data_Section), 1) << k.Id;

        EXPECT_EQ(f.Poll(), Seen({})) << k.Id;  // the panel took the reset: its word reads clear
        f.plant.Poke(k.Id, "0:952", 1);
        Set_Panel_Code(f.plant, k.Id, lower.toLatin1());
        f.Poll();
        EXPECT_TRUE(f.plant.dir.Read("archive/" + f.File(lower)).startsWith("earlier cycle\r\n")) << k.Id;
        EXPECT_EQ(Section_Count(f.Lines(lower), k.Data_Section), 1) << k.Id;
        EXPECT_EQ(Section_Count(f.Lines(code), k.Data_Section), 1) << k.Id;
    }
}

TEST(PanelHandshake, an_empty_code_resets_each_raised_event_and_tells_it_after_the_poll_keeping_the_requests) {
    for (const Panel_Kind& k : kKinds) {
        Panel_Fixture f(k);
        Debug = false;
        f.plant.Step(111);  // words 951 and 952 raised
        f.plant.Poke(k.Id, "0:954", 1);
        Set_Panel_Code(f.plant, k.Id, "");
        Ok_Request(k) = Failed_Request(k) = true;
        const QString notice = Empty_Code_Notice() + "\r\n" + Get_Text(402) + ": " + k.Name;
        f.script.Expect_Message(notice, Icon_Critical).Expect_Message(notice, Icon_Critical);
        QList<std::pair<int32_t, int32_t>> words_during_boxes;
        f.prompts.during_box = [&](const QString&) { words_during_boxes.append({f.Word(951), f.Word(952)}); };

        // One window after the poll, both words reset by then, the timer never switched off.
        EXPECT_EQ(f.Poll(), Seen((QStringList{"notices: " + Get_Text(242) + " | " + Get_Text(242)}))) << k.Id;
        EXPECT_EQ(words_during_boxes, (QList<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}})) << k.Id;
        EXPECT_EQ(f.Word(951) + f.Word(952) + f.Word(954), 0) << k.Id;
        EXPECT_EQ(f.Stored_Cycle_Word(), 1) << k.Id;
        EXPECT_TRUE(Ok_Request(k) && Failed_Request(k)) << k.Id;
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << k.Id;
        // On record without Debug: the two notices, and the finished cycle acknowledged stored nowhere.
        const QString trace = QString::fromLatin1(f.plant.dir.Read("QUENVAR.LOG"));
        EXPECT_EQ(trace.count(Get_Text(242)), 2) << trace.toStdString();
        EXPECT_EQ(trace.count("stored nowhere"), 1) << trace.toStdString();
    }
}

TEST(PanelHandshake, a_download_failing_on_the_link_is_retried_on_yes_and_given_up_for_good_with_the_words_reset_and_nothing_printed) {
    for (const Panel_Kind& k : kKinds) {
        for (const bool retry : {true, false}) {
            Panel_Fixture f(k);
            f.Run_First_Cycle();
            Set_Panel_Code(f.plant, k.Id, "K123");
            Put_Archive_File(f.plant, f.File("K123"), "");
            Auto_Print_Steril_Graph = 1;
            Auto_Print_Wash_Events = true;
            f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);  // the download's first read
            // Each question names the machine and the cycle's work order.
            const QString again = Download_Retry_Question(k.Name, "K123");
            f.script.Expect_Question(again, retry, Icon_Exclamation);
            // After No the machine would keep the cycle; the operator gives it up for good instead.
            const QString wait = Link_Wait_Question(k.Name, "K123");
            if (!retry) f.script.Expect_Question(wait, false, Icon_Exclamation);
            const QString viewer = k.Viewer;
            const QString print = k.Washer ? "print events Washing_Graph" : "print Graph";
            const QStringList after = retry ? QStringList{"load " + viewer + " K123", print}
                                            : QStringList{"question: " + wait};
            EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off", "question: " + again} + after +
                                     QStringList{"timer on"}))
                << k.Id << retry;
            EXPECT_EQ(f.Word(952), 0) << k.Id << retry;
            EXPECT_EQ(f.Stored_Cycle_Word(), 0) << k.Id << retry;
            EXPECT_EQ(Section_Count(f.Lines("K123"), k.Data_Section), retry ? 1 : 0) << k.Id << retry;
        }
    }
}

TEST(PanelHandshake, events_wait_on_the_panel_while_its_live_block_cannot_be_read) {
    for (const Panel_Kind& k : kKinds) {
        Panel_Fixture f(k);
        f.plant.Step(111);
        Set_Panel_Code(f.plant, k.Id, "K123");
        Put_Archive_File(f.plant, f.File("K123"), "");
        Failed_Request(k) = true;
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 2);
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << k.Id;
        EXPECT_EQ(f.Word(951), 1) << k.Id;
        EXPECT_EQ(f.Word(952), 1) << k.Id;
        EXPECT_TRUE(Failed_Request(k)) << k.Id;
        EXPECT_EQ(f.plant.dir.Read("archive/" + f.File("K123")), QByteArray()) << k.Id;

        // The next good turn serves them: the notice, then one download that takes the request along.
        f.script.Expect_Message(Work_Order_Notice(343, "K123", k.Name), Icon_Information);
        f.Poll();
        EXPECT_EQ(f.Word(951) + f.Word(952), 0) << k.Id;
        EXPECT_FALSE(Failed_Request(k)) << k.Id;
        EXPECT_EQ(Section_Count(f.Lines("K123"), k.Data_Section), 1) << k.Id;
    }
}

TEST(PanelHandshake, a_request_is_served_when_the_handshake_words_cannot_be_read) {
    for (const Panel_Kind& k : kKinds) {
        Panel_Fixture f(k);
        f.Run_First_Cycle();
        f.plant.Poke(k.Id, "0:952", 0);
        f.plant.Step(1);  // the machine goes on; its store keeps the last cycle
        Ok_Request(k) = Failed_Request(k) = true;
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
        EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"}))) << k.Id;
        EXPECT_FALSE(Ok_Request(k) || Failed_Request(k)) << k.Id;  // one download, as finished OK
        EXPECT_EQ(f.Stored_Cycle_Word(), 0) << k.Id;
        const QStringList lines = f.Lines(k.First_Code);
        EXPECT_EQ(Section_Count(lines, k.Data_Section), 1) << k.Id;
        EXPECT_TRUE(lines.join(u'\n').contains(Get_Text(331))) << k.Id;
    }
}

TEST(PanelHandshake, a_tick_inside_a_box_passes_over_the_panel_machines_but_not_inside_a_notice_window) {
    for (const Panel_Kind& k : kKinds) {
        for (const bool empty_code : {false, true}) {
            Panel_Fixture f(k);
            f.plant.window.timer_on = true;  // the polling runs
            f.plant.Step(10);
            f.plant.Poke(k.Washer ? "S1" : "W1", "0:951", 0);  // the other machine has nothing to tell
            Set_Panel_Code(f.plant, k.Id, empty_code ? "" : "K123");
            f.script.Expect_Message(empty_code ? Empty_Code_Notice() + "\r\n" + Get_Text(402) + ": " + k.Name
                                               : Work_Order_Notice(343, "K123", k.Name),
                                    empty_code ? Icon_Critical : Icon_Information);
            bool timer_during_box = false;
            bool link_busy_during_box = true;
            QStringList polled_during_box;
            f.prompts.during_box = [&](const QString&) {
                timer_during_box = f.plant.window.timer_on;
                link_busy_during_box = Panel_Link_Busy;
                f.plant.window.Take_Polled();
                Poll_Next_Machines();
                polled_during_box = f.plant.window.Take_Polled();
            };
            f.Poll();
            // A work order's box holds the timer and the panel link; the window of notices comes
            // after the poll, with the link free and the timer running: both machines go on.
            EXPECT_EQ(polled_during_box, empty_code ? (QStringList{"S1", "L1"}) : QStringList{}) << k.Id << empty_code;
            EXPECT_EQ(timer_during_box, empty_code) << k.Id << empty_code;
            EXPECT_EQ(link_busy_during_box, !empty_code) << k.Id << empty_code;
            EXPECT_TRUE(f.plant.window.timer_on) << k.Id << empty_code;
            EXPECT_FALSE(Panel_Link_Busy);
        }
    }
}

TEST(PanelHandshake, a_word_raised_again_under_another_code_or_after_a_reset_that_took_is_downloaded) {
    // Read right after the reset, within the repeat window: only a reset not taken, under the same
    // code, may be the cycle dealt with; anything else may be the next cycle and is downloaded.
    for (const Panel_Kind& k : kKinds) {
        for (const bool writes_fail : {false, true}) {
            const std::string at = std::string(k.Id) + (writes_fail ? ", writes failing" : ", reset taken");
            Panel_Fixture f(k);
            test_clock_ms = 0;
            Set_Hand_Over_Clock(Test_Clock);
            f.plant.Step(111);
            Set_Panel_Code(f.plant, k.Id, "K123");
            Put_Archive_File(f.plant, f.File("K123"), "");
            Put_Archive_File(f.plant, f.File("K124"), "");
            if (writes_fail) f.Machine().Faults().Refuse_Writes();
            f.script.Expect_Message(Work_Order_Notice(343, "K123", k.Name), Icon_Information);
            const auto downloads = [&] { return f.script.Log().filter("progress:").size(); };
            f.Poll();
            const qsizetype one_download = downloads();
            ASSERT_GT(one_download, 0) << at;
            EXPECT_EQ(f.Word(952), writes_fail ? 1 : 0) << at;

            // The next load's cycle ends before the next poll, its finished word raised again.
            f.plant.Poke(k.Id, "0:951", 0);
            f.plant.Poke(k.Id, "0:952", 1);
            Set_Panel_Code(f.plant, k.Id, "K124");
            test_clock_ms += 500;
            f.Poll();
            EXPECT_GT(downloads(), one_download) << at;
            EXPECT_TRUE(f.script.Done()) << at;
        }
    }
}

TEST(PanelHandshake, a_panel_whose_writes_fail_tells_each_event_once_and_downloads_its_cycle_again_only_after_a_gap) {
    struct Gap {
        const char* name;
        void (*make)(Panel_Fixture& f);
    } gaps[] = {
        {"polls far apart", [](Panel_Fixture&) { test_clock_ms += 150'000; }},
        {"a failed read", [](Panel_Fixture& f) {
             f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);  // the handshake words
             f.Poll();
         }},
    };
    for (const Panel_Kind& k : kKinds) {
        for (const Gap& gap : gaps) {
            const std::string at = std::string(k.Id) + ", " + gap.name;
            Panel_Fixture f(k);
            test_clock_ms = 0;
            Set_Hand_Over_Clock(Test_Clock);
            f.plant.Step(111);  // the work order's acceptance and its finished cycle both raised
            Set_Panel_Code(f.plant, k.Id, "K123");
            Put_Archive_File(f.plant, f.File("K123"), "");
            f.Machine().Faults().Refuse_Writes();
            f.script.Expect_Message(Work_Order_Notice(343, "K123", k.Name), Icon_Information);
            const qsizetype windows_before = f.script.Log().filter("progress:").size();
            const auto downloads = [&] { return f.script.Log().filter("progress:").size() - windows_before; };
            f.Poll();
            const qsizetype one_download = downloads();
            ASSERT_GT(one_download, 0) << at;
            // Two polls a second for a minute: no box, no download, each reset tried again.
            for (int poll = 0; poll < 120; ++poll) {
                test_clock_ms += 500;
                EXPECT_EQ(f.Poll(), Seen({})) << at << " poll " << poll;
            }
            EXPECT_TRUE(f.script.Done()) << at;
            EXPECT_EQ(downloads(), one_download) << at;
            EXPECT_EQ(f.Word(951) + f.Word(952), 2) << at;
            // The code the panel shows is cleared meanwhile: the raised word is still the cycle
            // dealt with, not an event without a code.
            f.plant.Poke(k.Id, "0:951", 0);
            Set_Panel_Code(f.plant, k.Id, "");
            test_clock_ms += 500;
            EXPECT_EQ(f.Poll(), Seen({})) << at;
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << at;
            Set_Panel_Code(f.plant, k.Id, "K123");

            // After a gap the word may stand for another cycle: downloaded and compared again,
            // found stored, not stored twice; then the window holds again.
            gap.make(f);
            f.Poll();
            EXPECT_EQ(downloads(), 2 * one_download) << at;
            test_clock_ms += 500;
            f.Poll();
            EXPECT_EQ(downloads(), 2 * one_download) << at;
            EXPECT_EQ(Section_Count(f.Lines("K123"), k.Data_Section), 1) << at;

            // Writes get through again: both words reset at the next poll, nothing told.
            f.Machine().Faults().Clear();
            test_clock_ms += 500;
            f.Poll();
            EXPECT_EQ(f.Word(951) + f.Word(952), 0) << at;
            EXPECT_EQ(downloads(), 2 * one_download) << at;
            EXPECT_TRUE(f.script.Done()) << at;
        }
    }
}

TEST(WasherHandshake, the_program_table_is_read_once_at_the_first_good_poll) {
    Panel_Fixture f(kKinds[1], false);
    f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);  // every call fails
    f.Poll();
    f.Poll();
    EXPECT_FALSE(Washers[1].Programs_Loaded);
    EXPECT_TRUE(f.script.Log().isEmpty());  // never tried: no progress window, no question

    f.Machine().Faults().Clear();
    f.Poll();
    ASSERT_TRUE(Washers[1].Programs_Loaded);
    const QString name = Washers[1].Programs[1].Name;
    f.plant.Poke("W1", "2:2600", 'X' | 'Y' << 8);  // program 1's name changes on the panel
    f.Poll();
    EXPECT_EQ(Washers[1].Programs[1].Name, name);
}

TEST(WasherHandshake, an_unreadable_program_table_is_asked_again_and_given_up_with_the_handshake_switched_off) {
    for (const bool retry : {true, false}) {
        Panel_Fixture f(kKinds[1], false);
        f.Run_First_Cycle();
        Ok_Request(kKinds[1]) = true;
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);  // the table's first read
        f.script.Expect_Question(Get_Text(494.5), retry, Icon_Critical);
        // Asked with the timer running.
        EXPECT_TRUE(QString::fromStdString(f.Poll()).startsWith("question: " + Get_Text(494.5)));
        EXPECT_EQ(Washers[1].Programs_Loaded, retry);
        EXPECT_EQ(Washers[1].Programs_Abandoned, !retry);
        EXPECT_EQ(Washers[1].Handshake_Enabled, retry);
        // Given up: nothing is served, and the request waits.
        EXPECT_EQ(f.Word(952), retry ? 0 : 1);
        EXPECT_EQ(Ok_Request(kKinds[1]), !retry);
        EXPECT_EQ(Section_Count(f.Lines("W0100001"), 53), retry ? 1 : 0);
    }
    // A later poll of a washer given up reads its live values and asks nothing.
    Panel_Fixture f(kKinds[1], false);
    f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);
    f.script.Expect_Question(Get_Text(494.5), false, Icon_Critical);
    f.Poll();
    f.plant.Step(50);
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(Washers[1].Hakko_Status, 1);
    EXPECT_EQ(Washers[1].Codice_Commessa, "W0100001");
}

}  // namespace panel_handshake_test
