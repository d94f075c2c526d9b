// A PCD sterilizer's finished cycle as its record names it: stored under the record's own
// work-order code, once, whatever the live code shows meanwhile; waits that end only on evidence;
// and one notice when a cycle cannot be taken for several polls in a row.

#include <gtest/gtest.h>

#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/pcd_handshake.h"
#include "core/links/pcd_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"

namespace pcd_cycle_record_test {

namespace {

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

// PCD One (station 5) and, when asked for, PCD Two (station 6) on one line; both end their first
// cycle OK at 110 s (work orders ZZ0100001 and ZZ0200001).
struct Line_Fixture {
    explicit Line_Fixture(bool two_stations = false)
        : plant(two_stations ? QStringList{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1", "PCD Two,2,6,1,F2"}
                             : QStringList{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1"}) {
        test_clock_ms = 0;
        Set_Hand_Over_Clock(Test_Clock);
        Set_PCD_Handshake_Clock(Test_Clock);
        plant.Step(111);
        for (const char* id : {"S1", "S2"})
            if (two_stations || QString(id) == "S1") plant.Poke(id, "F901", 0);
    }
    // Polls machine `machine` and gives what the main window and the viewers saw meanwhile.
    std::string Poll(int16_t machine = 1) {
        plant.window.log.clear();
        Poll_PCD_Sterilizer(machine);
        return Seen_Without_Repaints(plant.window.log);
    }
    // Whether a poll of machine 1 reads the cycle record.
    bool Poll_Reads_Record() {
        const qsizetype from = plant.saia.Line().Sent.size();
        Poll();
        return Reads_PCD_Record(PCD_Requests_Since(plant, from));
    }
    int32_t Flag(int flag, const char* id = "S1") { return Peek(plant, id, QStringLiteral("F%1").arg(flag)); }
    QString Trace() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }

    Link_Plant plant;
    // The links open with an operator of their own, before this test's operator takes over.
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

QString Starved_Notice() { return Get_Text(690) + "\r\n" + Get_Text(402) + ": PCD One"; }

// The station address lines of the cycles in an archive file, in file order.
QStringList Stations_In(const Link_Plant& plant, const QString& name) {
    QStringList stations;
    for (const QString& line : Archive_Lines(plant, name))
        if (line.startsWith(Get_Text(67) + ": ")) stations << line.mid(Get_Text(67).size() + 2);
    return stations;
}

}  // namespace

TEST(PCDCycleRecord, a_cycle_whose_live_code_is_blank_or_changed_is_archived_once_under_its_records_code) {
    for (const QByteArray& live : {QByteArray(), QByteArray("AB0002")}) {
        Line_Fixture f;
        Set_PCD_Code(f.plant, "S1", "AB0001");
        Set_PCD_Live_Code(f.plant, "S1", live);
        Put_Archive_File(f.plant, "AB0001.VRK", "");
        Put_Archive_File(f.plant, "AB0002.VRK", "");
        Auto_Print_Steril_Graph = 1;
        Debug = false;

        EXPECT_EQ(f.Poll(), Seen({"timer off", "load Graph AB0001", "print Graph", "timer on"})) << live.data();
        EXPECT_EQ(f.Flag(902), 0) << live.data();
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "AB0001.VRK"), 50), 1) << live.data();
        EXPECT_TRUE(Archive_Lines(f.plant, "AB0002.VRK").isEmpty()) << live.data();
        // On record whatever [Debug] says: the file the cycle went into, and the live code beside it.
        const QString trace = f.Trace();
        EXPECT_TRUE(trace.contains("'AB0001'") && trace.contains("'" + QString(live) + "'")) << trace.toStdString();
        for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(f.Poll_Reads_Record()) << live.data();
        EXPECT_TRUE(f.script.Done());
    }
}

TEST(PCDCycleRecord, the_operators_request_after_the_machine_moved_on_stores_the_last_cycle_under_its_code) {
    Line_Fixture f;
    Set_PCD_Code(f.plant, "S1", "AB0001");
    Put_Archive_File(f.plant, "AB0001.VRK", "");
    // The flag was taken while the program was not running; the operator keyed in the next load.
    f.plant.Poke("S1", "F902", 0);
    Set_PCD_Live_Code(f.plant, "S1", "AB0002");
    Sterilizers[1].Download_Ok_Request = true;

    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_FALSE(Sterilizers[1].Download_Ok_Request);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "AB0001.VRK"), 50), 1);
    for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(f.Poll_Reads_Record());
}

