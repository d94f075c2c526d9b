// Each number a network-attached sterilizer's 3269 is written with is a cycle stored, given up by
// the operator in a question naming it, or passed over on proof, and recorded: the reports on the
// share and the program's record decide, not the counters alone; every wait ends by itself or in a
// question naming what its answer gives up.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/links/qd_cycle_state.h"
#include "core/links/qd_decision.h"
#include "core/links/qd_fixture.h"

namespace qd_cycle_rule_test {

using namespace qd_fixture;

namespace {

QString Report(int cycle) { return QStringLiteral("share/Report%1.XML").arg(cycle); }

// The cycle's report copy the import kept, which is what it stored.
QByteArray Kept_Copy(const QD_Fixture& f, int cycle) {
    return f.plant.dir.Read(QStringLiteral("qd/0456/Report%1.XML").arg(cycle));
}

// Runs the machine, not polled, until it has counted `cycles` more cycles: reports that stand on
// the share with nothing in the archive, as the commissioning runs leave them.
void Run_Unpolled(QD_Fixture& f, int cycles) {
    const int target = (f.Register(3268) + cycles) % 65536;
    f.Run_Until(target);
}

// Polls once a second of the plant until 3269 reads `acknowledged`, at most `polls` times.
bool Poll_Until_Acknowledged(QD_Fixture& f, int acknowledged, int polls) {
    for (int poll = 0; poll < polls; ++poll) {
        if (f.Register(3269) == acknowledged) return true;
        f.Poll();
    }
    return f.Register(3269) == acknowledged;
}

// Runs the machine, not polled, until 3268 reads `cycle`.
void Count_Next(QD_Fixture& f, int cycle) {
    while (f.Register(3268) != cycle) f.plant.Step(1);
}

// A restart of the program, its waits still measured by the test's clock.
void Restart_Program() {
    QD_Fixture::Restart();
    Set_QD_Import_Clock(Test_Now);
}

// Counts how many XML documents are read: each report looked at is two.
struct Counting_Reader final : Xml_File_Reader {
    bool Load(const QString& path, Xml_Document& document, QString& error) override {
        return inner.Load(path, document, error);
    }
    bool Parse(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error) override {
        ++parses;
        return inner.Parse(bytes, url, document, error);
    }
    Pugi_Xml_Reader inner;
    int parses = 0;
};

}  // namespace

TEST(QDCycleRule, a_report_left_from_before_waits_for_the_new_one_and_none_is_acknowledged_unstored) {
    struct Case {
        const char* name;
        int counted;  // both counters before the machine runs unpolled
        int reset_to;  // both counters afterwards
    } cases[] = {
        // Commissioning cycles run before the program was connected, then both counters reset.
        {"commissioning leftovers", 0, 0},
        // The previous lap's reports, never archived, under the numbers after the wrap.
        {"the old lap", 65533, 65533},
    };
    for (const Case& c : cases) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(c.counted);
        Run_Unpolled(f, 3);
        f.Count_From(c.reset_to);
        f.Machine().Publish_Reports_Late(2);
        for (int n = 1; n <= 3; ++n) {
            const int cycle = (c.reset_to + n) % 65536;
            const QByteArray left = f.plant.dir.Read(Report(cycle));
            ASSERT_FALSE(left.isEmpty()) << c.name;
            now_ms += 61'000;
            // Idle: the report after 3268 is looked at, and again minutes later, unchanged.
            EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name << cycle;
            now_ms += 180'000;
            EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name << cycle;
            Count_Next(f, cycle);
            // Counted, its report still the one left there: waited for, nothing stored or acknowledged.
            for (int second = 0; f.plant.dir.Read(Report(cycle)) == left; ++second) {
                ASSERT_LT(second, 5) << c.name;
                EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name << cycle;
                EXPECT_EQ(f.Register(3269), (cycle + 65535) % 65536) << c.name << cycle;
                f.plant.Step(1);
                now_ms += 1000;
            }
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name << cycle;
            EXPECT_EQ(f.Register(3269), cycle) << c.name;
            EXPECT_EQ(Kept_Copy(f, cycle), f.plant.dir.Read(Report(cycle))) << c.name << cycle;
            EXPECT_NE(Kept_Copy(f, cycle), left) << c.name << cycle;
        }
        EXPECT_EQ(Archive_Files(f.plant).size(), 3) << c.name;
        EXPECT_TRUE(f.script.Done()) << c.name;
    }
}

