#include <gtest/gtest.h>

#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/pcd_handshake.h"
#include "core/links/link_busy.h"
#include "core/links/pcd_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"

namespace pcd_handshake_test {

namespace {

constexpr int16_t kPCD = 1;

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

// One PCD sterilizer (station 5, number 1): its first work order "ZZ0100001" comes at 10 s and its
// cycle ends at 110 s.
struct PCD_Fixture {
    // Polls the machine and gives what the main window and the viewers saw meanwhile.
    std::string Poll() {
        plant.window.log.clear();
        Poll_PCD_Sterilizer(kPCD);
        return Seen_Without_Repaints(plant.window.log);
    }
    int32_t Flag(int flag) { return Peek(plant, "S1", QStringLiteral("F%1").arg(flag)); }
    QString Trace() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }

    Link_Plant plant{{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001"}};
    // The links open with an operator of their own, before this test's operator takes over.
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

QString Result_Line(const QStringList& lines) {
    for (const QString& line : lines)
        if (line.startsWith(Get_Text(330))) return line;
    return QString();
}

}  // namespace

TEST(PCDHandshake, accepted_and_refused_work_orders_are_told_with_the_timer_off_and_their_flags_reset) {
    PCD_Fixture f;
    f.plant.Step(10);  // the first work order is accepted
    f.plant.Poke("S1", "F904", 1);
    f.script.Expect_Message(Work_Order_Notice(343, "ZZ0100001", "PCD One"), Icon_Information)
        .Expect_Message(Work_Order_Notice(344, "ZZ0100001", "PCD One"), Icon_Information);
    EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "message: " + Get_Text(343), "timer on", "timer off",
                                     "message: " + Get_Text(344), "timer on"})));
    EXPECT_EQ(f.Flag(901), 0);
    EXPECT_EQ(f.Flag(904), 0);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
}

TEST(PCDHandshake, a_finished_cycle_is_archived_once_its_flag_reset_and_the_machine_goes_on) {
    struct Case {
        const char* raised;
        double result_text;
    } cases[] = {{"F902", 331}, {"F903", 332}};
    for (const Case& c : cases) {
        PCD_Fixture f;
        f.plant.Step(10);
        f.plant.Poke("S1", "F901", 0);
        f.plant.Step(101);  // the cycle has ended OK
        if (QString(c.raised) == "F903") {
            f.plant.Poke("S1", "F902", 0);
            f.plant.Poke("S1", "F903", 1);
            Set_PCD_Record_Result(f.plant, "S1", false);
        }
        Auto_Print_Steril_Graph = 1;
        Auto_Print_Steril_Events = true;  // a PCD sterilizer prints no event list

        EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "load Graph ZZ0100001", "print Graph", "timer on"})))
            << c.raised;
        EXPECT_EQ(f.Flag(902) + f.Flag(903), 0) << c.raised;
        const QStringList lines = Archive_Lines(f.plant, "ZZ0100001.VRK");
        EXPECT_EQ(Section_Count(lines, 50), 1) << c.raised;
        EXPECT_TRUE(Result_Line(lines).endsWith(Get_Text(c.result_text))) << Result_Line(lines).toStdString();

        f.plant.Step(1);
        EXPECT_EQ(f.plant.Machine("S1").State(), Cycle_State::Idle) << c.raised;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.raised;
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "ZZ0100001.VRK"), 50), 1) << c.raised;
    }
}

