// What a person is told of a network-attached sterilizer's cycles is told once, across restarts of
// the program too: the cycles waiting behind one whose report is waited for, a jump over stored
// reports, a restart of the machine's counter. Once its matter is dealt with the same event in a
// later count is told again.

#include <QFile>

#include <gtest/gtest.h>

#include "core/common/machine_questions.h"
#include "core/links/qd_cycle_state.h"
#include "core/links/qd_decision.h"
#include "core/links/qd_fixture.h"

namespace qd_told_test {

using namespace qd_fixture;

namespace {

QString Report(int cycle) { return QStringLiteral("share/Report%1.XML").arg(cycle); }

// A restart of the program: its questions ended unanswered, only its files left.
void Restart_Program() {
    End_Machine_Questions();
    Reset_Machine_Questions();
    QD_Fixture::Restart();
    Set_QD_Import_Clock(Test_Now);
}

// Three runs of the program, two polls each at the same moments, 3269 left at `acknowledged`.
void Poll_Three_Runs(QD_Fixture& f, int acknowledged) {
    for (int run = 0; run < 3; ++run) {
        if (run > 0) Restart_Program();
        for (const qint64 at : {0, 1000}) {
            now_ms = at;
            f.Poll();
            EXPECT_EQ(f.Register(3269), acknowledged) << run << " " << at;
        }
    }
}

}  // namespace

TEST(QDTold, what_was_told_reads_back_and_an_older_line_without_it_still_reads) {
    struct Case {
        const char* line;
        bool reads;
        std::optional<int32_t> waiting;
        QList<int32_t> jump;
        std::optional<QD_Restart_Told> restart;
    } cases[] = {
        {"2|C,5|M,10", true, std::nullopt, {}, std::nullopt},
        {"2|W,10", true, 10, {}, std::nullopt},
        {"2|J,4:12", true, std::nullopt, {4, 5, 6, 7, 8, 9, 10, 11, 12}, std::nullopt},
        {"2|J,65534:1;7:7", true, std::nullopt, {65534, 65535, 0, 1, 7}, std::nullopt},
        {"2|M,3|W,3|T,1,4,900", true, 3, {}, QD_Restart_Told{4, 900, 1}},
        {"2|W,65536", false, std::nullopt, {}, std::nullopt},
        {"2|J,", false, std::nullopt, {}, std::nullopt},
        {"2|J,4", false, std::nullopt, {}, std::nullopt},
        {"2|J,5:4", false, std::nullopt, {}, std::nullopt},  // a run past the counting distance
        {"2|T,1,4", false, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state;
        EXPECT_EQ(Decode_QD_State(c.line, state), c.reads) << c.line;
        EXPECT_EQ(state.Waiting_Told, c.waiting) << c.line;
        EXPECT_EQ(state.Jump_Told, c.jump) << c.line;
        EXPECT_EQ(state.Restart_Told, c.restart) << c.line;
        if (c.reads) {
            EXPECT_EQ(Encode_QD_State(state), c.line) << c.line;
        }
    }
}

TEST(QDTold, what_was_told_of_a_number_is_done_with_once_it_is_dealt_with) {
    QD_Cycle_State state;
    state.Missing_Told = 10;
    state.Waiting_Told = 10;
    state.Restart_Told = QD_Restart_Told{4, 900, 10};
    state.Jump_Told = {4, 5, 6};
    // The jump's own numbers recorded again (met again while the cycle after it waits): all stands.
    QD_Record(state, {{4, QStringLiteral("010124100000"), QD_Cycle_End::Passed_Over}});
    EXPECT_EQ(state.Jump_Told, (QList<int32_t>{4, 5, 6}));
    QD_Record(state, {{9, {}, QD_Cycle_End::Passed_Over}});
    EXPECT_EQ(state.Missing_Told, 10);
    EXPECT_EQ(state.Waiting_Told, 10);
    EXPECT_TRUE(state.Restart_Told);
    EXPECT_TRUE(state.Jump_Told.isEmpty());
    QD_Record(state, {{10, QStringLiteral("010124110000"), QD_Cycle_End::Stored}});
    EXPECT_EQ(state.Missing_Told, std::nullopt);
    EXPECT_EQ(state.Waiting_Told, std::nullopt);
    EXPECT_EQ(state.Restart_Told, std::nullopt);
}

TEST(QDTold, the_cycles_waiting_behind_a_waited_report_are_named_once_across_restarts) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(12, 9);
    const QByteArray report = f.plant.dir.Read(Report(10));
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(10))));
    const QString question = Wait_Question(10, f.plant.dir.Path(Report(10)), "No such file or directory");
    const QString behind = Get_Text(698).arg("QD One", "11 and 12", "10");
    f.script.Expect_Message_Starting(Get_Text(668).section("%2", 0, 0).arg("QD One"), Icon_Exclamation);
    for (int run = 0; run < 3; ++run) {
        if (run > 0) Restart_Program();
        // The late-report wait, its question, and "wait on" taken at the next poll.
        const qint64 start = run * 1'000'000;
        now_ms = start;
        f.Poll();
        f.script.Expect_Machine_Question(question, Icon_Exclamation);
        now_ms = start + 120'000;
        f.Poll();
        f.script.Answer_Open_Question(question, 0);
        if (run == 0) f.script.Expect_Message(behind, Icon_Exclamation);
        now_ms = start + 121'000;
        f.Poll();
        EXPECT_TRUE(f.script.Done()) << run;
        EXPECT_EQ(QD_State(kQD).Waiting_Told, 10) << run;
    }
    EXPECT_EQ(f.Log().count(behind.section("\r\n", 0, 0)), 1);
    EXPECT_EQ(f.Register(3269), 9);
    // The report comes: cycle 10 is stored, and what was told of it is done with.
    f.plant.dir.Write(Report(10), report);
    now_ms += 1000;
    f.Poll();
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(QD_State(kQD).Waiting_Told, std::nullopt);
}

