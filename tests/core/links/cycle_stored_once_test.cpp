#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/archive/archive_writer.h"
#include "core/common/operator_notices.h"
#include "core/common/code_page.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/panel_handshake.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"
#include "support/read_only_folders.h"

namespace cycle_stored_once_test {

namespace {

// One machine of each kind whose cycles the archive keeps, machine 1 of its table; each takes its
// first work order at 10 s, runs it for 100 s and takes the next one 20 s later.
struct Machine_Kind {
    const char* Id;
    QStringList Settings;
    void (*Poll)(int16_t machine);
    const char* Finished_Ok;  // the event the cycle's end raises
    const char* Accepted;
    const char* Extension;
    int Data_Section;
    const char* Viewer;
};

void Poll_PCD(int16_t machine) { Poll_PCD_Sterilizer(machine); }
void Poll_Panel(int16_t machine) { Poll_Hakko_Sterilizer(machine); }
void Poll_Washer(int16_t machine) { Poll_Hakko_Washer(machine); }

const Machine_Kind kPCD{"S1", {"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001"}, Poll_PCD, "F902",
                        "F901", ".VRK", 50, "Graph"};
const Machine_Kind kPanel{"S1", {"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD"},
                          Poll_Panel, "0:952", "0:951", ".VRK", 51, "Graph"};
const Machine_Kind kWasher{"W1", {"[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"},
                           Poll_Washer, "0:952", "0:951", ".LAV", 53, "Washing_Graph"};

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

struct Plant_Fixture {
    explicit Plant_Fixture(const Machine_Kind& kind) : k(kind) {
        Auto_Print_Steril_Graph = Auto_Print_Wash_Graph = 1;
        Debug = true;
        test_clock_ms = 0;
        Set_Hand_Over_Clock(Test_Clock);
        Poll();  // a washer reads its program table at its first poll
    }
    // One poll; what it showed besides the lamps and views, and every print kept in `prints`.
    std::string Poll() {
        plant.window.log.clear();
        k.Poll(1);
        Show_Operator_Notices();  // as the polling step does at its end
        QStringList seen;
        for (const QString& line : plant.window.log) {
            if (line.startsWith("lamp") || line.startsWith("picture") || line.startsWith("views")) continue;
            seen << line;
            if (line.startsWith("print")) ++prints;
        }
        return Seen(seen);
    }
    // Runs the plant for `seconds`, polling every `every` seconds, each work order accepted as the
    // operator would (no notice box in the way).
    void Run(int seconds, int every, const QByteArray& code = {}) {
        for (int s = 0; s < seconds; s += every) {
            plant.Step(every);
            test_clock_ms += every * 1000;
            if (Peek(plant, k.Id, k.Accepted) == 1) plant.Poke(k.Id, k.Accepted, 0);
            if (!code.isEmpty()) Set_Code(code);
            Poll();
        }
    }
    void Set_Code(const QByteArray& code) {
        if (k.Poll == Poll_PCD)
            Set_PCD_Code(plant, k.Id, code);
        else
            Set_Panel_Code(plant, k.Id, code);
    }
    int32_t Finished_Flag() { return Peek(plant, k.Id, k.Finished_Ok); }
    QStringList Lines(const QString& code) const { return Archive_Lines(plant, code + k.Extension); }
    Sim_Machine& Machine() { return plant.Machine(k.Id); }
    QString Trace() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }

    const Machine_Kind& k;
    Link_Plant plant{k.Settings};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Scripted_Prompts script;
    Watching_Prompts prompts{script, plant.window.log};
    Recording_Cycle_Viewers viewers{plant.window.log};
    int prints = 0;
};

// The data sections of every file of the archive folder, as their lines.
QList<QStringList> Data_Sections(const Link_Plant& plant, int section) {
    QList<QStringList> sections;
    for (const QString& name : Archive_Files(plant)) {
        const QStringList lines = Archive_Lines(plant, name);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (Section_Number(lines[i]) != section) continue;
            QStringList body;
            for (qsizetype j = i + 1; j < lines.size() && Section_Number(lines[j]) < 0; ++j) body << lines[j];
            sections << body;
        }
    }
    return sections;
}

}  // namespace