TEST(QDCycleRule, a_machine_that_writes_its_report_before_it_counts_is_fetched_at_once) {
    for (const int seconds : {1, 2}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(9);
        f.Machine().Count_Late(seconds);
        EXPECT_EQ(f.Poll(), Seen(QStringList{}));
        while (!QFileInfo::exists(f.plant.dir.Path(Report(10)))) f.plant.Step(1);
        // The report stands a poll or two before the count, seen by the idle look.
        now_ms += 61'000;
        for (int poll = 0; f.Register(3268) != 10; ++poll) {
            ASSERT_LT(poll, 5);
            EXPECT_EQ(f.Poll(), Seen(QStringList{})) << seconds;
            f.plant.Step(1);
            now_ms += 1000;
        }
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << seconds;
        EXPECT_EQ(f.Register(3269), 10) << seconds;
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)}) << seconds;
        EXPECT_TRUE(f.script.Done());
    }
}

TEST(QDCycleRule, a_report_still_left_from_before_when_the_wait_ends_is_stored_waited_on_or_given_up_as_chosen) {
    enum class Choice { Store, Wait, Give_Up };
    for (const Choice choice : {Choice::Store, Choice::Wait, Choice::Give_Up}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        Run_Unpolled(f, 1);
        f.Count_From(0);
        f.Machine().Publish_Reports_Late(100'000);  // the new report never comes while the test runs
        const QByteArray left = f.plant.dir.Read(Report(1));
        f.Poll();
        now_ms += 180'000;
        f.Poll();
        Count_Next(f, 1);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        now_ms += 119'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        const QString share_report = f.plant.dir.Path(Report(1));
        const QByteArray date = left.mid(left.indexOf("<StartDate>") + 11, 10);
        const QByteArray time = left.mid(left.indexOf("<StartTime>") + 11, 8);
        const QString started = QString::fromLatin1(date.left(6) + date.right(2) + " " + time);
        const QString store = Get_Text(697).arg("QD One", "1", share_report, started);
        const QStringList choices{Get_Text(703), Get_Text(703.5), Get_Text(704)};
        // Asked without holding the polls; the answer counts at the machine's next poll.
        f.script.Expect_Machine_Question(store, Icon_Question, choices);
        now_ms += 1000;
        f.Poll();
        EXPECT_EQ(f.Register(3269), 0);
        f.script.Answer_Open_Question(store, choice == Choice::Store ? 2 : choice == Choice::Wait ? 0 : 1);
        f.Poll();
        EXPECT_TRUE(f.script.Done());
        switch (choice) {
            case Choice::Store:
                EXPECT_EQ(f.Register(3269), 1);
                EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(1)});
                EXPECT_EQ(Kept_Copy(f, 1), left);
                EXPECT_TRUE(f.Log().contains("stored as it is, by the operator's choice"));
                break;
            case Choice::Wait:
                EXPECT_EQ(f.Register(3269), 0);
                now_ms += 60'000;
                EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
                // The question returns at the end of the next quiet wait.
                f.script.Expect_Machine_Question(store, Icon_Question, choices);
                now_ms += 60'000;
                f.Poll();
                f.script.Answer_Open_Question(store, 1);
                f.Poll();
                EXPECT_TRUE(f.script.Done());
                [[fallthrough]];
            case Choice::Give_Up:
                EXPECT_EQ(f.Register(3269), 1);
                EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
                EXPECT_TRUE(f.Log().contains("QD One: cycle 'cycle 1': given up for good by the operator; acknowledged "
                                             "to the machine, stored nowhere"));
                EXPECT_FALSE(f.Log().contains("store is empty"));
                break;
        }
    }
}

