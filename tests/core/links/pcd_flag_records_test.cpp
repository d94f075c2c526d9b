// Each finished flag of a PCD sterilizer keeps its own record: handling one flag's cycle never
// erases what is known of the other's, a flag raised over the record the other flag names is never
// acknowledged on it, a record kept without a digest is never the same on its header alone, and a
// clear read this run saw counts whatever is recorded.

#include "pcd_station_fixture.h"

namespace pcd_flag_records_test {

using namespace pcd_station_fixture;

namespace {

constexpr char kFirst_Start[] = "15/03/24 09:30:15";
constexpr char kNext_Start[] = "15/03/24 10:30:15";


// The controller, its F902 still raised, runs a failed cycle an hour later and raises F903.
void Failed_Cycle_Beside_F902(Station_Fixture& f) {
    f.Station().Set_Cycle_Store(f.Next_Record());
    Set_PCD_Record_Result(f.plant, "S1", false);
    f.plant.Poke("S1", "F902", 1);
    f.plant.Poke("S1", "F903", 1);
}

// HANDSHAKES.DAT as an earlier version wrote it: one record, naming its flag, with no count and no
// digest.
void Earlier_Version_Memory(Station_Fixture& f) {
    const QString name = QLatin1String(kMachine_Memory_File);
    QList<QByteArray> lines = f.plant.dir.Read(name).split('\n');
    for (QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && fields[1] == "PCD F902 record")
            line = fields[0] + "\tPCD acknowledged record\t" + fields[2].split(';').mid(0, 3).join(';') + ";902\r";
    }
    f.plant.dir.Write(name, lines.join('\n'));
}

// The next record under the first one's header: the same start, other samples.
void Next_Record_Under_The_Same_Header(Station_Fixture& f) {
    f.Station().Set_Cycle_Store(Steady_Record(f.first_record, 93015, 250, 1300));
    f.plant.Poke("S1", "F902", 1);
}

enum class Outcome { Reset, Told, Stored };

}  // namespace

// A flag raised over a record some flag was handled for waits, untold and not reset, until the
// bound; then its own cycle's repeat is reset again, a record read clear since is told (notice 694
// names the flag and the record it stands over), and a record nothing proves is downloaded.
TEST(PCDFlagRecords, a_flag_over_a_record_dealt_with_is_decided_at_the_bound_by_its_own_record) {
    struct Road {
        const char* what;
        std::function<void(Station_Fixture&)> to_raise;
        int flag;         // the flag that waits
        int sections;     // stored before the wait
        Outcome outcome;  // at the bound
        const char* over = "";  // the start of the record it is told over
    };
    const Road roads[] = {
        {"a reset lost at a stop, then a failed cycle under F903",
         [](Station_Fixture& f) {
             f.Stop_At_The_Reset();
             Failed_Cycle_Beside_F902(f);
             f.Poll();
             f.Poll();
         },
         902, 2, Outcome::Reset},
        {"the same with F902 read clear before it rose again",
         [](Station_Fixture& f) {
             f.Stop_At_The_Reset();
             f.plant.Poke("S1", "F902", 0);
             f.Poll();
             Failed_Cycle_Beside_F902(f);
             f.Poll();
             f.Poll();
         },
         902, 2, Outcome::Told, kNext_Start},
        {"F903 raised over F902's stored record",
         [](Station_Fixture& f) {
             f.Poll();
             f.Poll();
             f.plant.Poke("S1", "F903", 1);
         },
         903, 1, Outcome::Told, kFirst_Start},
        {"the memory lost, the flag read clear, then raised over the record stored",
         [](Station_Fixture& f) {
             f.Poll();
             QFile::remove(f.plant.dir.Path(QLatin1String(kMachine_Memory_File)));
             f.Restart();
             f.plant.Poke("S1", "F902", 0);
             f.Poll();
             f.plant.Poke("S1", "F902", 1);
             f.Poll();  // found in the archive: it waits
         },
         902, 1, Outcome::Told, kFirst_Start},
        {"an earlier version's line, then a next record under the same header",
         [](Station_Fixture& f) {
             f.Poll();
             f.Poll();
             Earlier_Version_Memory(f);
             f.Restart();
             Next_Record_Under_The_Same_Header(f);
         },
         902, 1, Outcome::Stored},
        {"a record given up unread, then a next record under the same header",
         [](Station_Fixture& f) {
             // Calls: flags, registers, the flags again, the record's header, then its count.
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 5);
             f.script.Expect_Question(Download_Retry_Question("PCD One", "AB0001"), false, Icon_Exclamation)
                 .Expect_Question(Link_Wait_Question("PCD One", "AB0001"), false, Icon_Exclamation);
             f.Poll();
             f.Poll();
             Next_Record_Under_The_Same_Header(f);
         },
         902, 0, Outcome::Stored},
    };
    for (const Road& road : roads) {
        Station_Fixture f;
        road.to_raise(f);
        ASSERT_TRUE(f.script.Done()) << road.what;
        ASSERT_EQ(f.Sections(), road.sections) << road.what;
        ASSERT_EQ(f.Flag(road.flag), 1) << road.what;
        EXPECT_EQ(f.Flag(road.flag == 902 ? 903 : 902), 0) << road.what;
        Reset_Operator_Notices();

        const qint64 raised_at = test_clock_ms;
        while (test_clock_ms + 30'000 < raised_at + kPCD_Stale_Bound_Ms) {
            EXPECT_FALSE(f.Poll_Reads_Record()) << road.what;
            test_clock_ms += 27'000;
        }
        EXPECT_EQ(f.Flag(road.flag), 1) << road.what;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
        test_clock_ms = raised_at + kPCD_Stale_Bound_Ms + 1'000;
        f.Poll();
        for (int poll = 0; poll < 5; ++poll) {
            test_clock_ms += 57'000;
            f.Poll();
        }
        const QString flag = QStringLiteral("F%1").arg(road.flag);
        switch (road.outcome) {
            case Outcome::Reset:
                EXPECT_EQ(f.Flag(road.flag), 0) << road.what;
                EXPECT_EQ(f.Sections(), road.sections) << road.what;
                EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
                EXPECT_TRUE(f.Trace().contains(flag + ", cycle of " + kFirst_Start)) << road.what;
                break;
            case Outcome::Told:
                EXPECT_EQ(f.Flag(road.flag), 1) << road.what;
                EXPECT_EQ(f.Sections(), road.sections) << road.what;
                EXPECT_EQ(Pending_Operator_Notices(), QStringList{Stale_Notice(road.over, flag)}) << road.what;
                break;
            case Outcome::Stored:
                EXPECT_EQ(f.Flag(road.flag), 0) << road.what;
                EXPECT_EQ(f.Sections(), road.sections + 1) << road.what;
                EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
                break;
        }
        EXPECT_TRUE(f.script.Done()) << road.what;
    }
}

