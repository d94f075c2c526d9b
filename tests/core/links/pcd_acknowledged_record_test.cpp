// A PCD sterilizer's flag raised again over the record the program last dealt with: only its
// reset repeated while the polls since prove it the same offer, otherwise left raised and told
// once, across restarts too; and a record the controller rewrites while it is read is never stored.

#include "pcd_station_fixture.h"

namespace pcd_acknowledged_record_test {

using namespace pcd_station_fixture;

TEST(PCDAcknowledgedRecord, a_reset_that_did_not_take_is_repeated_without_a_download_or_a_word) {
    for (const int lost : {1, 3}) {
        Station_Fixture f;
        for (int write = 1; write <= lost; ++write)
            f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, write, true);
        EXPECT_TRUE(f.Poll_Reads_Record()) << lost;
        for (int poll = 1; poll <= lost; ++poll) {
            ASSERT_EQ(f.Flag(902), 1) << lost;
            EXPECT_FALSE(f.Poll_Reads_Record()) << lost;
        }
        EXPECT_EQ(f.Flag(902), 0) << lost;
        EXPECT_EQ(f.Sections(), 1) << lost;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << lost;
        EXPECT_TRUE(f.script.Done()) << lost;
    }
}

TEST(PCDAcknowledgedRecord, a_stop_between_the_store_and_its_memory_write_is_only_acknowledged_after_the_restart) {
    for (const bool earlier_cycle : {false, true}) {
        Station_Fixture f;
        if (earlier_cycle) {  // the program has dealt with a cycle before this one
            f.Poll();
            f.Poll();
            f.Station().Set_Cycle_Store(f.Next_Record());
            f.plant.Poke("S1", "F902", 1);
        }
        const int sections = f.Sections();
        // What is on disk when the stop comes: the cycle in the archive, HANDSHAKES.DAT as it was
        // when the store ended, and the flag still raised (the reset was never written).
        QByteArray memory;
        {
            Memory_When_Stored stop(f.plant, f.prompts);
            f.Poll();
            memory = stop.memory;
        }
        ASSERT_FALSE(memory.isEmpty()) << earlier_cycle;
        ASSERT_EQ(f.Sections(), sections + 1) << earlier_cycle;
        f.plant.dir.Write(QLatin1String(kMachine_Memory_File), memory);
        f.plant.Poke("S1", "F902", 1);
        f.Restart();

        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << earlier_cycle;
        EXPECT_EQ(f.Flag(902), 0) << earlier_cycle;
        EXPECT_EQ(f.Sections(), sections + 1) << earlier_cycle;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << earlier_cycle;
        EXPECT_TRUE(f.script.Done()) << earlier_cycle;
    }
}