TEST(QDCycleRule, a_counter_restart_past_3269_while_the_program_is_off_or_the_link_down_fetches_every_new_cycle) {
    for (const bool program_off : {true, false}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(0);
        f.Run_Until(5);
        ASSERT_TRUE(Poll_Until_Acknowledged(f, 5, 10));
        f.Poll();
        if (program_off) Restart_Program();
        else {
            f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 0);
            f.Poll();
        }
        // The counter restarts and passes the old 3269 before the program reads it again.
        f.plant.Poke("S1", "3268", 0);
        f.Run_Until(7);
        f.plant.Machine("S1").Faults().Clear();
        EXPECT_TRUE(Poll_Until_Acknowledged(f, 7, 12)) << program_off;
        EXPECT_EQ(f.Poll(), Seen(QStringList{}));
        for (int cycle = 1; cycle <= 7; ++cycle) {
            EXPECT_EQ(Kept_Copy(f, cycle), f.plant.dir.Read(Report(cycle))) << program_off << " " << cycle;
            // The cycle stored before under the same number is kept beside the new one.
            EXPECT_EQ(QFileInfo::exists(f.plant.dir.Path("archive/ZZ0456" + QStringLiteral("%1~1.QD").arg(cycle, 5, 10, QChar(u'0')))),
                      cycle <= 5)
                << program_off << " " << cycle;
        }
        EXPECT_EQ(f.Log().count("QD One: the cycle counter went back (register 3268 7, register 3269 5)"), 1)
            << f.Log().toStdString();
        EXPECT_TRUE(f.script.Done());
    }
}

TEST(QDCycleRule, a_counter_set_back_to_one_below_3269_fetches_the_cycle_that_then_carries_3269s_number) {
    for (const int acknowledged : {1, 7, 500}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(acknowledged - 1);
        f.Run_Until(acknowledged);
        ASSERT_TRUE(Poll_Until_Acknowledged(f, acknowledged, 3));
        f.Poll();
        f.plant.Poke("S1", "3268", acknowledged - 1);
        for (int poll = 0; poll < 12; ++poll) f.Poll();  // the reports below are looked at, nothing fetched
        EXPECT_EQ(f.Register(3269), acknowledged);
        // The next cycle carries 3269's number: its report shows the restart, and it is fetched.
        f.Run_Until(acknowledged);
        for (int poll = 0; poll < 12 && Kept_Copy(f, acknowledged) != f.plant.dir.Read(Report(acknowledged)); ++poll)
            f.Poll();
        EXPECT_EQ(Kept_Copy(f, acknowledged), f.plant.dir.Read(Report(acknowledged))) << acknowledged;
        EXPECT_EQ(f.Register(3269), acknowledged);
        EXPECT_EQ(Archive_Files(f.plant).size(), 2) << acknowledged;  // the new cycle and the one kept beside it
        f.Run_Until(acknowledged + 1);
        EXPECT_TRUE(Poll_Until_Acknowledged(f, acknowledged + 1, 3)) << acknowledged;
        EXPECT_EQ(Archive_Files(f.plant).size(), 3) << acknowledged;
        EXPECT_TRUE(f.script.Done()) << acknowledged;
    }
}

TEST(QDCycleRule, cycles_pending_when_the_counter_goes_back_are_fetched_while_their_reports_stand) {
    struct Case {
        const char* name;
        bool restart;  // the program restarts while the cycles are pending
        int removed;   // a pending cycle's report gone from the share: 0 for none
    } cases[] = {{"pending", false, 0}, {"pending, restart", true, 0}, {"one report gone", false, 7}};
    for (const Case& c : cases) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(5);
        f.Run_Until(8);
        // Cycle 6's report is cut when the program reads the counters: nothing is fetched yet.
        const QByteArray whole = f.plant.dir.Read(Report(6));
        f.plant.dir.Write(Report(6), whole.left(whole.size() / 2));
        f.Poll();
        ASSERT_EQ(f.Register(3269), 5) << c.name;
        f.plant.dir.Write(Report(6), whole);
        if (c.restart) Restart_Program();
        if (c.removed) { ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(c.removed)))); }
        f.plant.Poke("S1", "3268", 0);
        f.Run_Until(2);
        if (c.removed)
            f.script.Expect_Message(Get_Text(699).arg("QD One", QString::number(c.removed)), Icon_Exclamation);
        // A report gone is named only once its late-report wait ended.
        for (int poll = 0; poll < 12 && f.Register(3269) != 2; ++poll) {
            f.Poll();
            if (c.removed && now_ms < kQD_Report_Wait_Ms) { EXPECT_FALSE(f.script.Done()) << c.name << now_ms; }
            now_ms += 30'000;
        }
        EXPECT_EQ(f.Register(3269), 2) << c.name;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name;
        QStringList expected;
        for (const int cycle : {1, 2, 6, 7, 8})
            if (cycle != c.removed) expected << f.Cycle_File(cycle);
        EXPECT_EQ(Archive_Files(f.plant), expected) << c.name;
        EXPECT_TRUE(f.script.Done()) << c.name;
        if (c.removed) { EXPECT_TRUE(f.Log().contains("cycle 7, counted before, passed over (no report on the share)")); }
    }
}