TEST(CycleStoredOnce, resets_lost_every_second_time_leave_each_cycle_archived_and_printed_once) {
    for (const Machine_Kind* k : {&kPCD, &kPanel, &kWasher}) {
        Plant_Fixture f(*k);
        // A PCD hand-over writes one reset, a panel's two (its event word, then word 32): every
        // cycle after the first loses its event's reset once.
        f.Machine().Faults().Add_Repeating_Fault(Call_Fault_Kind::Fail, k == &kPCD ? 2 : 3, true);
        f.Run(490, 5);  // four cycles
        const int cycles = f.Machine().Finished_Cycles();
        EXPECT_GE(cycles, 3) << k->Id;
        const QList<QStringList> stored = Data_Sections(f.plant, k->Data_Section);
        EXPECT_EQ(stored.size(), cycles) << k->Id << "\n" << f.Trace().toStdString();
        for (qsizetype i = 0; i < stored.size(); ++i)
            for (qsizetype j = i + 1; j < stored.size(); ++j) EXPECT_NE(stored[i], stored[j]) << k->Id;
        EXPECT_EQ(f.prints, cycles) << k->Id;
        // A panel's word read raised at every poll since its reset is only reset again, without a
        // download; a PCD cycle is downloaded again and found stored.
        EXPECT_TRUE(f.Trace().contains(k == &kPCD ? "only its acknowledgement is repeated"
                                                  : "only its reset is tried again"))
            << k->Id;
        EXPECT_TRUE(f.script.Done()) << k->Id;
    }
}

TEST(CycleStoredOnce, cycles_stored_into_new_files_put_no_failure_on_record) {
    // A washer's work orders each make their file; a code without work order replaces its file whole.
    const std::pair<const Machine_Kind*, QByteArray> cases[] = {{&kWasher, {}}, {&kWasher, "MM0042"}, {&kPanel, "ZZ0042"}};
    for (const auto& [k, code] : cases) {
        Plant_Fixture f(*k);
        Debug = false;  // only what must be on record is written
        f.Run(490, 5, code);
        const int cycles = f.Machine().Finished_Cycles();
        EXPECT_GE(cycles, 3) << k->Id << code.constData();
        EXPECT_EQ(f.prints, cycles) << k->Id << code.constData();
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id << code.constData();
        // Nothing failed: nothing is on record.
        EXPECT_TRUE(f.Trace().isEmpty()) << k->Id << code.constData() << ": " << f.Trace().toStdString();
        EXPECT_TRUE(f.script.Done()) << k->Id << code.constData();
    }
}

TEST(CycleStoredOnce, a_washer_cycle_offered_again_after_a_restart_in_another_language_is_only_reset) {
    // Italian and English, both ways; English and Hungarian (letters the code page lacks); French.
    const std::pair<uint8_t, uint8_t> switches[] = {{0, 1}, {1, 0}, {1, 3}, {3, 1}, {2, 1}};
    for (const auto& [before, after] : switches) {
        const std::string at = std::to_string(before) + " -> " + std::to_string(after);
        Plant_Fixture f(kWasher);
        Language = before;
        Washers[1].Programs_Loaded = false;  // the program table as read in this language
        f.plant.Step(111);
        f.plant.Poke("W1", "0:951", 0);
        f.Set_Code("K123");
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);  // the event's reset is lost
        f.Poll();
        ASSERT_EQ(f.Finished_Flag(), 1) << at;
        ASSERT_EQ(Section_Count(f.Lines("K123"), 53), 1) << at;
        // The steps the panel leaves unnamed are stored under the language's texts.
        ASSERT_TRUE(f.Lines("K123").join(u'\n').contains(From_Ansi(To_Ansi(Get_Text_In(407.5, before))))) << at;

        // The program restarts in the other language: nothing of the last run is known, and the
        // washer's program table is read again with the new texts for its unnamed steps.
        Reset_Hand_Overs();
        Reset_Panel_Handshakes();
        Set_Hand_Over_Clock(Test_Clock);
        Language = after;
        Washers[1].Programs_Loaded = false;
        f.Poll();
        EXPECT_EQ(f.Finished_Flag(), 0) << at;
        EXPECT_EQ(Section_Count(f.Lines("K123"), 53), 1) << at << "\n" << f.Trace().toStdString();
        EXPECT_EQ(f.prints, 1) << at;
        EXPECT_TRUE(f.Trace().contains("stored already; only its acknowledgement is repeated")) << at;
        EXPECT_TRUE(f.script.Done()) << at;
    }
}