// A flag left raised over a record without proof of what it offers: no download and no word
// before the bound; then the record read whole decides. Read clear since its reset, the same
// record is left raised and told once; never read clear since (a kill, a stop, a lost line), its
// flag still offers it and is reset.
TEST(PCDAcknowledgedRecord, a_flag_raised_again_without_proof_of_a_repeat_waits_then_the_whole_record_decides) {
    enum class Outcome { Repeat_At_Once, Reset_At_Bound, Told_At_Bound, Stored_At_Bound };
    struct Road {
        const char* what;
        std::function<void(Station_Fixture&)> to_raise_again;
        QString start;  // of the record the notice names
        Outcome outcome;
    };
    const QString first = "15/03/24 09:30:15";
    const Road roads[] = {
        {"a kill right after the reset",
         [](Station_Fixture& f) {
             f.Poll();
             f.Restart();
             f.plant.Poke("S1", "F902", 1);
         },
         first, Outcome::Reset_At_Bound},
        {"a normal close after the flag read clear",
         [](Station_Fixture& f) {
             f.Poll();
             f.Poll();
             f.Restart();
             f.plant.Poke("S1", "F902", 1);
         },
         first, Outcome::Told_At_Bound},
        {"a stop as the reset is begun",
         [](Station_Fixture& f) { f.Stop_At_The_Reset(); },
         first, Outcome::Reset_At_Bound},
        {"an answered reset, the line down, then the flag raised",
         [](Station_Fixture& f) {
             f.Poll();
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);
             f.Poll();
             f.plant.Poke("S1", "F902", 1);
             f.Poll();
             f.Station().Faults().Clear();
         },
         first, Outcome::Reset_At_Bound},
        {"the same with the reset's answer lost",
         [](Station_Fixture& f) {
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Late, 1, true);
             f.Poll();
             ASSERT_EQ(f.Flag(902), 0);  // the reset took; its answer came too late
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);
             f.Poll();
             f.plant.Poke("S1", "F902", 1);
             f.Poll();
             f.Station().Faults().Clear();
         },
         first, Outcome::Repeat_At_Once},
        {"a box holding the polls past the repeat window after a lost reset",
         [](Station_Fixture& f) {
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
             f.Poll();
             test_clock_ms += 130'000;
         },
         first, Outcome::Reset_At_Bound},
        {"an empty store raised again",
         [](Station_Fixture& f) {
             f.Poll();
             f.Poll();
             f.Station().Set_Cycle_Store({});
             f.plant.Poke("S1", "F902", 1);
             f.Poll();
             ASSERT_EQ(f.Flag(902), 0);
             f.Poll();
             f.plant.Poke("S1", "F902", 1);
         },
         "00/00/00 00:00:00", Outcome::Told_At_Bound},
        {"a give-up after a failed count read",
         [](Station_Fixture& f) {
             // Calls: flags, registers, the flags again, the record's header, then its count.
             f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 5);
             f.script.Expect_Question(Download_Retry_Question("PCD One", "AB0001"), false, Icon_Exclamation)
                 .Expect_Question(Link_Wait_Question("PCD One", "AB0001"), false, Icon_Exclamation);
             f.Poll();
             ASSERT_EQ(f.Flag(902), 0);
             f.Poll();
             f.plant.Poke("S1", "F902", 1);
         },
         first, Outcome::Stored_At_Bound},
    };
    for (const Road& road : roads) {
        Station_Fixture f;
        road.to_raise_again(f);
        ASSERT_TRUE(f.script.Done()) << road.what;
        const int sections = f.Sections();
        if (road.outcome == Outcome::Repeat_At_Once) {
            EXPECT_FALSE(f.Poll_Reads_Record()) << road.what;
            EXPECT_EQ(f.Flag(902), 0) << road.what;
            EXPECT_EQ(f.Sections(), sections) << road.what;
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
            continue;
        }
        ASSERT_EQ(f.Flag(902), 1) << road.what;

        // Left raised and not downloaded, nothing told, until the bound.
        const qint64 raised_at = test_clock_ms;
        while (test_clock_ms + 30'000 < raised_at + kPCD_Stale_Bound_Ms) {
            EXPECT_FALSE(f.Poll_Reads_Record()) << road.what;
            test_clock_ms += 27'000;
        }
        EXPECT_EQ(f.Flag(902), 1) << road.what;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
        test_clock_ms = raised_at + kPCD_Stale_Bound_Ms + 1'000;
        EXPECT_TRUE(f.Poll_Reads_Record()) << road.what;
        if (road.outcome == Outcome::Stored_At_Bound) {
            // Given up unread, nothing proves it the record dealt with: the archive does not hold it.
            EXPECT_EQ(f.Flag(902), 0) << road.what;
            EXPECT_EQ(f.Sections(), sections + 1) << road.what;
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
            continue;
        }
        EXPECT_EQ(f.Sections(), sections) << road.what;
        if (road.outcome == Outcome::Reset_At_Bound) {
            EXPECT_EQ(f.Flag(902), 0) << road.what;
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
            continue;
        }
        EXPECT_EQ(f.Flag(902), 1) << road.what;
        EXPECT_EQ(Pending_Operator_Notices(), QStringList{Stale_Notice(road.start)}) << road.what;
        // Told once, however long it stays so.
        for (int poll = 1; poll <= 25; ++poll) {
            test_clock_ms += 57'000;
            f.Poll();
        }
        EXPECT_EQ(Pending_Operator_Notices().size(), 1) << road.what;
        EXPECT_EQ(f.Flag(902), 1) << road.what;
        EXPECT_EQ(f.Sections(), sections) << road.what;

        // The controller writes its next cycle's record: stored and acknowledged within the minute.
        f.Station().Set_Cycle_Store(f.Next_Record());
        test_clock_ms += 60'000;
        f.Poll();
        EXPECT_EQ(f.Flag(902), 0) << road.what;
        EXPECT_EQ(f.Sections(), sections + 1) << road.what;
        EXPECT_TRUE(f.script.Done()) << road.what;
    }
}