TEST(QDCycleRule, a_counter_that_jumps_over_reports_stored_already_costs_one_notice_and_one_log_line) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(0);
    f.Run_Until(12);
    ASSERT_TRUE(Poll_Until_Acknowledged(f, 12, 15));
    // Both counters reset; the machine runs three cycles, stored; the reports of 4 to 12 are the old lap's.
    f.Count_From(0);
    f.Run_Until(3);
    ASSERT_TRUE(Poll_Until_Acknowledged(f, 3, 6));
    f.Poll();
    // A service sets the counter ahead; the machine's next cycle is 13.
    f.plant.Poke("S1", "3268", 12);
    f.Run_Until(13);
    f.script.Expect_Message(Get_Text(698.5).arg("QD One", "13", "4 to 12"), Icon_Exclamation);
    EXPECT_TRUE(Poll_Until_Acknowledged(f, 13, 3));
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Log().count("cycles 4 to 12 passed over (their reports on the share are of cycles stored already)"), 1);
    EXPECT_EQ(Archive_Files(f.plant).size(), 16);  // 1 to 13, and 1 to 3 of the first lap kept beside
}

TEST(QDCycleRule, a_3269_fallen_back_offers_the_stored_cycles_again_and_they_are_only_acknowledged) {
    struct Case {
        const char* name;
        bool restart;         // the program restarts before 3269 falls back
        bool memory_deleted;  // HANDSHAKES.DAT is gone with it
    } cases[] = {{"no gap", false, false}, {"after a restart", true, false}, {"memory deleted", true, true}};
    for (const Case& c : cases) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(9);
        f.Run_Until(12);
        ASSERT_TRUE(Poll_Until_Acknowledged(f, 12, 4));
        f.Poll();  // 12 read back
        const QStringList stored = Archive_Files(f.plant);
        if (c.memory_deleted) { ASSERT_TRUE(QFile::remove(f.plant.dir.Path(kMachine_Memory_File))); }
        if (c.restart) Restart_Program();
        // A 3269 write lost after its read-back: the register holds 9 again.
        f.plant.Poke("S1", "3269", 9);
        if (c.restart) {
            // One quiet wait of the late-report length, no question.
            for (const qint64 at : {0, 60'000, 119'000}) {
                now_ms = at;
                EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name << at;
                EXPECT_EQ(f.Register(3269), 9) << c.name;
            }
            now_ms = 120'000;
        }
        // The run offered again costs one write of 3269 and one log line, also after the one wait a
        // gap needs; with the memory deleted the wait proves its first number, the write after it the rest.
        const QList<int> writes = c.memory_deleted ? QList<int>{10, 12} : QList<int>{12};
        for (const int cycle : writes) {
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name << cycle;
            EXPECT_EQ(f.Register(3269), cycle) << c.name;
        }
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name;
        EXPECT_EQ(f.Log().count(c.memory_deleted ? "cycles 11 and 12 offered again" : "cycles 10 to 12 offered again"), 1)
            << c.name;
        EXPECT_EQ(Archive_Files(f.plant), stored) << c.name;
        EXPECT_TRUE(f.script.Done()) << c.name;
        EXPECT_FALSE(f.Log().contains("stored nowhere")) << c.name;
    }
}