TEST(QDTold, a_jump_over_stored_reports_is_told_once_across_restarts_while_the_cycle_after_it_waits) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(0);
    f.Run_Until(12);
    for (int poll = 0; poll < 15 && f.Register(3269) != 12; ++poll) f.Poll();
    ASSERT_EQ(f.Register(3269), 12);
    // Both counters reset; three cycles stored; the reports of 4 to 12 are the old lap's. Then the
    // counter is set ahead, and the report of its next cycle, 13, is late.
    f.Count_From(0);
    f.Run_Until(3);
    for (int poll = 0; poll < 6 && f.Register(3269) != 3; ++poll) f.Poll();
    ASSERT_EQ(f.Register(3269), 3);
    f.Poll();
    f.plant.Poke("S1", "3268", 12);
    f.Run_Until(13);
    const QByteArray report = f.plant.dir.Read(Report(13));
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(13))));
    const QString jump = Get_Text(698.5).arg("QD One", "13", "4 to 12");
    f.script.Expect_Message(jump, Icon_Exclamation);
    Poll_Three_Runs(f, 3);
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Log().count("cycles 4 to 12 passed over (their reports on the share are of cycles stored already)"), 1);
    // Cycle 13 stored: the jump is done with.
    f.plant.dir.Write(Report(13), report);
    for (int poll = 0; poll < 3 && f.Register(3269) != 13; ++poll) f.Poll();
    EXPECT_EQ(f.Register(3269), 13);
    EXPECT_TRUE(QD_State(kQD).Jump_Told.isEmpty());
    EXPECT_TRUE(f.script.Done());
}

TEST(QDTold, a_counter_restart_is_logged_once_across_restarts_while_its_first_cycle_waits) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(900);
    f.plant.Poke("S1", "3268", 0);
    f.Run_Until(4);
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path(Report(2))));
    // Cycle 1's sample file is late: the cycle the restart is downloaded from waits.
    const QByteArray samples = f.plant.dir.Read("share/AI1.XML");
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/AI1.XML")));
    const QString line = QStringLiteral(
        "QD One: the cycle counter went back (register 3268 4, register 3269 900); cycle 2 passed over (no report "
        "on the share); downloaded from cycle 1 on");
    Poll_Three_Runs(f, 900);
    EXPECT_EQ(f.Log().count(line), 1) << f.Log().toStdString();
    // Cycle 1 stored: the restart is done with; the cycles after it follow, 2 passed over.
    f.plant.dir.Write("share/AI1.XML", samples);
    for (int poll = 0; poll < 4 && f.Register(3269) != 4; ++poll) f.Poll();
    EXPECT_EQ(f.Register(3269), 4);
    EXPECT_EQ(QD_State(kQD).Restart_Told, std::nullopt);
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(1), f.Cycle_File(3), f.Cycle_File(4)}));
    EXPECT_TRUE(f.script.Done());
}

}  // namespace qd_told_test