TEST(PCDAcknowledgedRecord, the_operators_request_ends_the_wait_over_a_stale_record) {
    Station_Fixture f;
    f.Poll();
    f.Restart();
    f.plant.Poke("S1", "F902", 1);
    EXPECT_FALSE(f.Poll_Reads_Record());
    ASSERT_EQ(f.Flag(902), 1);

    // The machine shows that cycle as its last one: the operator asks for it.
    Sterilizers[1].Download_Ok_Request = true;
    f.script.Expect_Message(Get_Text(646) + "\r\n" + Get_Text(402) + ": PCD One", Icon_Information);
    EXPECT_TRUE(f.Poll_Reads_Record());
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Flag(902), 0);
    EXPECT_EQ(f.Sections(), 1);
    EXPECT_FALSE(Sterilizers[1].Download_Ok_Request);
}

TEST(PCDAcknowledgedRecord, a_record_rewritten_while_it_is_downloaded_is_never_stored_and_its_successor_is_stored_once) {
    using Order = Pcd_Sterilizer_Model::Rewrite_Order;
    struct Road {
        const char* what;
        bool stale;          // the flag was raised again over the record dealt with
        bool operator_asks;  // ...and the operator asks for the download meanwhile
        int after_requests;  // the controller starts writing after this many requests of the poll
        int values_per_request;  // how much of its record it writes while the line serves one request
        QStringList stored;
    };
    // A record found stale may be written over slowly: only a second whole read shows that it
    // changed under a download. The first download after a start meets a record written in a
    // few turns of the line.
    const Road roads[] = {
        {"found stale: the new header is read as the controller writes", true, false, 3, 20, {"old", "new"}},
        {"found stale: the operator asks while the controller writes", true, true, 4, 20, {"old", "new"}},
        {"the first download after a start", false, false, 5, 100, {"new"}},
    };
    for (const Order order : {Order::Header_First, Order::Header_Last}) {
        for (const Road& road : roads) {
            const std::string what =
                std::string(road.what) + (order == Order::Header_First ? ", header first" : ", header last");
            Station_Fixture f;
            const std::vector<int32_t> old_record = Steady_Record(f.first_record, 93015, 300, 1210);
            f.Station().Set_Cycle_Store(old_record);
            if (road.stale) {
                f.Poll();
                f.Restart();
                f.plant.Poke("S1", "F902", 1);
                ASSERT_FALSE(f.Poll_Reads_Record()) << what;
                test_clock_ms += 60'000;
            }
            if (road.operator_asks) Sterilizers[1].Download_Ok_Request = true;
            const std::vector<int32_t> new_record = Steady_Record(f.first_record, 103015, 270, 1340);
            f.Station().Rewrite_Record(new_record, order, road.after_requests, road.values_per_request);
            for (int turn = 0; turn < 10 && f.Flag(902) == 1; ++turn) {
                f.Poll();
                EXPECT_EQ(Section_Records(Archive_Lines(f.plant, "AB0001.VRK")).count("torn"), 0) << what;
                test_clock_ms += 61'000;
            }
            EXPECT_FALSE(f.Station().Rewriting()) << what;
            EXPECT_EQ(f.Flag(902), 0) << what;
            EXPECT_EQ(Section_Records(Archive_Lines(f.plant, "AB0001.VRK")), road.stored) << what;
            EXPECT_TRUE(f.script.Done()) << what;
        }
    }
}