TEST(QDCycleRule, both_counters_reset_unseen_with_the_report_late_store_the_new_cycle) {
    for (const int late : {2, 150}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(0);
        f.Run_Until(2);
        ASSERT_TRUE(Poll_Until_Acknowledged(f, 2, 3));
        f.Poll();
        const QByteArray earlier = f.plant.dir.Read("archive/" + f.Cycle_File(1));
        Restart_Program();
        f.Count_From(0);
        f.Machine().Publish_Reports_Late(late);
        Count_Next(f, 1);
        const QString question =
            Wait_Question(1, f.plant.dir.Path(Report(1)), Get_Text(686.5).arg(f.plant.dir.Path("archive/" + f.Cycle_File(1))));
        for (int second = 0; second < late; ++second) {
            // 3268 went back below the cycles dealt with: the old report is not taken for one offered
            // again when the wait ends; the operator is asked, and waits on.
            if (now_ms == 120'000) f.script.Expect_Question(question, true, Icon_Exclamation);
            // The Yes counts at the next poll, which names a cycle counted meanwhile as waiting behind.
            if (now_ms == 121'000 && f.Register(3268) == 2)
                f.script.Expect_Message(Get_Text(698).arg("QD One", "2", "1"), Icon_Exclamation);
            f.Poll();
            EXPECT_EQ(f.Register(3269), 0) << late << " " << second;
            f.plant.Step(1);
            now_ms += 1000;
        }
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << late;
        EXPECT_EQ(f.Register(3269), 1) << late;
        EXPECT_EQ(f.plant.dir.Read("archive/ZZ045600001~1.QD"), earlier) << late;
        EXPECT_NE(f.plant.dir.Read("archive/" + f.Cycle_File(1)), earlier) << late;
        EXPECT_TRUE(f.script.Done()) << late;
    }
}

TEST(QDCycleRule, yes_to_a_wait_waits_again_names_the_cycles_behind_once_and_the_request_is_served) {
    for (const bool request : {false, true}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(12, 9);
        ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(10))));
        const QString share_report = f.plant.dir.Path(Report(10));
        const QString missing = Get_Text(668).arg("QD One", "10", share_report, "No such file or directory", "12",
                                                  f.plant.dir.Path(Report(12)));
        f.script.Expect_Message(missing, Icon_Exclamation);
        f.Poll();
        const QString question = Wait_Question(10, share_report, "No such file or directory");
        const QString behind = Get_Text(698).arg("QD One", "11 and 12", "10");
        f.script.Expect_Question(question, true, Icon_Exclamation);
        now_ms = 120'000;
        f.Poll();
        EXPECT_TRUE(f.script.Done()) << request;
        // The Yes counts at the next poll: the wait starts again from there, the cycles behind named once.
        f.script.Expect_Message(behind, Icon_Exclamation);
        now_ms = 200'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on", "notices: " + behind}));
        now_ms = 260'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        if (request) {
            Sterilizers[kQD].Download_Ok_Request = true;
            f.script.Expect_Question(Request_Question("12", "10 and 11"), true, Icon_Question);
            f.Poll();
            f.Poll();
            EXPECT_EQ(f.Register(3269), 12);
            EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(12)});
        } else {
            // The question returns at the end of the next wait; No gives up only cycle 10.
            f.script.Expect_Question(question, false, Icon_Exclamation);
            now_ms = 320'000;
            f.Poll();
            EXPECT_EQ(f.Register(3269), 9);
            f.Poll();
            EXPECT_EQ(f.Register(3269), 10);
            EXPECT_TRUE(Poll_Until_Acknowledged(f, 12, 3));
            EXPECT_EQ(Archive_Files(f.plant), QStringList({f.Cycle_File(11), f.Cycle_File(12)}));
        }
        EXPECT_TRUE(f.script.Done()) << request;
    }
}

TEST(QDCycleRule, a_restart_met_while_the_share_does_not_answer_gives_up_nothing_and_fetches_every_cycle_once_it_answers) {
    for (const int acknowledged : {5, 65000}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(acknowledged);
        f.plant.Poke("S1", "3268", 0);
        f.Run_Until(2);
        QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
        // No question and no number guessed: one notice names the machine's share and since when.
        f.script.Expect_Message_Starting(Get_Text(695.5).arg("QD One", f.plant.dir.Path("share")).section("%3", 0, 0),
                                         Icon_Exclamation);
        for (int poll = 0; poll < 12; ++poll) {
            f.Poll();
            EXPECT_EQ(f.Register(3269), acknowledged) << acknowledged << " " << poll;
            now_ms += 60'000;
        }
        EXPECT_TRUE(f.script.Done()) << acknowledged;
        QDir().rename(f.plant.dir.Path("share-away"), f.plant.dir.Path("share"));
        // Across the wrap, the report after 3269 not there proves a restart once its wait ended.
        f.Poll();
        now_ms += kQD_Report_Wait_Ms;
        EXPECT_TRUE(Poll_Until_Acknowledged(f, 2, 6)) << acknowledged;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << acknowledged;
        EXPECT_EQ(Archive_Files(f.plant), QStringList({f.Cycle_File(1), f.Cycle_File(2)})) << acknowledged;
        EXPECT_FALSE(f.Log().contains("given up")) << acknowledged;
    }
}