TEST(PCDHandshake, a_zz_code_file_is_replaced_by_the_new_cycle_and_a_lower_case_zz_file_is_appended_to) {
    PCD_Fixture f;
    f.plant.Step(111);
    f.plant.Poke("S1", "F901", 0);
    Put_Archive_File(f.plant, "ZZ0042.VRK", "earlier cycle\r\n");
    Put_Archive_File(f.plant, "zz0042.VRK", "earlier cycle\r\n");

    Set_PCD_Code(f.plant, "S1", "ZZ0042");
    f.Poll();
    QStringList lines = Archive_Lines(f.plant, "ZZ0042.VRK");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(Section_Number(lines.first()), 50);
    EXPECT_EQ(Section_Count(lines, 50), 1);

    f.plant.Poke("S1", "F902", 1);
    Set_PCD_Code(f.plant, "S1", "zz0042");
    f.Poll();
    EXPECT_TRUE(f.plant.dir.Read("archive/zz0042.VRK").startsWith("earlier cycle\r\n"));
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "zz0042.VRK"), 50), 1);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "ZZ0042.VRK"), 50), 1);
}

TEST(PCDHandshake, a_record_without_a_work_order_code_is_given_up_with_one_notice_whatever_the_live_code_shows) {
    for (const QByteArray& live : {QByteArray(), QByteArray("K124")}) {
        PCD_Fixture f;
        test_clock_ms = 0;
        Set_PCD_Handshake_Clock(Test_Clock);
        Debug = false;
        f.plant.Step(111);  // F902 raised
        f.plant.Poke("S1", "F901", 0);
        Set_PCD_Code(f.plant, "S1", "");  // a test cycle run without a work order...
        Set_PCD_Live_Code(f.plant, "S1", live);  // ...and the next load keyed in meanwhile, or none
        Put_Archive_File(f.plant, "K124.VRK", "");

        // Nothing is known of this machine yet: the record may be one given up before a restart.
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << live.data();
        EXPECT_EQ(f.Flag(902), 1) << live.data();
        test_clock_ms += kPCD_Stale_Bound_Ms - 1;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << live.data();
        EXPECT_EQ(f.Flag(902), 1) << live.data();
        test_clock_ms += 1;
        f.plant.Poke("S1", "F904", 1);
        const qsizetype from = f.plant.saia.Line().Sent.size();
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << live.data();
        const QString notice = Get_Text(694.5).arg("PCD One", QString(live));
        EXPECT_EQ(Pending_Operator_Notices(), QStringList{notice}) << live.data();
        EXPECT_TRUE(f.Trace().contains(notice)) << live.data();
        EXPECT_EQ(f.Flag(902), 0) << live.data();
        EXPECT_EQ(f.Flag(904), 1) << live.data();  // the later events wait for the next turn
        // The header told it, read twice alike with the count and the last block: the record was
        // not read whole.
        const int32_t last_block = 4100 + (Peek(f.plant, "S1", "R2050") - 1) / 96;
        ASSERT_GT(last_block, 4100) << live.data();
        QStringList block_reads;
        for (const Sbus_Request& r : PCD_Requests_Since(f.plant, from))
            if (r.Command == Sbus_Read_Data_Block) block_reads << QStringLiteral("DB%1").arg(r.Address);
        const QString last = QStringLiteral("DB%1").arg(last_block);
        EXPECT_EQ(block_reads.count("DB4100"), 2) << live.data();
        EXPECT_GE(block_reads.count(last), 2) << live.data();
        EXPECT_EQ(block_reads.count("DB4100") + block_reads.count(last), block_reads.size()) << live.data();
        EXPECT_EQ(Archive_Lines(f.plant, "K124.VRK"), QStringList{}) << live.data();

        f.script.Expect_Message(Work_Order_Notice(344, QString(live), "PCD One"), Icon_Information);
        f.Poll();
        EXPECT_EQ(f.Flag(904), 0) << live.data();
        // The next cycle without a work order is given up at once: this one is known.
        f.plant.Poke("S1", "DB4100:4", 101500);
        f.plant.Poke("S1", "F902", 1);
        f.Poll();
        EXPECT_EQ(f.Flag(902), 0) << live.data();
        EXPECT_EQ(Pending_Operator_Notices(), (QStringList{notice, notice})) << live.data();
        EXPECT_EQ(Archive_Files(f.plant), QStringList{"K124.VRK"}) << live.data();
        EXPECT_TRUE(f.script.Done()) << live.data();
    }
}