// A read that tells nothing (failed, late, unconfirmed) hides no clear flag after a reset without an
// answer: the flag raised again is the same offer, reset within two polls. After an answered reset,
// a failed read and then the flag raised may be a cycle aborted at its start: it waits.
TEST(PCDAcknowledgedRecord, a_read_that_tells_nothing_keeps_a_lost_reset_a_repeat_but_not_an_answered_one) {
    struct Road {
        const char* what;
        bool reset_lost;
        int failing_call;  // of the poll after the reset: 1 the flags, 2 the registers, 3 the confirming read
        Call_Fault_Kind kind;
        bool repeat;
    };
    const Road roads[] = {
        {"a lost reset, then the flag read fails", true, 1, Call_Fault_Kind::Fail, true},
        {"a lost reset, then the register read fails", true, 2, Call_Fault_Kind::Fail, true},
        {"a lost reset, then the confirming read comes late", true, 3, Call_Fault_Kind::Late, true},
        {"an answered reset, then the flag read fails", false, 1, Call_Fault_Kind::Fail, false},
        {"an answered reset, then the confirming read comes late", false, 3, Call_Fault_Kind::Late, false},
    };
    for (const Road& road : roads) {
        Station_Fixture f;
        if (road.reset_lost) f.Station().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
        ASSERT_TRUE(f.Poll_Reads_Record()) << road.what;
        ASSERT_EQ(f.Flag(902), road.reset_lost ? 1 : 0) << road.what;
        // The controller raises the flag (again) before it has written a next record.
        if (!road.reset_lost) f.plant.Poke("S1", "F902", 1);
        f.Station().Faults().Add_Call_Fault(road.kind, road.failing_call);
        f.Poll();
        EXPECT_FALSE(f.Poll_Reads_Record()) << road.what;
        EXPECT_EQ(f.Flag(902), road.repeat ? 0 : 1) << road.what;
        for (int poll = 0; poll < 5; ++poll) EXPECT_FALSE(f.Poll_Reads_Record()) << road.what;
        EXPECT_EQ(f.Flag(902), road.repeat ? 0 : 1) << road.what;
        EXPECT_EQ(f.Sections(), 1) << road.what;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << road.what;
        EXPECT_TRUE(f.script.Done()) << road.what;
    }
}

// A close while the store runs: the line sends no further telegram, so no byte of the reset
// leaves. The cycle stays handled: offered again in this run or after the restart, only its reset
// is written, at once.
TEST(PCDAcknowledgedRecord, a_reset_of_which_no_byte_left_leaves_the_cycle_a_repeat_across_a_restart) {
    for (const bool restart : {false, true}) {
        Station_Fixture f;
        {
            Stop_At_Reset stop(f.plant, Link_Error_Not_Sent);
            ASSERT_TRUE(f.Poll_Reads_Record()) << restart;
        }
        ASSERT_EQ(f.Flag(902), 1) << restart;
        ASSERT_EQ(f.Sections(), 1) << restart;
        if (restart) f.Restart();
        EXPECT_FALSE(f.Poll_Reads_Record()) << restart;
        EXPECT_EQ(f.Flag(902), 0) << restart;
        EXPECT_EQ(f.Sections(), 1) << restart;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << restart;
        EXPECT_TRUE(f.script.Done()) << restart;
    }
}

// A controller whose clock does not run writes its next record under the same header: read whole
// at the bound, it differs from the one dealt with and is stored as a new cycle.
TEST(PCDAcknowledgedRecord, a_next_record_under_the_same_header_is_stored_once_the_wait_ends) {
    Station_Fixture f;
    f.Station().Set_Cycle_Store(Steady_Record(f.first_record, 93015, 300, 1210));
    f.Poll();
    f.Poll();  // read clear
    ASSERT_EQ(f.Sections(), 1);
    f.Station().Set_Cycle_Store(Steady_Record(f.first_record, 93015, 270, 1340));
    f.plant.Poke("S1", "F902", 1);
    const qint64 raised_at = test_clock_ms;
    while (test_clock_ms < raised_at + kPCD_Stale_Bound_Ms - 60'000) {
        f.Poll();
        test_clock_ms += 30'000;
    }
    EXPECT_EQ(f.Flag(902), 1);
    EXPECT_EQ(f.Sections(), 1);
    test_clock_ms = raised_at + kPCD_Stale_Bound_Ms + 3'000;
    f.Poll();
    EXPECT_EQ(f.Flag(902), 0);
    EXPECT_EQ(f.Sections(), 2);
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    EXPECT_TRUE(f.script.Done());
}

