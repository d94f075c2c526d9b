// A PCD sterilizer's record whose dates do not show one cycle: while the previous record still
// stands in it, a rewrite under way, neither stored nor reset; otherwise stored as it reads once
// whole reads a minute apart agree. Through the simulated station and the real poll, on fake clocks.

#include "core/archive/pcd_download.h"
#include "core/links/pcd_flag_memory.h"
#include "pcd_station_fixture.h"

#include <random>

namespace pcd_rewrite_wait_test {

using namespace pcd_station_fixture;

namespace {

// The program stops and starts again on the same folder.
void Restart_Program() {
    Reset_PCD_Handshakes();
    Reset_Hand_Overs();
    Reset_Machine_Memory();
    Start_Clocks();
}

// The plant with PCD One running cycles of 100 s (every fifth fails), polled every few seconds on
// a line paced by the plant's clock.
struct Running_Plant {
    Running_Plant() {
        test_clock_ms = 0;
        Start_Clocks();
        Debug = false;
    }
    Pcd_Sterilizer_Model& Station() { return dynamic_cast<Pcd_Sterilizer_Model&>(plant.Machine("S1")); }
    bool Raised() { return Peek(plant, "S1", "F902") + Peek(plant, "S1", "F903") > 0; }
    // One poll `seconds` after the last; the cycles finished meanwhile are noted.
    void Poll(int seconds = 4) {
        test_clock_ms += 1'000 * seconds;
        plant.Step(seconds);
        if (Station().Finished_Cycles() > static_cast<int>(cycles.size())) cycles.push_back(Station().Last_Cycle());
        plant.Poke("S1", "F901", 0);  // the work order's acceptance is not what this is about
        Poll_PCD_Sterilizer(1);
    }
    // Each cycle's file holds one section: that cycle's whole record.
    void Expect_Each_Cycle_Stored_Once_Whole(const std::string& what) {
        EXPECT_EQ(Archive_Files(plant).size(), cycles.size()) << what;
        for (const Sterilizer_Cycle& cycle : cycles) {
            PCD_Download_Buffer = Pcd_Cycle_Record(cycle, Station().Factory_Number(), Station().Station());
            QString failure;
            const auto block = PCD_Cycle_Section(cycle.Ok, failure);
            ASSERT_TRUE(block) << what;
            const QStringList lines = Archive_Lines(plant, cycle.Order.Code + ".VRK");
            EXPECT_EQ(Section_Count(lines, 50), 1) << what << " " << cycle.Order.Code.toStdString();
            EXPECT_EQ(lines.mid(0, block->Lines.size()).join('\n').toStdString(),
                      block->Lines.join('\n').toStdString())
                << what << " " << cycle.Order.Code.toStdString();
        }
    }