TEST(PCDCycleRecord, a_record_met_again_is_a_repeat_until_its_flag_is_seen_clear_then_stale_until_replaced) {
    Line_Fixture f;
    Set_PCD_Code(f.plant, "S1", "AB0001");
    Put_Archive_File(f.plant, "AB0001.VRK", "");
    // The first reset does not reach the machine: the same cycle is offered again and only
    // acknowledged.
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
    f.Poll();
    ASSERT_EQ(f.Flag(902), 1);
    f.Poll();
    EXPECT_EQ(f.Flag(902), 0);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "AB0001.VRK"), 50), 1);

    // Seen clear, then raised again before the controller has written the next cycle's record: its
    // header tells it, without a download.
    f.Poll();
    f.plant.Poke("S1", "F902", 1);
    EXPECT_FALSE(f.Poll_Reads_Record());
    EXPECT_EQ(f.Flag(902), 1);
    // Not read again within the minute, and nothing told before the wait's bound: the controller
    // may write its record a little after its flag.
    for (int poll = 2; poll <= 5; ++poll) EXPECT_FALSE(f.Poll_Reads_Record());
    test_clock_ms += kPCD_Stale_Bound_Ms - 60'000;
    EXPECT_FALSE(f.Poll_Reads_Record());
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    // Then it is read whole: the same record, its flag read clear since its reset, is not reset;
    // one notice says so.
    test_clock_ms += 60'000;
    EXPECT_TRUE(f.Poll_Reads_Record());
    EXPECT_EQ(Pending_Operator_Notices().size(), 1);
    test_clock_ms += 60'000;
    EXPECT_FALSE(f.Poll_Reads_Record());
    test_clock_ms += kPCD_Stale_Bound_Ms;
    f.Poll();
    EXPECT_EQ(Pending_Operator_Notices().size(), 1);
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Flag(902), 1);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "AB0001.VRK"), 50), 1);

    // The controller writes its new record: the next try stores it and acknowledges it.
    Set_PCD_Record_Times(f.plant, "S1", 101500, 103000);
    test_clock_ms += 60'000;
    f.Poll();
    EXPECT_EQ(f.Flag(902), 0);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "AB0001.VRK"), 50), 2);
}

TEST(PCDCycleRecord, a_cycle_not_taken_on_five_polls_in_a_row_brings_one_notice_naming_the_machine) {
    struct Case {
        const char* what;
        std::function<void(Line_Fixture&)> fault;
    } cases[] = {
        {"every third request late: the confirming read times out",
         [](Line_Fixture& f) { f.plant.Machine("S1").Faults().Add_Repeating_Fault(Call_Fault_Kind::Late, 3); }},
        {"the record's result is not the flag's: the download ends out of step",
         [](Line_Fixture& f) { Set_PCD_Record_Result(f.plant, "S1", false); }},
    };
    for (const Case& c : cases) {
        Line_Fixture f;
        c.fault(f);
        // No box inside a poll: the scripted operator fails the test on any.
        for (int poll = 1; poll <= 4; ++poll) f.Poll();
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << c.what;
        f.Poll();
        EXPECT_EQ(Pending_Operator_Notices(), QStringList{Starved_Notice()}) << c.what;
        for (int poll = 6; poll <= 10; ++poll) f.Poll();
        EXPECT_EQ(Pending_Operator_Notices(), QStringList{Starved_Notice()}) << c.what;
        EXPECT_TRUE(f.Trace().contains(QString(Starved_Notice()).replace("\r\n", " "))) << c.what;
        // Shown once, between polls, in the window that lets the polls go on.
        f.script.Expect_Message(Starved_Notice(), Icon_Exclamation);
        Show_Operator_Notices();
        EXPECT_EQ(f.script.Notice_Windows(), 1) << c.what;
        EXPECT_TRUE(f.script.Done()) << c.what;
        EXPECT_EQ(f.Flag(902), 1) << c.what;
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << c.what;
    }
}

TEST(PCDCycleRecord, a_failed_or_unconfirmed_flag_read_keeps_a_waiting_cycle_waiting_without_a_question) {
    struct Case {
        const char* what;
        int failing_call;
    } cases[] = {{"the flag read fails", 1}, {"the confirming read fails", 3}};
    for (const Case& c : cases) {
        Line_Fixture f;
        Set_PCD_Code(f.plant, "S1", "K123");
        Put_Archive_File(f.plant, "K123.VRK", "");
        // Calls: flags, registers, the flags again, the record's code, then the download's count.
        f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 5);
        f.script.Expect_Question(Download_Retry_Question("PCD One", "K123"), false, Icon_Exclamation)
            .Expect_Question(Link_Wait_Question("PCD One", "K123"), true, Icon_Exclamation);
        f.Poll();
        ASSERT_TRUE(f.script.Done()) << c.what;
        ASSERT_EQ(f.Flag(902), 1) << c.what;

        f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, c.failing_call);
        f.Poll();
        // Still waiting: no download and no question within the minute, then a silent one.
        test_clock_ms += 30'000;
        EXPECT_FALSE(f.Poll_Reads_Record()) << c.what;
        test_clock_ms += 31'000;
        EXPECT_TRUE(f.Poll_Reads_Record()) << c.what;
        EXPECT_EQ(f.Flag(902), 0) << c.what;
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "K123.VRK"), 50), 1) << c.what;
    }
}

TEST(PCDCycleRecord, two_stations_on_one_work_order_with_the_first_ones_reset_lost_archive_each_cycle_once) {
    struct Case {
        QByteArray code;
        QStringList stations;  // in the file at the end
    } cases[] = {{"AB0001", {"5", "6"}}, {"ZZ0042", {"6"}}};
    for (const Case& c : cases) {
        Line_Fixture f(true);
        Set_PCD_Code(f.plant, "S1", c.code);
        Set_PCD_Code(f.plant, "S2", c.code);
        if (!c.code.startsWith("ZZ")) Put_Archive_File(f.plant, c.code + ".VRK", "");
        f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
        f.Poll(1);
        ASSERT_EQ(f.Flag(902, "S1"), 1) << c.code.data();
        f.Poll(2);
        EXPECT_EQ(f.Flag(902, "S2"), 0) << c.code.data();
        f.Poll(1);
        EXPECT_EQ(f.Flag(902, "S1"), 0) << c.code.data();
        EXPECT_EQ(Stations_In(f.plant, c.code + ".VRK"), c.stations) << c.code.data();
    }
}

}  // namespace pcd_cycle_record_test