TEST(PCDAcknowledgedRecord, a_record_written_header_first_at_the_controllers_pace_is_stored_whole_at_a_later_poll) {
    // The station writes each finished cycle's record from the program's first read of its flag:
    // its header and count at once, the rest over a few seconds, more slowly than the line reads.
    for (const double pace : {3.0, 12.0}) {
        test_clock_ms = 0;
        Start_Clocks();
        Debug = false;
        Link_Plant plant{{"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1"}};
        plant.Open_Links();
        Make_Archive(plant);
        Scripted_Prompts script;
        Watching_Prompts prompts{script, plant.window.log};
        Recording_Cycle_Viewers viewers{plant.window.log};
        Paced_Line line(plant);
        auto& station = dynamic_cast<Pcd_Sterilizer_Model&>(plant.Machine("S1"));
        station.Set_Record_Pace(pace);
        const auto Raised = [&] { return Peek(plant, "S1", "F902") + Peek(plant, "S1", "F903") > 0; };

        std::vector<Sterilizer_Cycle> cycles;
        int polls_meeting_a_record_half_written = 0;
        for (int poll = 0; poll < 400; ++poll) {
            test_clock_ms += 4'000;
            plant.Step(4);
            if (station.Finished_Cycles() > static_cast<int>(cycles.size())) cycles.push_back(station.Last_Cycle());
            if (cycles.size() >= 3 && !Raised() && !station.Rewriting()) break;
            plant.Poke("S1", "F901", 0);  // the work order's acceptance is not what this is about
            const int files = static_cast<int>(Archive_Files(plant).size());
            Poll_PCD_Sterilizer(1);
            if (station.Rewriting()) {
                // Nothing stored, nothing reset: the record is read again at the next poll.
                ++polls_meeting_a_record_half_written;
                EXPECT_TRUE(Raised()) << pace << " poll " << poll;
                EXPECT_EQ(static_cast<int>(Archive_Files(plant).size()), files) << pace << " poll " << poll;
            }
        }
        ASSERT_EQ(cycles.size(), 3u) << pace;
        EXPECT_GE(polls_meeting_a_record_half_written, 3) << pace;
        EXPECT_FALSE(Raised()) << pace;
        // Each cycle's file holds one section: that cycle's whole record.
        EXPECT_EQ(Archive_Files(plant).size(), cycles.size()) << pace;
        for (const Sterilizer_Cycle& cycle : cycles) {
            PCD_Download_Buffer = Pcd_Cycle_Record(cycle, station.Factory_Number(), station.Station());
            QString failure;
            const auto block = PCD_Cycle_Section(cycle.Ok, failure);
            ASSERT_TRUE(block) << pace;
            const QStringList lines = Archive_Lines(plant, cycle.Order.Code + ".VRK");
            EXPECT_EQ(Section_Count(lines, 50), 1) << pace << " " << cycle.Order.Code.toStdString();
            EXPECT_EQ(lines.mid(0, block->Lines.size()).join('\n').toStdString(), block->Lines.join('\n').toStdString())
                << pace << " " << cycle.Order.Code.toStdString();
        }
        EXPECT_TRUE(script.Done()) << pace;
    }
}

// Each finished flag has its own window, wait and pace: F903 read raised beside F902 keeps no
// window of F902's open, and a wait of F902 never delays F903's new record.
TEST(PCDAcknowledgedRecord, each_finished_flag_waits_and_is_proved_on_its_own) {
    {
        Station_Fixture f;
        f.Poll();
        ASSERT_EQ(f.Flag(902), 0);
        // F903 rises over the same record (stale for it); F902 is read clear meanwhile.
        f.plant.Poke("S1", "F903", 1);
        f.Poll();
        f.Poll();
        // Well inside two minutes of the reset and of F903's raised reads, F902 rises again over
        // the same header: no proof of a repeat.
        f.plant.Poke("S1", "F902", 1);
        for (int poll = 0; poll < 6; ++poll) EXPECT_FALSE(f.Poll_Reads_Record());
        EXPECT_EQ(f.Flag(902), 1);
        EXPECT_EQ(f.Flag(903), 1);
        EXPECT_EQ(f.Sections(), 1);
    }
    {
        Station_Fixture f;
        f.Poll();
        f.Poll();  // read clear
        f.plant.Poke("S1", "F902", 1);
        f.Poll();  // F902 stale: its header read again in a minute
        // The controller writes a failed cycle's record and raises F903: taken at the next poll.
        f.Station().Set_Cycle_Store(f.Next_Record());
        Set_PCD_Record_Result(f.plant, "S1", false);
        f.plant.Poke("S1", "F903", 1);
        f.Poll();
        EXPECT_EQ(f.Flag(903), 0);
        EXPECT_EQ(f.Sections(), 2);
        EXPECT_EQ(f.Flag(902), 1);
        EXPECT_TRUE(f.script.Done());
    }
}