    Link_Plant plant{{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1"}};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
    Paced_Line line{plant};
    std::vector<Sterilizer_Cycle> cycles;
};

}  // namespace

// The controller writes each record header first: the new header and count, then its trace
// records in two pieces, pausing between them. Six cycles, the fifth failed: each rewrite follows
// an OK cycle's record or the failed one's, with or without a restart of the program while the
// cycle runs, polled four seconds or one second apart. Nothing is stored or reset while the
// previous record stands in the record, and nothing is told.
TEST(PCDRewriteWait, a_record_written_header_first_with_pauses_is_stored_once_whole) {
    struct Road {
        int poll_seconds;
        bool restarts;
    };
    for (const double pause : {2.0, 5.0, 60.0, 90.0}) {
        for (const Road road : {Road{4, false}, Road{4, true}, Road{1, false}}) {
            const bool restarts = road.restarts;
            const std::string what = "pause " + std::to_string(static_cast<int>(pause)) + (restarts ? ", restarts" : "") +
                                     ", polls " + std::to_string(road.poll_seconds) + " s apart";
            Running_Plant p;
            // The first cycle's record is written whole: nothing was read of the machine before it.
            while (p.cycles.empty() || p.Raised()) p.Poll();
            ASSERT_EQ(Archive_Files(p.plant).size(), 1u) << what;
            p.Station().Set_Record_Pause(pause, 2);
            int polls_meeting_a_rewrite = 0;
            bool restarted_in_this_cycle = false;
            for (int poll = 0; poll < 8'000; ++poll) {
                if (p.cycles.size() >= 6 && !p.Raised() && !p.Station().Rewriting()) break;
                if (restarts && p.Station().State() == Cycle_State::Running && !restarted_in_this_cycle) {
                    Restart_Program();
                    restarted_in_this_cycle = true;
                }
                if (p.Station().State() != Cycle_State::Running) restarted_in_this_cycle = false;
                const auto files = Archive_Files(p.plant);
                p.Poll(road.poll_seconds);
                if (p.Station().Rewriting()) {
                    ++polls_meeting_a_rewrite;
                    EXPECT_TRUE(p.Raised()) << what << " poll " << poll;
                    EXPECT_EQ(Archive_Files(p.plant), files) << what << " poll " << poll;
                }
            }
            ASSERT_EQ(p.cycles.size(), 6u) << what;
            EXPECT_FALSE(p.cycles[4].Ok) << what;
            EXPECT_GE(polls_meeting_a_rewrite, 5) << what;
            p.Expect_Each_Cycle_Stored_Once_Whole(what);
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty())
                << what << " " << Pending_Operator_Notices().join(" | ").toStdString();
            EXPECT_TRUE(p.script.Done()) << what;
        }
    }
}

// Random roads: the controller writes each record header first in one to four pieces, pausing
// from one second to two minutes between them; the program restarts while cycles run, and resets
// are lost or their answers late. Whatever the road, each cycle is stored once whole, none is left
// raised, and no record is told as half written.
TEST(PCDRewriteWait, random_rewrites_restarts_and_lost_resets_store_each_cycle_once_whole) {
    const double pauses[] = {1, 3, 7, 30, 61, 100};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const auto Chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        const std::string what = "seed " + std::to_string(seed);
        Running_Plant p;
        while (p.cycles.empty() || p.Raised()) p.Poll();
        bool running_seen = false;
        for (int poll = 0; poll < 3'000; ++poll) {
            if (p.cycles.size() >= 5 && !p.Raised() && !p.Station().Rewriting()) break;
            const bool running = p.Station().State() == Cycle_State::Running;
            if (running && !running_seen) {
                // A new cycle: how its record will be written, and what befalls the program.
                p.Station().Set_Record_Pause(pauses[random() % std::size(pauses)], 1 + static_cast<int>(random() % 4));
                if (Chance(30)) Restart_Program();
                if (Chance(25)) p.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
                else if (Chance(25)) p.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Late, 1, true);
            }
            running_seen = running;
            p.Poll();
        }
        EXPECT_GE(p.cycles.size(), 5u) << what;
        EXPECT_FALSE(p.Raised()) << what;
        p.Expect_Each_Cycle_Stored_Once_Whole(what);
        const QString half_written = Get_Text(692).section(QStringLiteral("%3"), 1);
        for (const QString& notice : Pending_Operator_Notices()) EXPECT_FALSE(notice.contains(half_written)) << what;
        EXPECT_TRUE(p.script.Done()) << what;
    }
}