TEST(CycleStoredOnce, two_cycles_of_one_program_under_one_code_without_work_order_are_both_archived_and_printed) {
    for (const Machine_Kind* k : {&kPanel, &kWasher}) {
        const QByteArray code = k == &kWasher ? "MM0042" : "ZZ0042";
        Plant_Fixture f(*k);
        f.Run(115, 5, code);
        ASSERT_EQ(f.Machine().Finished_Cycles(), 1) << k->Id;
        const QStringList first = f.Lines(code);
        EXPECT_EQ(Section_Count(first, k->Data_Section), 1) << k->Id;
        EXPECT_EQ(f.prints, 1) << k->Id;
        // Work order 4 runs the program of work order 1 again.
        for (int turn = 0; turn < 40 && f.Machine().Finished_Cycles() < 4; ++turn) f.Run(10, 5, code);
        ASSERT_EQ(f.Machine().Finished_Cycles(), 4) << k->Id;
        const QStringList last = f.Lines(code);
        EXPECT_EQ(Section_Count(last, k->Data_Section), 1) << k->Id;
        EXPECT_NE(last, first) << k->Id;
        const auto program_line = [](const QStringList& lines) {
            for (const QString& line : lines)
                if (line.startsWith(Get_Text(143))) return line;
            return QString();
        };
        EXPECT_FALSE(program_line(first).isEmpty()) << k->Id;
        EXPECT_EQ(program_line(last), program_line(first)) << k->Id;
        EXPECT_EQ(f.prints, 4) << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
    }
}

TEST(CycleStoredOnce, an_empty_store_resets_the_event_and_prints_nothing) {
    for (const Machine_Kind* k : {&kPanel, &kWasher}) {
        Plant_Fixture f(*k);
        Put_Archive_File(f.plant, QStringLiteral("K123") + k->Extension, "");
        f.Run(115, 5, "K123");
        ASSERT_EQ(f.prints, 1) << k->Id;
        Put_Archive_File(f.plant, QStringLiteral("K124") + k->Extension, "");
        f.Set_Code("K124");
        f.plant.Poke(k->Id, "2:23", 0);  // the panel's store holds no samples
        f.plant.Poke(k->Id, k->Finished_Ok, 1);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
        EXPECT_EQ(f.plant.dir.Read(QStringLiteral("archive/K124") + k->Extension), QByteArray()) << k->Id;
        EXPECT_EQ(f.prints, 1) << k->Id;
    }
}