TEST(QDCycleRule, a_poll_looks_at_no_more_than_50_reports_and_an_unreadable_one_is_looked_at_again_alone) {
    QD_Fixture f;
    const Test_Clocks clocks;
    Counting_Reader counting;
    Set_Xml_Reader(&counting);
    f.Restart_With_Reports(120);
    const QByteArray report = f.plant.dir.Read(Report(1));
    // Cycle 60's report cannot be read: a folder stands at its name.
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(60))));
    ASSERT_TRUE(QDir().mkpath(f.plant.dir.Path(Report(60))));
    QList<int> parses;
    for (int poll = 0; poll < 4; ++poll) {
        counting.parses = 0;
        f.Poll();
        parses << counting.parses;
        EXPECT_EQ(f.Register(3269), 3000);
    }
    // A look reads the report alone, never the sample file: under 50 looks, one left for the fetch;
    // the unreadable report alone, again and again.
    EXPECT_LE(parses[0], kQD_Most_Looks - 1);
    EXPECT_EQ(parses[2], 0);
    EXPECT_EQ(parses[3], 0);
    ASSERT_TRUE(QDir().rmdir(f.plant.dir.Path(Report(60))));
    f.plant.dir.Write(Report(60), report);
    for (int poll = 0; poll < 4 && f.Register(3269) == 3000; ++poll) {
        counting.parses = 0;
        f.Poll();
        EXPECT_LE(counting.parses, kQD_Most_Looks + 1) << poll;  // the cycle fetched: its report and sample file
    }
    EXPECT_EQ(f.Register(3269), 1);
    EXPECT_TRUE(f.script.Done());
    Set_Xml_Reader(&f.reader);
}