// A record whose last data block is still the previous record's when the controller is done:
// the flag stays raised and nothing is told before the bound; at the bound it is told once; the
// operator's request stores it as it reads.
TEST(PCDRewriteWait, a_final_record_that_keeps_the_previous_tail_is_told_once_then_stored_on_request) {
    Running_Plant p;
    while (p.cycles.empty() || p.Raised()) p.Poll();
    ASSERT_EQ(Archive_Files(p.plant).size(), 1u);
    p.Station().Set_Record_Keeps_Tail(true);
    while (p.cycles.size() < 2) p.Poll();
    const qint64 raised_at = test_clock_ms;
    while (test_clock_ms < raised_at + kPCD_Stale_Bound_Ms - 8'000) p.Poll();
    EXPECT_TRUE(p.Raised());
    EXPECT_EQ(Archive_Files(p.plant).size(), 1u);
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << Pending_Operator_Notices().join(" | ").toStdString();
    for (int poll = 0; poll < 200; ++poll) p.Poll();
    EXPECT_TRUE(p.Raised());
    EXPECT_EQ(Archive_Files(p.plant).size(), 1u);
    const QStringList notices = Pending_Operator_Notices();
    ASSERT_EQ(notices.size(), 1) << notices.join(" | ").toStdString();
    std::vector<int32_t> record = p.Station().Cycle_Store();
    PCD_Record_Header header;
    std::copy_n(record.begin(), PCD_Record_Header::kValues, header.Values.begin());
    EXPECT_EQ(notices[0], Get_Text(692).arg("PCD One", "F902", header.Start_Text()));

    Sterilizers[1].Download_Ok_Request = true;
    p.Poll();
    EXPECT_FALSE(p.Raised());
    const QString code = p.cycles[1].Order.Code;
    EXPECT_EQ(Section_Count(Archive_Lines(p.plant, code + ".VRK"), 50), 1);
    EXPECT_EQ(PCD_Download_Buffer, record);
    QStringList log;
    QString error;
    Read_Text_Lines(p.plant.dir.Path("QUENVAR.LOG"), log, error);
    EXPECT_EQ(log.filter("stored as it reads, as the operator asked").size(), 1);
    EXPECT_EQ(Pending_Operator_Notices().size(), 1);
    EXPECT_TRUE(p.script.Done());
}

// The controller's clock was set back during the cycle: its end reads an hour before its start.
// No previous record stands in it: stored as it reads once read whole the same a minute later,
// with no notice of polls that downloaded nothing; a record that changes meanwhile starts again.
TEST(PCDRewriteWait, a_record_whose_end_lies_before_its_start_is_stored_after_a_minute_of_equal_reads) {
    for (const bool changes : {false, true}) {
        Station_Fixture f;
        f.Set_End(150324, 83015);
        const int polls_in_a_minute = 20;  // three seconds apart
        int first_stored_at = -1;
        for (int poll = 1; poll <= 3 * polls_in_a_minute && first_stored_at < 0; ++poll) {
            if (changes && poll == polls_in_a_minute / 2) f.Set_End(150324, 83016);
            f.Poll();
            if (f.Sections() > 0) first_stored_at = poll;
        }
        const int expected_at = changes ? polls_in_a_minute / 2 + polls_in_a_minute : polls_in_a_minute + 1;
        EXPECT_EQ(first_stored_at, expected_at) << changes;
        EXPECT_EQ(f.Flag(902), 0) << changes;
        EXPECT_EQ(f.Sections(), 1) << changes;
        EXPECT_TRUE(Archive_Lines(f.plant, "AB0001.VRK").contains(changes ? "02 083016" : "02 083015")) << changes;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << changes;
        EXPECT_TRUE(f.script.Done()) << changes;
    }
}

// What a record read whole leaves of itself tells whether it still stands in a record read later:
// its end record value for value at the same place, or its values at every place of the later
// record's last block.
TEST(PCDRewriteWait, the_previous_record_stands_by_its_end_or_by_the_last_block_of_the_later_one) {
    Station_Fixture f;
    const std::vector<int32_t> previous = Steady_Record(f.first_record, 93015, 300, 1210);  // 316 values
    const PCD_Record_Marks marks = PCD_Record_Marks::Of(previous);
    ASSERT_EQ(marks.End_Place, 313);
    const auto With_Header = [&](std::vector<int32_t> values) {
        values[4] = 103015;
        return values;
    };
    const std::vector<int32_t> next = Steady_Record(f.first_record, 103015, 270, 1340);  // 286 values
    std::vector<int32_t> longer = With_Header(previous);
    longer.resize(340, 1);  // its end still where it was, more values after it
    std::vector<int32_t> shorter = With_Header(previous);
    shorter.resize(250);  // no end; its last block the previous one's values
    std::vector<int32_t> shorter_touched = shorter;
    shorter_touched[249] = 7;
    std::vector<int32_t> moved_end = With_Header(previous);
    moved_end.insert(moved_end.begin() + 20, 5);
    struct Case {
        const char* what;
        std::vector<int32_t> values;
        bool stands;
    };
    const Case cases[] = {
        {"a new header over the whole previous record", With_Header(previous), true},
        {"longer, the previous end at its place", longer, true},
        {"shorter, the last block still the previous one's", shorter, true},
        {"shorter, one value of the last block new", shorter_touched, false},
        {"the previous end one place on, the last block shifted", moved_end, false},
        {"the next record whole", next, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(marks.Stands_In(c.values), c.stands) << c.what;
}

}  // namespace pcd_rewrite_wait_test