// HANDSHAKES.DAT lost, damaged, too large or not writable at a restart inside a stale wait: the
// raised flag over the record the archive holds is never acknowledged at once. What cannot be read
// or written is told once (a missing file is no fault to tell), the next write replaces
// what could not be read, and the bound ends the wait: never read clear as far as anybody knows,
// the record is reset again.
TEST(PCDAcknowledgedRecord, a_memory_lost_or_unreadable_never_acknowledges_a_flag_raised_inside_a_wait) {
    struct Road {
        const char* what;
        std::function<void(const QString& path)> damage;
        QList<double> told;  // the memory's notices, in order
    };
    const QTemporaryDir other_installation;
    ASSERT_TRUE(other_installation.isValid());
    const QString elsewhere = other_installation.filePath(QLatin1String(kMachine_Memory_File));
    const Road roads[] = {
        {"deleted", [](const QString& path) { QFile::remove(path); }, {}},
        {"damaged",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("S1@5\tPCD acknowledged record\t1 2 3;stored\r\n\x01\x02 garbage\r\n");
         },
         {691.5}},
        {"an older copy, naming the cycle before",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             ASSERT_TRUE(bytes.contains(" 93015 "));
             bytes.replace(" 93015 ", " 83015 ");  // the record started an hour earlier
             ASSERT_TRUE(file.resize(0) && file.seek(0));
             file.write(bytes);
         },
         {}},
        {"larger than its bound",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(kMachine_Memory_Most_Bytes, '\n'));
         },
         {692.5}},
        {"a line longer than its bound",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(kMachine_Memory_Most_Line_Bytes + 1, 'x') + "\r\n");
         },
         {691.5}},
        {"a folder at its name",
         [](const QString& path) {
             QFile::remove(path);
             ASSERT_TRUE(QDir().mkpath(path + "/inside"));
         },
         {691.5, 693.5}},
        {"a link to another installation's empty memory",
         [&elsewhere](const QString& path) {
             QFile::remove(path);
             QFile other(elsewhere);
             ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
             other.close();
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         {693.5}},
    };
    // The start of a notice, before the reason it names.
    const auto Start_Of = [](double text, const QString& path) {
        return Get_Text(text).section(QStringLiteral("%2"), 0, 0).arg(QDir::toNativeSeparators(path));
    };
    for (const Road& road : roads) {
        Station_Fixture f;
        Debug = true;  // the log says what is acknowledged
        f.Poll();
        f.Poll();  // read clear: a flag raised again is the controller's next cycle
        ASSERT_EQ(f.Flag(902), 0) << road.what;
        const QString path = f.plant.dir.Path(QLatin1String(kMachine_Memory_File));
        road.damage(path);
        f.Restart();
        f.plant.Poke("S1", "F902", 1);
        testing::internal::CaptureStderr();
        const qint64 raised_at = test_clock_ms;
        while (test_clock_ms < raised_at + kPCD_Stale_Bound_Ms - 60'000) {
            f.Poll();
            test_clock_ms += 30'000;
        }
        EXPECT_EQ(f.Flag(902), 1) << road.what;
        EXPECT_EQ(f.Sections(), 1) << road.what;
        QStringList expected;
        for (const double text : road.told)
            if (text != 693.5) expected << Start_Of(text, path);
        QStringList notices = Pending_Operator_Notices();
        EXPECT_EQ(notices.size(), expected.size()) << road.what << " " << notices.join(" | ").toStdString();
        // Nothing is acknowledged before the bound, and the log does not say it is.
        EXPECT_FALSE(f.Trace().contains("only its acknowledgement is repeated")) << road.what;

        // The bound: nobody knows the flag was read clear since the record's reset.
        test_clock_ms = raised_at + kPCD_Stale_Bound_Ms + 3'000;
        f.Poll();
        EXPECT_EQ(f.Flag(902), 0) << road.what;
        EXPECT_EQ(f.Sections(), 1) << road.what;
        EXPECT_TRUE(f.Trace().contains("only its acknowledgement is repeated")) << road.what;
        if (road.told.contains(693.5)) expected << Start_Of(693.5, path);
        else
            EXPECT_LT(QFileInfo(path).size(), kMachine_Memory_Most_Line_Bytes) << road.what;  // what this run knows

        // The next cycle is stored and acknowledged as usual, and nothing is told again.
        f.Poll();
        f.Station().Set_Cycle_Store(f.Next_Record());
        f.plant.Poke("S1", "F902", 1);
        f.Poll();
        const std::string stderr_text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.Flag(902), 0) << road.what;
        EXPECT_EQ(f.Sections(), 2) << road.what;
        notices = Pending_Operator_Notices();
        ASSERT_EQ(notices.size(), expected.size()) << road.what << " " << notices.join(" | ").toStdString();
        for (qsizetype n = 0; n < expected.size(); ++n) {
            EXPECT_TRUE(notices[n].startsWith(expected[n])) << road.what << " " << notices[n].toStdString();
            EXPECT_NE(stderr_text.find(expected[n].toStdString()), std::string::npos) << road.what;
            EXPECT_TRUE(f.Trace().contains(expected[n])) << road.what;
        }
        EXPECT_TRUE(f.script.Done()) << road.what;
        QFile::remove(elsewhere);
    }
}