TEST(QDCycleRule, a_report_whose_serial_is_too_long_is_refused_before_anything_is_kept_and_waited_for_as_unreadable) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 9);
    QByteArray report = f.plant.dir.Read(Report(10));
    const qsizetype serial = report.indexOf("<Serial>") + 8;
    ASSERT_GE(serial, 8);
    report.insert(serial, QByteArray(kQD_Most_Serial_Chars, '7'));
    f.plant.dir.Write(Report(10), report);
    for (const qint64 at : {0, 60'000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
    }
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    EXPECT_TRUE(QDir(f.plant.dir.Path("qd/0456")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(f.Log().count(QStringLiteral("past the %1 a cycle's name takes: the report cannot be read").arg(kQD_Most_Serial_Chars)), 1);
    // Then the late-report wait's question, which gives up cycle 10 on No.
    f.script.Expect_Question(Wait_Question(10, f.plant.dir.Path(Report(10)), "serial too long"), false, Icon_Exclamation);
    now_ms = 120'000;
    f.Poll();
    f.Poll();
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    EXPECT_TRUE(f.script.Done());
}

}  // namespace qd_cycle_rule_test

namespace qd_cycle_rule_test {

TEST(QDCycleRule, the_record_of_numbers_keeps_the_last_1000_across_a_restart_and_a_cycle_offered_again_keeps_its_place) {
    QD_Fixture f;
    QList<QD_Recorded_Cycle> cycles;
    for (int n = 0; n < kQD_Recorded_Cycles + 200; ++n)
        cycles.append({(65400 + n) % 65536, QD_Identity_Key(QStringLiteral("0102%1").arg(n % 100, 2, 10, QChar(u'0')), "101010"),
                       n % 3 == 0 ? QD_Cycle_End::Passed_Over : QD_Cycle_End::Stored});
    QD_Record(QD_State(kQD), cycles);
    // The same cycle dealt with again stays where it was; another cycle under a number moves last.
    QD_Record(QD_State(kQD), {{cycles[600].Cycle, cycles[600].Key, QD_Cycle_End::Stored}});
    EXPECT_EQ(QD_Last_Recorded(QD_State(kQD)), cycles.last().Cycle);
    QD_Record(QD_State(kQD), {{cycles[600].Cycle, QD_Identity_Key("311299", "235959"), QD_Cycle_End::Given_Up}});
    EXPECT_EQ(QD_Last_Recorded(QD_State(kQD)), cycles[600].Cycle);
    ASSERT_TRUE(Save_QD_State(kQD));
    Restart_Program();
    const QD_Cycle_State& state = QD_State(kQD);
    EXPECT_FALSE(QD_Recorded(state, cycles[199].Cycle));
    ASSERT_TRUE(QD_Recorded(state, cycles[200].Cycle));
    EXPECT_EQ(QD_Recorded(state, cycles[200].Cycle)->End, QD_Cycle_End::Stored);
    EXPECT_EQ(QD_Recorded(state, cycles[201].Cycle)->End, QD_Cycle_End::Passed_Over);
    const QString date = cycles.last().Key.left(6);
    EXPECT_TRUE(QD_Is_Recorded(state, QD_Cycle_Identity{cycles.last().Cycle, "", date, "101010"}));
    EXPECT_FALSE(QD_Is_Recorded(state, QD_Cycle_Identity{cycles.last().Cycle, "", date, "101011"}));
    EXPECT_EQ(QD_Recorded(state, cycles[600].Cycle)->End, QD_Cycle_End::Given_Up);
    // Bounded: about 20 bytes a number.
    EXPECT_LT(QFileInfo(f.plant.dir.Path(kMachine_Memory_File)).size(), 30 * kQD_Recorded_Cycles);
}

TEST(QDCycleRule, a_3269_fallen_back_far_below_3268_is_logged_as_3269_fallen_back) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(3000);
    f.Run_Until(3002);
    ASSERT_TRUE(Poll_Until_Acknowledged(f, 3002, 4));
    f.Poll();  // 3002 read back
    // 3269 not kept across a power cut; 3268 counts on.
    f.plant.Poke("S1", "3269", 0);
    f.Run_Until(3003);
    EXPECT_TRUE(Poll_Until_Acknowledged(f, 3003, 3));
    EXPECT_EQ(f.Log().count("QD One: register 3269 fell back (register 3268 3003, register 3269 0); downloaded from "
                            "cycle 3003 on"),
              1)
        << f.Log().toStdString();
    EXPECT_FALSE(f.Log().contains("counter went back"));
    EXPECT_TRUE(f.script.Done());
}

TEST(QDCycleRule, an_unproved_report_is_asked_about_with_what_is_known_of_when_it_was_first_seen) {
    const struct Case {
        const char* name;
        bool seen_before_count;  // a look before the count saw it, less than two minutes before
        double text;
    } cases[] = {
        {"seen before its count", true, 696},
        {"first seen after its count, started before the cycle below", false, 696.5},
    };
    for (const Case& c : cases) {
        QD_Fixture f;
        const Test_Clocks clocks;
        int32_t cycle = 1;
        if (c.seen_before_count) {
            // A report stands under 1 while both counters read 0; the machine's new one never comes.
            Run_Unpolled(f, 1);
            f.Count_From(0);
            f.Machine().Publish_Reports_Late(100'000);
            f.Poll();
            now_ms += 30'000;
            Count_Next(f, 1);
        } else {
            // Cycle 5 stored; the report under 6 started before it, no look saw it before its count.
            cycle = 6;
            f.Count_From(4);
            f.Run_Until(5);
            ASSERT_TRUE(Poll_Until_Acknowledged(f, 5, 3)) << c.name;
            f.Run_Until(6);
            QByteArray report = f.plant.dir.Read(Report(6));
            report.replace(report.indexOf("<StartDate>") + 11, 10, "01/01/2000");
            f.plant.dir.Write(Report(6), report);
        }
        f.Poll();
        EXPECT_EQ(f.Register(3269), cycle - 1) << c.name;
        const QD_Report_Note* note = QD_Find_Note(QD_State(kQD), cycle);
        ASSERT_TRUE(note) << c.name;
        const QByteArray report = f.plant.dir.Read(Report(cycle));
        const QByteArray date = report.mid(report.indexOf("<StartDate>") + 11, 10);
        const QByteArray time = report.mid(report.indexOf("<StartTime>") + 11, 8);
        const QString question =
            Get_Text(c.text).arg("QD One", QString::number(cycle), f.plant.dir.Path(Report(cycle)),
                                 QString::fromLatin1(date.left(6) + date.right(2) + " " + time),
                                 QDateTime::fromSecsSinceEpoch(note->First_Seen_Wall_S).toString("dd/MM/yy hh:mm:ss"));
        // Storing it as it is comes first.
        f.script.Expect_Machine_Question(question, Icon_Question, {Get_Text(704), Get_Text(703), Get_Text(703.5)});
        now_ms += 120'000;
        f.Poll();
        EXPECT_TRUE(f.script.Done()) << c.name;
        EXPECT_EQ(f.Register(3269), cycle - 1) << c.name;
    }
}

}  // namespace qd_cycle_rule_test