TEST(PCDHandshake, a_failed_download_is_retried_on_yes_and_given_up_on_no_without_printing) {
    for (const bool retry : {true, false}) {
        PCD_Fixture f;
        f.plant.Step(111);
        f.plant.Poke("S1", "F901", 0);
        Set_PCD_Code(f.plant, "S1", "K123");
        Put_Archive_File(f.plant, "K123.VRK", "");
        Auto_Print_Steril_Graph = 2;
        // Calls: flags, registers, the flags again, the record's code, then the download's count
        // register.
        f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 5);
        const QString again = Download_Retry_Question("PCD One", "K123");
        f.script.Expect_Question(again, retry, Icon_Exclamation);
        // A link fault answered No leaves the cycle on the machine unless it is given up for good.
        const QString keeps = Link_Wait_Question("PCD One", "K123");
        if (!retry) f.script.Expect_Question(keeps, false, Icon_Exclamation);

        // Given up, the work order's file holds earlier cycles only: nothing of it is printed as this one.
        const QStringList printed = retry ? QStringList{"load Graph K123", "print 240mm/h Graph"}
                                          : QStringList{"question: " + keeps};
        EXPECT_EQ(f.Poll(),
                  Seen(QStringList{"timer off", "question: " + again} + printed + QStringList{"timer on"}))
            << retry;
        EXPECT_EQ(f.Flag(902), 0) << retry;
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "K123.VRK"), 50), retry ? 1 : 0);
    }
}

TEST(PCDHandshake, events_wait_on_the_controller_while_its_registers_cannot_be_read) {
    PCD_Fixture f;
    f.plant.Step(111);  // F901 and F902 both set
    Sterilizers[kPCD].Download_Failed_Request = true;
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 2);
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(f.Flag(901), 1);
    EXPECT_EQ(f.Flag(902), 1);
    EXPECT_TRUE(Sterilizers[kPCD].Download_Failed_Request);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());

    // The next good turn serves them with the code it has just read: the accepted box first, then
    // the finished cycle (which also takes the failed request with it).
    f.script.Expect_Message(Work_Order_Notice(343, "ZZ0100001", "PCD One"), Icon_Information);
    EXPECT_EQ(f.Poll(),
              Seen({"timer off", "message: " + Get_Text(343), "timer on", "timer off", "timer on"}));
    EXPECT_EQ(f.Flag(901) + f.Flag(902), 0);
    EXPECT_FALSE(Sterilizers[kPCD].Download_Failed_Request);
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, "ZZ0100001.VRK"), 50), 1);
}

TEST(PCDHandshake, a_request_is_served_when_the_flags_cannot_be_read_and_resets_the_finished_flag) {
    PCD_Fixture f;
    f.plant.Step(111);
    f.plant.Poke("S1", "F901", 0);
    f.plant.Poke("S1", "F902", 0);
    f.plant.Step(1);  // the machine goes on; its store keeps the last cycle
    f.plant.Poke("S1", "F902", 1);  // shows that the served request writes the flag "0"
    Sterilizers[kPCD].Download_Ok_Request = true;
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    f.Poll();
    EXPECT_FALSE(Sterilizers[kPCD].Download_Ok_Request);
    EXPECT_EQ(f.Flag(902), 0);
    const QStringList lines = Archive_Lines(f.plant, "ZZ0100001.VRK");
    EXPECT_EQ(Section_Count(lines, 50), 1);
    EXPECT_TRUE(Result_Line(lines).endsWith(Get_Text(331)));
}

TEST(PCDHandshake, with_the_handshake_off_no_flag_is_read_and_no_request_served) {
    PCD_Fixture f;
    f.plant.Step(111);
    Sterilizers[kPCD].Handshake_Enabled = false;
    Sterilizers[kPCD].Download_Ok_Request = true;
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_TRUE(Sterilizers[kPCD].Download_Ok_Request);
    EXPECT_EQ(f.Flag(902), 1);
}

}  // namespace pcd_handshake_test