TEST(CycleStoredOnce, a_download_failing_on_the_link_stays_on_the_machine_until_the_link_heals) {
    for (const Machine_Kind* k : {&kPanel, &kWasher}) {
        Plant_Fixture f(*k);
        f.plant.Step(111);
        f.plant.Poke(k->Id, k->Accepted, 0);
        f.Set_Code("K123");
        Put_Archive_File(f.plant, QStringLiteral("K123") + k->Extension, "");
        const QString name = k == &kWasher ? "Washer One" : "Panel One";
        const QString retry = Download_Retry_Question(name, "K123");
        const QString keeps = Link_Wait_Question(name, "K123");
        f.script.Expect_Question(retry, true, Icon_Exclamation)
            .Expect_Question(retry, false, Icon_Exclamation)
            .Expect_Question(keeps, true, Icon_Exclamation);
        // Both downloads meet a dead link; the handshake and live reads before them still answer.
        for (int call = 3; call <= 4; ++call) f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, call);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + retry, "question: " + retry, "question: " + keeps,
                                  "timer on"}))
            << k->Id;
        EXPECT_TRUE(f.script.Done()) << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 1) << k->Id;
        EXPECT_TRUE(f.Trace().contains("left on the machine after link faults")) << k->Id;

        // Within the minute nothing is tried; after it one silent try meets the dead link again.
        test_clock_ms += 30'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << k->Id;
        test_clock_ms += 31'000;
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 1) << k->Id;
        EXPECT_EQ(Section_Count(f.Lines("K123"), k->Data_Section), 0) << k->Id;

        // A poll whose handshake read fails tries nothing, whatever the clock says.
        test_clock_ms += 61'000;
        Sterilizers[1].Download_Ok_Request = Washers[1].Download_Ok_Request = true;
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << k->Id;
        EXPECT_EQ(Section_Count(f.Lines("K123"), k->Data_Section), 0) << k->Id;
        EXPECT_TRUE(k == &kWasher ? Washers[1].Download_Ok_Request : Sterilizers[1].Download_Ok_Request) << k->Id;

        // The link heals: the cycle is archived once, printed once and reset, without a box.
        EXPECT_EQ(f.Poll(), Seen({"timer off", "load " + QString(k->Viewer) + " K123", "print " + QString(k->Viewer),
                                  "timer on"}))
            << k->Id;
        EXPECT_EQ(f.Finished_Flag(), 0) << k->Id;
        EXPECT_EQ(Section_Count(f.Lines("K123"), k->Data_Section), 1) << k->Id;
        EXPECT_EQ(f.Poll(), Seen({})) << k->Id;
    }
}

TEST(CycleStoredOnce, a_cycle_given_up_for_good_after_link_faults_is_reset_and_traced) {
    Plant_Fixture f(kPanel);
    f.plant.Step(111);
    f.plant.Poke("S1", "0:951", 0);
    f.Set_Code("K123");
    Put_Archive_File(f.plant, "K123.VRK", "");
    f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);
    const QString retry = Download_Retry_Question("Panel One", "K123");
    const QString keeps = Link_Wait_Question("Panel One", "K123");
    f.script.Expect_Question(retry, false, Icon_Exclamation).Expect_Question(keeps, false, Icon_Exclamation);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "question: " + retry, "question: " + keeps, "timer on"}));
    EXPECT_EQ(f.Finished_Flag(), 0);
    EXPECT_TRUE(f.Trace().contains("given up for good by the operator")) << f.Trace().toStdString();
    EXPECT_EQ(f.prints, 0);
}

TEST(CycleStoredOnce, a_different_cycle_is_not_held_by_the_one_waiting_before_it) {
    struct Case {
        const char* name;
        void (*offer_another)(Plant_Fixture& f);
    } cases[] = {
        {"another code", [](Plant_Fixture& f) { f.Set_Code("K124"); }},
        {"another record",
         [](Plant_Fixture& f) {
             f.plant.Poke("S1", "0:952", 0);
             f.plant.Poke("S1", "0:953", 1);
         }},
        {"cleared and raised again",
         [](Plant_Fixture& f) {
             f.plant.Poke("S1", "0:952", 0);
             f.Poll();
             f.plant.Poke("S1", "0:952", 1);
         }},
    };
    for (const Case& c : cases) {
        Plant_Fixture f(kPanel);
        f.plant.Step(111);
        f.plant.Poke("S1", "0:951", 0);
        f.Set_Code("K123");
        Put_Archive_File(f.plant, "K123.VRK", "");
        Put_Archive_File(f.plant, "K124.VRK", "");
        // The first cycle waits on the machine after link faults.
        f.Machine().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 3);
        f.script.Expect_Question(Download_Retry_Question("Panel One", "K123"), false, Icon_Exclamation)
            .Expect_Question(Link_Wait_Question("Panel One", "K123"), true, Icon_Exclamation);
        f.Poll();
        ASSERT_EQ(f.Finished_Flag(), 1) << c.name;

        // Within the minute, another cycle offered is handed over at once.
        f.Set_Code("K123");
        c.offer_another(f);
        f.Poll();
        EXPECT_EQ(Peek(f.plant, "S1", "0:952") + Peek(f.plant, "S1", "0:953"), 0) << c.name;
        const QString file = Sterilizers[1].Codice_Commessa;
        EXPECT_EQ(Section_Count(f.Lines(file), 51), 1) << c.name;
        EXPECT_EQ(f.prints, 1) << c.name;
        EXPECT_TRUE(f.script.Done()) << c.name;
    }
}