// A memory written by an earlier version (the record's header, end, phase and flag only) still
// names the record: its flag raised again after the restart waits without a download.
TEST(PCDAcknowledgedRecord, a_memory_of_an_earlier_version_still_names_its_record) {
    Station_Fixture f;
    f.Poll();
    const QString name = QLatin1String(kMachine_Memory_File);
    QList<QByteArray> lines = f.plant.dir.Read(name).split('\n');
    for (QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && fields[1] == "PCD F902 record")
            line = fields[0] + "\tPCD acknowledged record\t" + fields[2].split(';').mid(0, 3).join(';') + ";902\r";
    }
    f.plant.dir.Write(name, lines.join('\n'));
    f.Restart();
    f.plant.Poke("S1", "F902", 1);
    for (int poll = 0; poll < 4; ++poll) EXPECT_FALSE(f.Poll_Reads_Record());
    EXPECT_EQ(f.Flag(902), 1);
    EXPECT_EQ(f.Sections(), 1);
}

TEST(PCDAcknowledgedRecord, a_record_met_half_written_is_not_given_up_as_empty_or_without_a_work_order) {
    using Order = Pcd_Sterilizer_Model::Rewrite_Order;
    struct Road {
        const char* what;
        bool last_without_code;  // the record dealt with before held no work-order code
        bool emptied;            // the controller empties its store as it begins the next record
        Order order;
        int values_per_request;
        // The writing begins at one of the poll's requests up to this one: from its header read
        // on (the fourth request), or its count read on, the record reads as one being written.
        int last_request;
    };
    // The controller writes its next record while the poll reads what gives a cycle up: a header
    // whose code is not written yet, or an empty store whose count comes last.
    const Road roads[] = {
        {"a header written a few values at a time over one without a code", true, false, Order::Header_First, 5, 4},
        {"a record written over an empty store, its header last", false, true, Order::Header_Last, 1000, 10},
    };
    for (const Road& road : roads) {
        for (int after_requests = 0; after_requests < road.last_request; ++after_requests) {
            const std::string what = std::string(road.what) + ", from request " + std::to_string(after_requests + 1);
            Station_Fixture f;
            if (road.last_without_code) {
                for (int value = 5; value <= 7; ++value) f.plant.Poke("S1", QStringLiteral("DB4100:%1").arg(value), 0);
                f.Poll();  // nothing known yet of the machine: a record without a code waits once
                test_clock_ms += kPCD_Stale_Bound_Ms;
            }
            f.Poll();
            ASSERT_EQ(f.Flag(902), 0) << what;
            f.Poll();
            Reset_Operator_Notices();
            const int sections = f.Sections();
            if (road.emptied) f.Station().Set_Cycle_Store({});

            // The next cycle, under work order AB0001, finished: its record is being written.
            f.Station().Rewrite_Record(f.Next_Record(), road.order, after_requests, road.values_per_request);
            f.plant.Poke("S1", "F902", 1);
            for (int poll = 0; poll < 6 && f.Flag(902) == 1; ++poll) {
                f.Poll();
                // Reset only once that cycle is stored.
                if (f.Flag(902) == 0) EXPECT_EQ(f.Sections(), sections + 1) << what;
            }
            EXPECT_EQ(f.Flag(902), 0) << what;
            const QStringList lines = Archive_Lines(f.plant, "AB0001.VRK");
            EXPECT_EQ(Section_Count(lines, 50), sections + 1) << what;
            EXPECT_EQ(lines.filter(Get_Text(350) + ": 103015").size(), 1) << what;
            EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << what;
            EXPECT_TRUE(f.script.Done()) << what;
        }
    }
}

}  // namespace pcd_acknowledged_record_test