// The memory keeps a record per flag under names of its own; an earlier version's single record is
// read as the record of the flag it names and not left beside the new ones once a record is written.
TEST(PCDFlagRecords, an_earlier_versions_record_is_read_as_its_flags_and_then_replaced) {
    Station_Fixture f;
    f.Poll();
    f.Poll();
    Earlier_Version_Memory(f);
    f.Restart();
    const QString name = QLatin1String(kMachine_Memory_File);
    ASSERT_TRUE(f.plant.dir.Read(name).contains("PCD acknowledged record"));
    // F903's cycle: its record is written, F902's earlier one moves to its own name.
    f.Station().Set_Cycle_Store(f.Next_Record());
    Set_PCD_Record_Result(f.plant, "S1", false);
    f.plant.Poke("S1", "F903", 1);
    f.Poll();
    EXPECT_EQ(f.Flag(903), 0);
    const QByteArray memory = f.plant.dir.Read(name);
    EXPECT_FALSE(memory.contains("PCD acknowledged record"));
    EXPECT_TRUE(memory.contains("PCD F902 record"));
    EXPECT_TRUE(memory.contains("PCD F903 record"));
    // F902 raised again over F903's record is not acknowledged on it.
    f.plant.Poke("S1", "F902", 1);
    for (int poll = 0; poll < 4; ++poll) EXPECT_FALSE(f.Poll_Reads_Record());
    EXPECT_EQ(f.Flag(902), 1);
}

// The disk says the record was handled with no byte of its reset sent; while "reset begun" cannot
// be put on disk over it, no reset is sent: after a restart, "handled" would take a later offer
// for this one.
TEST(PCDFlagRecords, no_reset_is_sent_while_its_beginning_cannot_be_recorded_over_a_handled_record) {
    Station_Fixture f;
    {
        Stop_At_Reset stop(f.plant, Link_Error_Not_Sent);
        f.Poll();
    }
    ASSERT_EQ(f.Flag(902), 1);
    const QString path = f.plant.dir.Path(QLatin1String(kMachine_Memory_File));
    ASSERT_TRUE(f.plant.dir.Read(QLatin1String(kMachine_Memory_File)).contains(";handled;"));
    ASSERT_TRUE(QFile::rename(path, path + ".kept"));
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    for (int poll = 0; poll < 3; ++poll) f.Poll();
    EXPECT_EQ(f.Flag(902), 1);
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QFile::rename(path + ".kept", path));
    f.Poll();
    EXPECT_EQ(f.Flag(902), 0);
    EXPECT_EQ(f.Sections(), 1);
    EXPECT_TRUE(f.plant.dir.Read(QLatin1String(kMachine_Memory_File)).contains(";reset answered;"));
    EXPECT_TRUE(f.script.Done());
}

// A lost reset of F901 brings no second WORK ORDER ACCEPTED box for the same work order.
TEST(PCDFlagRecords, a_work_order_accepted_is_shown_once) {
    Station_Fixture f;
    f.Poll();  // the finished cycle out of the way
    f.Poll();
    Set_PCD_Live_Code(f.plant, "S1", "AB0002");
    f.plant.Poke("S1", "F901", 1);
    f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
    f.script.Expect_Message(Work_Order_Notice(343, "AB0002", "PCD One"), Icon_Information);
    f.Poll();
    EXPECT_EQ(f.Flag(901), 1);
    f.Poll();
    EXPECT_EQ(f.Flag(901), 0);
    EXPECT_TRUE(f.script.Done());
}

}  // namespace pcd_flag_records_test