TEST(CycleStoredOnce, a_folder_at_the_cycles_unsaved_name_keeps_it_offered_without_downloads_or_questions) {
    Plant_Fixture f(kWasher);
    f.plant.Step(111);
    f.plant.Poke("W1", "0:951", 0);
    f.Set_Code("K123");
    QDir().mkpath(f.plant.dir.Path("UNSAVED/K123.LAV"));
    // The question names the file the archive refused, its machine and its cycle.
    const QString refused = About_Cycle(Get_Text(351) + ": '" + f.plant.dir.Path("archive/K123.LAV") +
                                            "': Permission denied\r\n" + Get_Text(244),
                                        "Washer One", "K123");
    f.script.Expect_Question(refused, false, Icon_Critical)
        .Expect_Question(Download_Retry_Question("Washer One", "K123"), false, Icon_Exclamation)
        .Expect_Message_Starting(Get_Text(644), Icon_Critical);
    {
        Read_Only_Folders read_only({f.plant.dir.Path("archive")});
        f.Poll();
        EXPECT_TRUE(f.script.Done());
        EXPECT_EQ(f.Finished_Flag(), 1);
        // UNSAVED itself takes new files, but not the one this cycle would be kept in: tried a
        // minute later, silently.
        for (int poll = 0; poll < 5; ++poll) EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        test_clock_ms += 61'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        EXPECT_EQ(f.Finished_Flag(), 1);
    }
    EXPECT_TRUE(QFileInfo(f.plant.dir.Path("UNSAVED/K123.LAV")).isDir());
    EXPECT_EQ(QDir(f.plant.dir.Path("UNSAVED")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // The archive takes writes again: archived once, printed once, at the next try.
    test_clock_ms += 61'000;
    f.Poll();
    EXPECT_EQ(f.Finished_Flag(), 0);
    EXPECT_EQ(Section_Count(f.Lines("K123"), 53), 1);
    EXPECT_EQ(f.prints, 1);
}

TEST(CycleStoredOnce, a_work_order_file_that_takes_appends_in_a_folder_refusing_new_files_takes_the_waiting_cycle) {
    Plant_Fixture f(kPanel);
    f.plant.Step(111);
    f.plant.Poke("S1", "0:951", 0);
    f.Set_Code("K123");
    Put_Archive_File(f.plant, "K123.VRK", "");
    QDir().mkpath(f.plant.dir.Path("UNSAVED"));
    const QString refused = About_Cycle(Get_Text(351) + ": '" + f.plant.dir.Path("archive/K123.VRK") +
                                            "': Permission denied\r\n" + Get_Text(244),
                                        "Panel One", "K123");
    f.script.Expect_Question(refused, false, Icon_Critical)
        .Expect_Question(Download_Retry_Question("Panel One", "K123"), false, Icon_Exclamation)
        .Expect_Message_Starting(Get_Text(644), Icon_Critical);
    {
        // Both folders refuse new files, and the work order's file refuses writes.
        Read_Only_Folders read_only({f.plant.dir.Path("archive"), f.plant.dir.Path("UNSAVED")});
        f.Poll();
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        // The file takes appends again; the folders still refuse new files.
        QFile::setPermissions(f.plant.dir.Path("archive/K123.VRK"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        test_clock_ms += 61'000;
        f.Poll();
        EXPECT_EQ(f.Finished_Flag(), 0);
    }
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(Section_Count(f.Lines("K123"), 51), 1);
}

}  // namespace cycle_stored_once_test
