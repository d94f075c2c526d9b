#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <atomic>
#include <optional>

#include <gtest/gtest.h>

#include "core/common/operator_notices.h"

#include "core/archive/qd_import.h"
#include "core/archive/qd_sources.h"
#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/links/hand_over.h"
#include "core/links/machine_memory.h"
#include "core/links/qd_cycle_state.h"
#include "core/links/qd_poll.h"
#include "core/stats/archive_search.h"
#include "core/stats/statistics_run.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/handshake_support.h"
#include "support/file_size_limit.h"
#include "support/read_only_folders.h"
#include "platform/xml_document.h"
#include "sim/qd_sterilizer_model.h"
#include "core/links/qd_fixture.h"

namespace qd_handshake_test {

using namespace qd_fixture;

TEST(QDHandshake, counters_12_and_9_fetch_cycles_10_11_and_12_over_three_polls) {
    QD_Fixture f;
    f.Run_To(12, 9);
    Auto_Print_Steril_Graph = 1;
    Auto_Print_Steril_Events = true;
    for (int cycle = 10; cycle <= 12; ++cycle) {
        const QStringList expected = QStringList{"timer off"} + f.Printed(cycle, cycle == 10) + QStringList{"timer on"};
        EXPECT_EQ(f.Poll(), Seen(expected)) << cycle;
        EXPECT_EQ(f.Register(3269), cycle);
    }
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(10), f.Cycle_File(11), f.Cycle_File(12)}));
    // The machine's own reports: cycle 10 failed, cycle 11 ended OK.
    const QStringList failed = Archive_Lines(f.plant, f.Cycle_File(10));
    EXPECT_TRUE(failed.contains(Get_Text(330) + ": 0 - " + Get_Text(332))) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(Archive_Lines(f.plant, f.Cycle_File(11)).contains(Get_Text(330) + ": 1 - " + Get_Text(331)));
    EXPECT_TRUE(Archive_Lines(f.plant, f.Cycle_File(11)).contains(Get_Text(132) + ": " + "ZZ045600011"));
}


TEST(QDHandshake, a_request_names_the_pending_cycles_it_passes_over_and_yes_records_them_given_up) {
    for (const bool yes : {true, false}) {
        QD_Fixture f;
        f.Run_To(7, 4);
        Sterilizers[kQD].Download_Ok_Request = true;
        const QString question = Request_Question("7", "5 and 6");
        f.script.Expect_Machine_Question(question, Icon_Question, Yes_No_Choices());
        EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + question, "timer on"})) << yes;
        // While it stands open the machine waits, its request kept: nothing fetched, nothing asked again.
        for (int poll = 0; poll < 2; ++poll) EXPECT_EQ(f.Poll(), Seen(QStringList{})) << yes;
        EXPECT_TRUE(Sterilizers[kQD].Download_Ok_Request);
        EXPECT_EQ(f.Register(3269), 4);
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty());

        // The answer counts at the machine's next poll.
        f.script.Answer_Open_Question(question, yes ? 0 : 1);
        EXPECT_EQ(f.Register(3269), 4);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << yes;
        EXPECT_TRUE(f.script.Done());
        EXPECT_FALSE(Sterilizers[kQD].Download_Ok_Request);
        EXPECT_EQ(f.Register(3269), yes ? 7 : 4);
        EXPECT_EQ(Archive_Files(f.plant), yes ? QStringList{f.Cycle_File(7)} : QStringList{});
        EXPECT_EQ(f.Log().contains("QD One: cycles 5 and 6 given up by the operator's request for the last cycle, 7; "
                                   "acknowledged to the machine, stored nowhere"),
                  yes);
        // No leaves the cycles pending: the next poll goes on with the oldest.
        EXPECT_EQ(f.Poll(), Seen(yes ? QStringList{} : QStringList{"timer off", "timer on"})) << yes;
        EXPECT_EQ(f.Register(3269), yes ? 7 : 5);
    }
}

TEST(QDHandshake, a_yes_to_a_request_counts_only_for_the_cycles_its_question_named) {
    QD_Fixture f;
    f.Run_To(7, 4);
    Sterilizers[kQD].Download_Ok_Request = true;
    const QString first = Request_Question("7", "5 and 6");
    f.script.Expect_Machine_Question(first, Icon_Question);
    f.Poll();
    // The machine finishes cycle 8 before the operator agrees to the question about 7.
    f.Run_Until(8);
    f.script.Answer_Open_Question(first, 0);
    const QString second = Request_Question("8", "5 to 7");
    f.script.Expect_Machine_Question(second, Icon_Question);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + second, "timer on"}));
    EXPECT_EQ(f.Register(3269), 4);
    EXPECT_FALSE(f.Log().contains("given up by the operator's request"));
    f.script.Answer_Open_Question(second, 0);
    f.Poll();
    EXPECT_EQ(f.Register(3269), 8);
    EXPECT_TRUE(f.Log().contains("QD One: cycles 5 to 7 given up by the operator's request for the last cycle, 8"));
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, a_request_with_nothing_pending_before_the_last_cycle_asks_nothing) {
    QD_Fixture f;
    f.Run_To(7, 6);
    Sterilizers[kQD].Download_Ok_Request = true;
    EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"})));
    EXPECT_EQ(f.Register(3269), 7);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(7)});
}

TEST(QDHandshake, counters_that_say_nothing_is_pending_fetch_nothing) {
    struct Case {
        int finished;
        int acknowledged;
    } cases[] = {{5, 5}, {0, 0}, {65535, 65535}};
    for (const Case& c : cases) {
        QD_Fixture f;
        f.plant.Poke("S1", "3268", c.finished);
        f.plant.Poke("S1", "3269", c.acknowledged);
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.finished << "/" << c.acknowledged;
        EXPECT_EQ(f.Register(3269), c.acknowledged);
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    }
}

TEST(QDHandshake, a_failed_fetch_is_retried_on_yes_and_on_no_kept_in_unsaved_and_acknowledged_without_printing) {
    for (const bool retry : {true, false}) {
        QD_Fixture f;
        f.Run_To(10, 9);
        Auto_Print_Steril_Graph = 2;
        QD_Archive_Directory = f.plant.dir.Path("missing");
        const QString kept = f.plant.dir.Path("UNSAVED/" + f.Cycle_File(10));
        const QString notice = Get_Text(643) + ": '" + kept + "'";
        const QString missing = About_QD_Cycle(Get_Text(512.5).replace("%s", QD_Archive_Directory), "QD One", 10);
        f.script.Expect_Message(missing, Icon_Critical)
            .Expect_Question(Retry_Question(), retry, Icon_Exclamation);
        if (!retry) f.script.Expect_Message(notice, Icon_Exclamation);
        f.prompts.during_box = [&](const QString& text) {
            if (text == Retry_Question()) QDir().mkpath(QD_Archive_Directory);
            if (text == notice) { EXPECT_EQ(f.Register(3269), 10); }  // told once stored and acknowledged
        };
        const QStringList printed = {"load Graph file " + f.plant.dir.Path("archive/" + f.Cycle_File(10)),
                                     "print 240mm/h Graph"};
        const QStringList expected = QStringList{"timer off",
                                                 "message: " + missing.section("\r\n", 0, 0),
                                                 "question: " + Retry_Question()} +
                                     (retry ? printed : QStringList{}) + QStringList{"timer on"} +
                                     (retry ? QStringList{} : QStringList{"notices: " + notice});
        EXPECT_EQ(f.Poll(), Seen(expected)) << retry;
        EXPECT_EQ(f.Register(3269), 10) << retry;
        EXPECT_EQ(Archive_Files(f.plant), retry ? QStringList{f.Cycle_File(10)} : QStringList{}) << retry;
        EXPECT_EQ(QFileInfo::exists(kept), !retry) << retry;
        if (!retry) { EXPECT_TRUE(Viewer_Data_Text(false, kept).contains(Get_Text(132) + ": ZZ045600010")); }
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << retry;  // dealt with, the cycle is not fetched again
    }
}

// While 3269 refuses writes and its question has been answered, the next cycles are stored in their
// turn (their writes refused too, nothing asked again); a write that takes then acknowledges them all.
namespace {
// Cycle 10 stored while 3269 refuses its write: the question about the write asked.
QString Store_10_With_Its_Write_Refused(QD_Fixture& f) {
    f.Run_To(10, 9);
    f.plant.Machine("S1").Faults().Refuse_Writes();
    const QString question = Acknowledge_Question();
    f.script.Expect_Machine_Question(question, Icon_Critical, Yes_No_Choices());
    f.Poll();
    return question;
}
}  // namespace

TEST(QDHandshake, cycles_after_a_failed_acknowledgement_are_stored_while_the_write_still_fails) {
    QD_Fixture f;
    const Test_Clocks clocks;
    const QString question = Store_10_With_Its_Write_Refused(f);
    // Unanswered, the machine waits for the answer: nothing more is fetched.
    f.Run_Until(11);
    f.Poll();
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    f.script.Answer_Open_Question(question, 0);
    f.Poll();
    f.Run_Until(12);
    f.Poll();
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(10), f.Cycle_File(11), f.Cycle_File(12)}));
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());
    f.plant.Machine("S1").Faults().Clear();
    f.Poll();
    EXPECT_EQ(f.Register(3269), 12);
    f.Poll();
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(11)), 100), 1);
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, a_failed_acknowledgement_holds_no_poll_is_tried_again_at_each_poll_and_asked_again_ten_minutes_after_no) {
    for (const bool yes : {true, false}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(10, 9);
        Auto_Print_Steril_Events = true;
        f.plant.Machine("S1").Faults().Refuse_Writes();
        const QString question = Acknowledge_Question();
        f.script.Expect_Machine_Question(question, Icon_Critical, Yes_No_Choices());
        const QStringList printed = {"load Graph file " + f.plant.dir.Path("archive/" + f.Cycle_File(10)),
                                     "print events Graph"};
        EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off", "open question: " + question} + printed + QStringList{"timer on"}))
            << yes;
        EXPECT_EQ(f.Register(3269), 9);
        // Only the write is tried again, at each poll: the cycle is neither fetched, kept twice nor printed again.
        now_ms = 1000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << yes;
        f.script.Answer_Open_Question(question, yes ? 0 : 1);
        now_ms = 2000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << yes;
        now_ms = 601'999;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << yes;
        // After No it comes again ten minutes on while the write still fails; after Yes it does not.
        if (!yes) f.script.Expect_Machine_Question(question, Icon_Critical);
        now_ms = 602'000;
        EXPECT_EQ(f.Poll(), Seen(yes ? QStringList{"timer off", "timer on"}
                                     : QStringList{"timer off", "open question: " + question, "timer on"}))
            << yes;
        EXPECT_EQ(f.Register(3269), 9);
        // A write that takes closes the question.
        f.plant.Machine("S1").Faults().Clear();
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << yes;
        EXPECT_EQ(f.Register(3269), 10);
        EXPECT_TRUE(f.script.Open_Questions().isEmpty()) << yes;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << yes;
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(10)), 100), 1);
        EXPECT_TRUE(f.script.Done()) << yes;
        EXPECT_EQ(f.Log().count("Asked, its machine waits for the answer"), yes ? 1 : 2) << yes;
    }
}

// The counter went back below the number whose write failed: that write would now pass the new
// count's cycles under it, so it is dropped with its question, and the new count is fetched.
TEST(QDHandshake, a_failed_acknowledgement_is_dropped_once_the_counter_went_back_below_it) {
    QD_Fixture f;
    const Test_Clocks clocks;
    Store_10_With_Its_Write_Refused(f);
    EXPECT_EQ(f.Register(3269), 9);
    // The machine restarts and counts a new cycle 1; its writes take again.
    f.plant.Poke("S1", "3268", 0);
    f.plant.Poke("S1", "3269", 0);
    f.Run_Until(1);
    f.plant.Machine("S1").Faults().Clear();
    for (int poll = 0; poll < 3; ++poll) {
        f.Poll();
        EXPECT_NE(f.Register(3269), 10) << poll;
    }
    EXPECT_EQ(f.Register(3269), 1);
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(1), f.Cycle_File(10)}));
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, while_one_machine_cannot_be_acknowledged_another_is_served) {
    Link_Plant plant{{"[Machines Configuration]", "COM1,9600", "QD One,3,127.0.0.2,1,0456,QD", "QD Two,3,127.0.0.3,1,0457,QD",
                      "[QD Archive Directory]", "<app>/qd", "[QD Shared Folder]", "<app>/share"}};
    plant.Open_Links();
    Make_Archive(plant);
    QDir().mkpath(plant.dir.Path("share"));
    QDir().mkpath(plant.dir.Path("qd"));
    Pugi_Xml_Reader reader;
    Set_Xml_Reader(&reader);
    Scripted_Prompts script;
    // Both leave their reports in one folder here: their numbers lie apart.
    for (const auto& [machine, counted] : {std::pair{"S1", 4}, std::pair{"S2", 100}}) {
        plant.Poke(machine, "3268", counted);
        plant.Poke(machine, "3269", counted);
    }
    while (Peek(plant, "S1", "3268") < 5 || Peek(plant, "S2", "3268") < 101) plant.Step(10);
    plant.Machine("S1").Faults().Refuse_Writes();
    script.Expect_Machine_Question(Get_Text(695).arg("QD One", "5", "3269"), Icon_Critical);
    Poll_QD_Sterilizer(1);
    Poll_QD_Sterilizer(2);
    Poll_QD_Sterilizer(1);
    EXPECT_EQ(Peek(plant, "S1", "3269"), 4);
    EXPECT_EQ(Peek(plant, "S2", "3269"), 101);
    EXPECT_TRUE(script.Done());
    Set_Xml_Reader(nullptr);
}

TEST(QDHandshake, a_pending_request_waits_while_the_registers_cannot_be_read) {
    QD_Fixture f;
    f.Run_To(3, 2);
    Sterilizers[kQD].Download_Ok_Request = true;
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_TRUE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 2);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());

    EXPECT_EQ(f.Poll(), Seen((QStringList{"timer off", "timer on"})));
    EXPECT_FALSE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 3);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(3)});
}

TEST(QDHandshake, an_acknowledgement_retried_after_the_machine_dropped_the_connection_connects_again) {
    QD_Fixture f;
    f.Run_To(10, 9);
    f.plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 2);  // the write of 3269
    f.script.Expect_Machine_Question(Acknowledge_Question(), Icon_Critical);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + Acknowledge_Question(), "timer on"}));
    EXPECT_EQ(f.Register(3269), 9);
    // The next poll connects again and only writes 3269.
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
}

TEST(QDHandshake, a_cycle_file_the_archive_refuses_is_kept_in_unsaved_before_3269_is_written_and_not_printed) {
    QD_Fixture f;
    f.Run_To(10, 9);
    Auto_Print_Steril_Graph = 1;
    const QString kept = f.plant.dir.Path("UNSAVED/" + f.Cycle_File(10));
    const QString notice = Get_Text(643) + ": '" + kept + "'";
    // The import's own message: the file the archive refused, and the system's error.
    f.script.Expect_Message(About_QD_Cycle("'" + f.plant.dir.Path("archive/" + f.Cycle_File(10)) + "': Permission denied", "QD One", 10),
                            Icon_Critical)
        .Expect_Question(Retry_Question(), false, Icon_Exclamation)
        .Expect_Message(notice, Icon_Exclamation);
    f.prompts.during_box = [&](const QString& text) {
        if (text == notice) { EXPECT_EQ(f.Register(3269), 10); }
    };
    {
        Read_Only_Folders read_only({f.plant.dir.Path("archive")});
        f.Poll();
    }
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.plant.window.log.filter("load").size(), 0);
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    EXPECT_TRUE(Viewer_Data_Text(false, kept).contains(Get_Text(132) + ": ZZ045600010"));
}

TEST(QDHandshake, a_serial_that_names_no_file_is_told_once_naming_the_file_the_machine_and_the_cycle) {
    QD_Fixture f;
    f.Run_To(10, 9);
    QByteArray report = f.plant.dir.Read("share/Report10.XML");
    const qsizetype from = report.indexOf("<Serial>") + 8;
    const qsizetype to = report.indexOf("</Serial>");
    ASSERT_TRUE(from >= 8 && to > from) << report.left(300).toStdString();
    f.plant.dir.Write("share/Report10.XML", report.replace(from, to - from, "a/b"));
    const QString refused = "'" + f.plant.dir.Path("archive/ZZ0a/b00010.QD") + "': Bad file name or number";
    f.script.Expect_Message(About_QD_Cycle(refused, "QD One", 10), Icon_Critical)
        .Expect_Question(Retry_Question(), false, Icon_Exclamation)
        .Expect_Message_Starting(Get_Text(643), Icon_Exclamation);
    f.Poll();
    EXPECT_TRUE(f.script.Done());
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
}

TEST(QDHandshake, a_cycle_neither_folder_takes_is_not_acknowledged_until_writes_work_again) {
    QD_Fixture f;
    f.Run_To(10, 9);
    Auto_Print_Steril_Graph = 1;
    QDir().mkpath(f.plant.dir.Path("UNSAVED"));
    const QString notice_start =
        Get_Text(644) + ": '" + f.plant.dir.Path("UNSAVED/" + f.Cycle_File(10)) + "': Permission denied\r\n";
    f.script.Expect_Message(About_QD_Cycle("'" + f.plant.dir.Path("archive/" + f.Cycle_File(10)) + "': Permission denied", "QD One", 10),
                            Icon_Critical)
        .Expect_Question(Retry_Question(), false, Icon_Exclamation)
        .Expect_Message(notice_start + Get_Text(644.5), Icon_Critical);
    {
        Read_Only_Folders read_only({f.plant.dir.Path("archive"), f.plant.dir.Path("UNSAVED")});
        f.Poll();
        EXPECT_TRUE(f.script.Done());
        EXPECT_EQ(f.Register(3269), 9);
        for (int poll = 0; poll < 2; ++poll) {
            test_clock_ms += 40'000;
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
            EXPECT_EQ(f.Register(3269), 9);
        }
    }
    test_clock_ms += 61'000;
    EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off"} + f.Printed(10, true).mid(0, 2) + QStringList{"timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_TRUE(QDir(f.plant.dir.Path("UNSAVED")).isEmpty());
}

TEST(QDHandshake, a_later_report_of_the_same_cycle_number_keeps_the_older_local_copy_beside_it) {
    QD_Fixture f;
    f.Run_To(10, 9);
    f.Poll();
    const QString copies = f.plant.dir.Path("qd/0456");
    const QStringList names = QDir(copies).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(' ').toStdString();
    QMap<QString, QByteArray> older;
    for (const QString& name : names) older[name] = f.plant.dir.Read("qd/0456/" + name);

    // The machine's counter came round to 10 again: other reports under the same names, of a cycle
    // started later.
    QMap<QString, QByteArray> later;
    for (const QString& name : names) {
        later[name] = older[name] + "<!-- later cycle -->\n";
        const qsizetype time = later[name].indexOf("<StartTime>");
        if (time >= 0) later[name].replace(time + 11, 8, "23:59:58");
        f.plant.dir.Write("share/" + name, later[name]);
    }
    for (int import = 0; import < 2; ++import) {  // the second import of the same reports keeps nothing more
        f.plant.Poke("S1", "3269", 9);
        f.Poll();
        EXPECT_EQ(f.Register(3269), 10);
    }
    for (const QString& name : names) {
        const QString aside = QFileInfo(name).completeBaseName() + "~1." + QFileInfo(name).suffix();
        EXPECT_EQ(f.plant.dir.Read("qd/0456/" + aside), older[name]) << aside.toStdString();
        EXPECT_EQ(f.plant.dir.Read("qd/0456/" + name), later[name]);
    }
    EXPECT_EQ(QDir(copies).entryList(QDir::Files).size(), 4);
}

TEST(QDHandshake, report_copies_that_cannot_be_written_leave_the_cycle_offered_until_it_is_stored) {
    struct Case {
        const char* name;
        bool disk_full;
    } cases[] = {{"copy folder and UNSAVED read-only", false}, {"disk full", true}};
    for (const Case& c : cases) {
        QD_Fixture f;
        f.Run_To(10, 9);
        Auto_Print_Steril_Graph = 1;
        QDir().mkpath(f.plant.dir.Path("qd/0456"));
        QDir().mkpath(f.plant.dir.Path("UNSAVED"));
        // The question names the copy that refused, beside the share's report, its machine and its cycle.
        const QString copy_question =
            About_QD_Cycle(Get_Text(293).arg(f.plant.dir.Path("share/Report10.XML"), f.plant.dir.Path("qd/0456/Report10.XML")) +
                               " (" + (c.disk_full ? "File too large" : "Permission denied") + "). " + Get_Text(244),
                           "QD One", 10);
        f.script.Expect_Question(copy_question, false, Icon_Exclamation)
            .Expect_Message(About_QD_Cycle(Get_Text(245), "QD One", 10), Icon_Critical)
            .Expect_Question(Retry_Question(), false, Icon_Exclamation);
        // The notice goes to QUENVAR.LOG whatever Debug says: on a full disk the log says it failed.
        if (c.disk_full)
            f.script.Expect_Message_Starting("TraceLog error: " + f.plant.dir.Path("QUENVAR.LOG"), Icon_Critical);
        f.script.Expect_Message_Starting(Get_Text(644), Icon_Critical);
        {
            Read_Only_Folders read_only(c.disk_full ? QStringList{}
                                                    : QStringList{f.plant.dir.Path("qd/0456"), f.plant.dir.Path("UNSAVED")});
            std::optional<File_Size_Limit> full;
            if (c.disk_full) full.emplace(300);
            f.Poll();
            EXPECT_EQ(f.Register(3269), 9) << c.name;
            // While the copies still cannot be written, though the archive takes writes, the cycle
            // waits: tried a minute later without a box.
            test_clock_ms += 61'000;
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name;
            EXPECT_EQ(f.Register(3269), 9) << c.name;
        }
        EXPECT_TRUE(f.script.Done()) << c.name;
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty()) << c.name;
        EXPECT_TRUE(QDir(f.plant.dir.Path("UNSAVED")).isEmpty(QDir::Files)) << c.name;

        // Writes work again: the next try stores the cycle, with its copies, once, then acknowledges it.
        f.prompts.during_box = nullptr;
        test_clock_ms += 61'000;
        EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off"} + f.Printed(10, true).mid(0, 2) + QStringList{"timer on"}))
            << c.name;
        EXPECT_EQ(f.Register(3269), 10) << c.name;
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)}) << c.name;
        EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(10)), 100), 1) << c.name;
        EXPECT_EQ(QDir(f.plant.dir.Path("qd/0456")).entryList(QDir::Files).size(), 2) << c.name;
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name;
    }
}

TEST(QDHandshake, a_later_cycle_of_the_same_number_keeps_the_earlier_file_found_by_viewers_statistics_and_search) {
    QD_Fixture f;
    f.Run_To(10, 9);
    f.Poll();
    ASSERT_EQ(f.Register(3269), 10);
    const QByteArray earlier = f.plant.dir.Read("archive/" + f.Cycle_File(10));

    // The machine's counter is set back: its next cycle is number 10 again.
    f.plant.Poke("S1", "3268", 9);
    f.Run_To(10, 9);
    f.Poll();
    EXPECT_EQ(f.Register(3269), 10);
    const QString kept_aside = QStringLiteral("ZZ045600010~1.QD");
    EXPECT_EQ(Archive_Files(f.plant), (QStringList{f.Cycle_File(10), kept_aside}));
    EXPECT_EQ(f.plant.dir.Read("archive/" + kept_aside), earlier);

    // The viewer reads both cycles, each under the code it was written with.
    const QString later_text = Viewer_Data_Text(false, f.plant.dir.Path("archive/" + f.Cycle_File(10)));
    const QString earlier_text = Viewer_Data_Text(false, f.plant.dir.Path("archive/" + kept_aside));
    EXPECT_FALSE(later_text.isEmpty());
    EXPECT_FALSE(earlier_text.isEmpty());
    EXPECT_NE(later_text, earlier_text);

    // The statistics count both, and the search by the cycle's code finds both.
    Statistics_Sink sink;
    std::atomic_bool stop{false};
    const Statistics_Results results =
        Run_Statistics(Statistics_Family::Sterilizers, f.plant.dir.Path("archive"), Statistics_Criteria{}, sink, stop);
    // Both under the code their headers were written with, each row opening its own file.
    QStringList codes;
    for (const Job_Row& row : results.Jobs) codes.append(row.Code + u' ' + row.Kind_Word + u' ' + QFileInfo(row.Path).fileName());
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"ZZ045600010 QD " + f.Cycle_File(10), "ZZ045600010 QD " + kept_aside}));
    Work_Order_Search search({});
    search.Run("ZZ045600010", f.plant.dir.Path("archive"), false);
    QStringList found = search.Found_Files();
    found.sort();
    EXPECT_EQ(found, (QStringList{f.plant.dir.Path("archive/" + f.Cycle_File(10)),
                                  f.plant.dir.Path("archive/" + kept_aside)}));
}


TEST(QDHandshake, a_request_agreed_to_whose_report_is_late_is_not_asked_again) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(7, 4);
    const QByteArray whole = f.plant.dir.Read("share/Report7.XML");
    f.plant.dir.Write("share/Report7.XML", whole.left(whole.size() / 2));
    Sterilizers[kQD].Download_Ok_Request = true;
    f.script.Expect_Machine_Question(Request_Question("7", "5 and 6"), Icon_Question);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + Request_Question("7", "5 and 6"), "timer on"}));
    EXPECT_EQ(f.Register(3269), 4);
    f.script.Answer_Open_Question(Request_Question("7", "5 and 6"), 0);
    now_ms = 2000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    now_ms = 3000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    f.plant.dir.Write("share/Report7.XML", whole);
    now_ms = 4000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 7);
    EXPECT_FALSE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(7)});
    EXPECT_EQ(f.Log().count("cycles 5 and 6 given up by the operator's request"), 1);
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, a_report_cut_when_3268_rises_is_read_again_silently_and_stored_once_when_whole) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 9);
    Auto_Print_Steril_Graph = 1;
    const QByteArray whole = f.plant.dir.Read("share/Report10.XML");
    ASSERT_FALSE(whole.isEmpty());
    f.plant.dir.Write("share/Report10.XML", whole.left(whole.size() / 2));
    for (const qint64 at : {0, 1000, 2000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;  // nothing asked or shown
        EXPECT_EQ(f.Register(3269), 9) << at;
    }
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());

    now_ms = 2500;
    f.plant.dir.Write("share/Report10.XML", whole);
    EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off"} + f.Printed(10, true).mid(0, 2) + QStringList{"timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(10)), 100), 1);
    EXPECT_EQ(QDir(f.plant.dir.Path("qd/0456")).entryList(QDir::Files).size(), 2);  // no cut copy kept aside
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
}


TEST(QDHandshake, a_report_still_cut_after_two_minutes_asks_once_naming_it_and_no_gives_the_cycle_up) {
    for (const bool wait : {true, false}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(10, 9);
        const QByteArray whole = f.plant.dir.Read("share/Report10.XML");
        f.plant.dir.Write("share/Report10.XML", whole.left(whole.size() / 2));
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        now_ms = 120'000;
        const QString report = f.plant.dir.Path("share/Report10.XML");
        QString error;
        Xml_Document ignored;
        f.reader.Parse(whole.left(whole.size() / 2), f.plant.dir.Path("qd/0456/Report10.XML"), ignored, error);
        const QString question = Wait_Question(10, report, error);
        f.script.Expect_Machine_Question(question, Icon_Exclamation, Yes_No_Choices());
        EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + question, "timer on"})) << wait;
        // Open: the report is read on quietly, the question asked once.
        now_ms = 400'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << wait;
        f.script.Answer_Open_Question(question, wait ? 0 : 1);
        EXPECT_EQ(f.Register(3269), 9);
        now_ms = 410'000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << wait;
        EXPECT_TRUE(f.script.Done());
        EXPECT_EQ(f.Register(3269), wait ? 9 : 10);
        EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
        EXPECT_EQ(f.Log().contains("QD One: cycle 'cycle 10': given up for good by the operator; acknowledged to the "
                                   "machine, stored nowhere"),
                  !wait);
        if (!wait) continue;
        // Waited for: quiet for another two minutes, then asked again.
        now_ms = 529'999;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        now_ms = 530'000;
        f.script.Expect_Machine_Question(question, Icon_Exclamation);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + question, "timer on"}));
        // The report comes whole before the operator answers No: nothing is given up, it is stored.
        f.plant.dir.Write("share/Report10.XML", whole);
        f.script.Answer_Open_Question(question, 1);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        EXPECT_EQ(f.Register(3269), 10);
        EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
        EXPECT_FALSE(f.Log().contains("given up for good"));
        // The cut report was never copied: no "Report10~1.XML" stands beside the whole one.
        EXPECT_EQ(Seen(QDir(f.plant.dir.Path("qd/0456")).entryList(QDir::Files)), Seen({"AI10.XML", "Report10.XML"}));
    }
}

TEST(QDHandshake, a_wait_question_closes_itself_and_the_cycle_is_stored_once_the_report_is_whole) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 9);
    const QByteArray whole = f.plant.dir.Read("share/Report10.XML");
    f.plant.dir.Write("share/Report10.XML", whole.left(whole.size() / 2));
    f.Poll();
    now_ms = 120'000;
    QString error;
    Xml_Document ignored;
    f.reader.Parse(whole.left(whole.size() / 2), f.plant.dir.Path("qd/0456/Report10.XML"), ignored, error);
    f.script.Expect_Machine_Question(Wait_Question(10, f.plant.dir.Path("share/Report10.XML"), error), Icon_Exclamation);
    f.Poll();
    ASSERT_EQ(f.script.Open_Questions().size(), 1);
    // Whole while the question stands unanswered: stored at the next poll, the question gone.
    f.plant.dir.Write("share/Report10.XML", whole);
    now_ms = 125'000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());
}

TEST(QDHandshake, cycles_after_the_counter_wraps_are_fetched_one_by_one) {
    QD_Fixture f;
    f.Count_From(65533);
    for (const int cycle : {65534, 65535, 0, 1, 2}) {
        f.Run_Until(cycle);
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << cycle;
        EXPECT_EQ(f.Register(3269), cycle);
    }
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(0), f.Cycle_File(1), f.Cycle_File(2),
                                                  f.Cycle_File(65534), f.Cycle_File(65535)}));
    EXPECT_TRUE(Archive_Lines(f.plant, f.Cycle_File(0)).contains(Get_Text(132) + ": ZZ045600000"));
}

TEST(QDHandshake, a_machine_that_skips_cycle_0_after_65535_goes_on_with_cycle_1) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(65534);
    f.Run_Until(65535);
    f.Poll();
    ASSERT_EQ(f.Register(3269), 65535);
    // The machine's cycle after 65535 is 1: no report of a cycle 0 is ever on its share.
    f.Run_Until(1);
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/Report0.XML")));
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/AI0.XML")));
    // No report of cycle 0 proves nothing before its late-report wait ends; then 1 is fetched.
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(f.Register(3269), 65535);
    now_ms = kQD_Report_Wait_Ms;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 1);
    f.Run_Until(2);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 2);
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(1), f.Cycle_File(2), f.Cycle_File(65535)}));
}

TEST(QDHandshake, after_a_counter_restart_the_new_reports_are_fetched_and_the_numbers_below_passed_over) {
    struct Case {
        const char* name;
        int acknowledged;     // 3269, kept through the machine's restart
        int restarted_at;     // where the machine's counter starts again
        int runs;             // cycles it finishes before the program polls it
        int first_fetched;
        int removed;              // a report taken off the share before the program polls: none when 0
        QStringList passed_over;  // what QUENVAR.LOG records, one line for each run
    } cases[] = {
        // Just below a high 3269: not 546 cycles ahead across the wrap.
        {"restart below a high 3269", 65000, 0, 3, 1, 0, {}},
        // After commissioning cycles: 3268 stays below 3269 for a while.
        {"restart after commissioning", 5, 0, 2, 1, 0, {}},
        // A report missing among new ones: passed over on the way, the new ones below it fetched.
        {"a report missing among new ones", 900, 0, 4, 1, 2, {"cycle 2 passed over (no report on the share)"}},
    };
    for (const Case& c : cases) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(c.acknowledged);
        f.plant.Poke("S1", "3268", c.restarted_at);
        f.Run_Until(c.restarted_at + c.runs);
        if (c.removed) { ASSERT_TRUE(QFile::remove(f.plant.dir.Path(QStringLiteral("share/Report%1.XML").arg(c.removed)))); }
        // 3268 a short way past 65535 from a high 3269 may be the count gone on over the wrap with the
        // report after 3269 late: its absence tells a restart only once its late-report wait ended.
        if (QD_Ahead(c.restarted_at + c.runs, c.acknowledged) <= kQD_Max_Cycles_Ahead) {
            EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name;
            EXPECT_EQ(f.Register(3269), c.acknowledged) << c.name;
            now_ms = kQD_Report_Wait_Ms;
        }
        QStringList expected;
        for (int cycle = c.first_fetched; cycle <= c.restarted_at + c.runs; ++cycle) {
            if (cycle == c.removed) continue;
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name << " " << cycle;
            EXPECT_EQ(f.Register(3269), cycle) << c.name;
            expected << f.Cycle_File(cycle);
        }
        EXPECT_EQ(f.Poll(), Seen(QStringList{})) << c.name;
        EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen(expected)) << c.name;
        EXPECT_TRUE(Pending_Operator_Notices().isEmpty()) << c.name;
        for (const QString& line : c.passed_over) EXPECT_EQ(f.Log().count(line), 1) << c.name << f.Log().toStdString();
        EXPECT_EQ(f.Log().count("passed over"), c.passed_over.size()) << c.name;
    }
}

TEST(QDHandshake, after_a_counter_restart_a_share_that_cannot_be_read_passes_nothing_over) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(65000);
    f.plant.Poke("S1", "3268", 0);
    f.Run_Until(2);
    QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
    for (int poll = 0; poll < 3; ++poll) {
        f.Poll();
        EXPECT_EQ(f.Register(3269), 65000) << poll;
    }
    EXPECT_FALSE(f.Log().contains("passed over"));
    QDir().rename(f.plant.dir.Path("share-away"), f.plant.dir.Path("share"));
    f.Poll();  // the report after 3269 not there: a restart once its late-report wait ends
    now_ms = kQD_Report_Wait_Ms;
    f.Poll();
    f.Poll();
    EXPECT_EQ(f.Register(3269), 2);
    EXPECT_EQ(Seen(Archive_Files(f.plant)), Seen({f.Cycle_File(1), f.Cycle_File(2)}));
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, a_wrap_is_told_from_a_restart_by_the_reports_and_costs_no_notice) {
    // The machine counted on over the wrap while the program was away: every cycle is new.
    QD_Fixture f;
    f.Count_From(65533);
    f.Run_Until(2);
    for (const int cycle : {65534, 65535, 0, 1, 2}) {
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << cycle;
        EXPECT_EQ(f.Register(3269), cycle);
    }
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    EXPECT_FALSE(f.Log().contains("passed over"));
}

TEST(QDHandshake, a_3268_set_back_behind_3269_across_the_wrap_fetches_nothing_that_does_not_exist) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(65532);
    f.Run_Until(65534);
    for (int poll = 0; poll < 2; ++poll) f.Poll();
    ASSERT_EQ(f.Register(3269), 65534);
    f.Run_Until(1);
    for (int poll = 0; poll < 3; ++poll) f.Poll();
    ASSERT_EQ(f.Register(3269), 1);
    // The machine's counter is set back to 65534, 3 behind 3269 across the wrap: its report is one
    // stored already. Nothing is fetched or asked while it stands there.
    f.plant.Poke("S1", "3268", 65534);
    for (const qint64 at : {0, 30'000, 60'000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
        EXPECT_EQ(f.Register(3269), 1);
    }
    // Its next cycle, 65535, is new: fetched, and counting goes on from there.
    f.Run_Until(65535);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 65535);
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(Section_Count(Archive_Lines(f.plant, f.Cycle_File(65534)), 100), 1);
    EXPECT_TRUE(QFileInfo::exists(f.plant.dir.Path("archive/ZZ045665535~1.QD")));
}

TEST(QDHandshake, reports_dated_before_the_cycles_stored_are_new_when_the_record_holds_other_cycles_there) {
    QD_Fixture f;
    f.Count_From(5);
    f.Run_Until(7);
    f.Poll();
    f.Poll();
    ASSERT_EQ(f.Register(3269), 7);
    // The machine's counter restarts at 0 with its clock set back: its new reports are dated before
    // the cycles stored. What tells them new is the record of the cycles dealt with, not their dates.
    f.plant.Poke("S1", "3268", 0);
    for (const int cycle : {1, 2, 3}) {
        const QString name = QStringLiteral("share/Report%1.XML").arg(cycle);
        f.Run_Until(cycle);
        QByteArray report = f.plant.dir.Read(name);
        const qsizetype date = report.indexOf("<StartDate>");
        ASSERT_GE(date, 0);
        report.replace(date + 17, 4, "2001");  // dd/MM/yyyy
        f.plant.dir.Write(name, report);
    }
    for (const int cycle : {1, 2, 3}) {
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << cycle;
        EXPECT_EQ(f.Register(3269), cycle);
    }
    EXPECT_EQ(f.Poll(), Seen(QStringList{}));
    EXPECT_EQ(Seen(Archive_Files(f.plant)),
              Seen({f.Cycle_File(1), f.Cycle_File(2), f.Cycle_File(3), f.Cycle_File(6), f.Cycle_File(7)}));
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, a_cycle_given_up_after_the_wait_whose_3269_write_failed_is_only_acknowledged_when_offered_again) {
    QD_Fixture f;
    const Test_Clocks clocks;
    Debug = false;
    f.Run_To(10, 9);
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/Report10.XML")));
    f.Poll();
    now_ms = 120'000;
    const QString question = Wait_Question(10, f.plant.dir.Path("share/Report10.XML"), "No such file or directory");
    f.plant.Machine("S1").Faults().Refuse_Writes();
    f.script.Expect_Question(question, false, Icon_Exclamation).Expect_Question(Acknowledge_Question(), false, Icon_Critical);
    f.Poll();  // asked, answered No at once
    f.Poll();  // the No taken: given up, its acknowledgement refused
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_EQ(f.Log().count("given up for good by the operator; its acknowledgement failed: the cycle stays on the machine"), 1);
    f.plant.Machine("S1").Faults().Clear();
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.Log().count("given up for good by the operator; acknowledged to the machine, stored nowhere"), 1);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
}

TEST(QDHandshake, a_missing_report_while_a_later_one_is_there_is_told_once_even_from_a_silent_try) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(11, 9);
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/Report10.XML")));
    const QString share_report = f.plant.dir.Path("share/Report10.XML");
    const QString notice = Get_Text(668).arg("QD One", "10", share_report, "No such file or directory", "11",
                                               f.plant.dir.Path("share/Report11.XML"));
    // Waited for quietly: no box inside the poll, one notice after it, written to QUENVAR.LOG.
    f.script.Expect_Message(notice, Icon_Exclamation);
    for (const qint64 at : {0, 1000, 60'000}) {
        now_ms = at;
        const QStringList told = at == 0 ? QStringList{"notices: " + notice.section("\r\n", 0, 0)} : QStringList{};
        EXPECT_EQ(f.Poll(), Seen(QStringList{"timer off", "timer on"} + told)) << at;
        EXPECT_EQ(f.Register(3269), 9);
    }
    EXPECT_TRUE(f.Log().contains(notice.section("\r\n", 0, 0)));
    const QString question = Wait_Question(10, share_report, "No such file or directory");
    const QString behind = Get_Text(698).arg("QD One", "11", "10");
    f.script.Expect_Question(question, true, Icon_Exclamation).Expect_Message(behind, Icon_Exclamation);
    now_ms = 120'000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + question, "timer on"}));
    // Yes, taken at the next poll, waits two minutes more from there, quietly, and names the
    // cycles waiting behind once; then asks again.
    for (const qint64 at : {183'000, 240'000, 302'999}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen(at == 183'000 ? QStringList{"timer off", "timer on", "notices: " + behind}
                                               : QStringList{"timer off", "timer on"}))
            << at;
    }
    f.script.Expect_Machine_Question(question, Icon_Exclamation);
    now_ms = 303'000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + question, "timer on"}));
    EXPECT_TRUE(f.script.Done());
    EXPECT_EQ(f.script.Notice_Window_Texts(), (QList<QStringList>{QStringList{notice}, QStringList{behind}}));
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
}

TEST(QDHandshake, a_report_that_reaches_the_share_5_s_after_3268_rises_is_waited_for_quietly) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Count_From(9);
    f.Machine().Publish_Reports_Late(5);
    while (f.Register(3268) != 10) f.plant.Step(1);
    for (int second = 0; second < 5; ++second) {
        now_ms = second * 1000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << second;  // no box, no progress window
        EXPECT_EQ(f.Register(3269), 9);
        f.plant.Step(1);
    }
    now_ms = 5000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
}

TEST(QDHandshake, a_share_that_does_not_answer_is_waited_for_without_a_question_and_named_once_in_a_notice) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 9);
    QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
    for (const qint64 at : {0, 1000, 119'000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
    }
    // Named once, with since when; nothing is offered to give up while it does not answer.
    const QString told = Get_Text(695.5).arg("QD One", f.plant.dir.Path("share")).section("%3", 0, 0);
    f.script.Expect_Message_Starting(told, Icon_Exclamation);
    now_ms = 120'000;
    f.Poll();
    EXPECT_TRUE(f.script.Done());
    for (const qint64 at : {300'000, 3'600'000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
        EXPECT_EQ(f.Register(3269), 9);
    }
    // The share answers again: the report is read at once and stored.
    QDir().rename(f.plant.dir.Path("share-away"), f.plant.dir.Path("share"));
    now_ms = 3'601'000;
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_TRUE(f.script.Done());
    EXPECT_FALSE(f.Log().contains("given up"));
}

TEST(QDHandshake, a_share_that_does_not_answer_across_a_restart_or_another_cycle_is_named_once_until_it_answers) {
    QD_Fixture f;
    const Test_Clocks clocks;
    f.Run_To(10, 9);
    QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
    const QString told = Get_Text(695.5).arg("QD One", f.plant.dir.Path("share")).section("%3", 0, 0);
    now_ms = 0;
    f.Poll();
    f.script.Expect_Message_Starting(told, Icon_Exclamation);
    now_ms = 120'000;
    f.Poll();
    EXPECT_TRUE(f.script.Done());
    // The program starts again, and 3269 falls back so that another cycle waits: still told once.
    QD_Fixture::Restart();
    const Test_Clocks restarted;
    now_ms = 130'000;
    f.plant.Poke("S1", "3269", 8);
    for (const qint64 at : {130'000, 250'000, 400'000}) {
        now_ms = at;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << at;
    }
    EXPECT_TRUE(f.script.Done());
    // It answers, and goes away again: a new outage, told again.
    QDir().rename(f.plant.dir.Path("share-away"), f.plant.dir.Path("share"));
    now_ms = 401'000;
    f.Poll();
    EXPECT_EQ(f.Register(3269), 9);
    QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
    now_ms = 402'000;
    f.Poll();
    f.script.Expect_Message_Starting(told, Icon_Exclamation);
    now_ms = 522'000;
    f.Poll();
    EXPECT_TRUE(f.script.Done());
}

// Cycles 10 to 12 pending, cycle 10's report gone: two minutes on, its question stands. The report's
// bytes are returned, to bring it back.
QByteArray Ask_About_Missing_Report_10(QD_Fixture& f, QString& question) {
    f.Run_To(12, 9);
    const QByteArray report = f.plant.dir.Read("share/Report10.XML");
    EXPECT_TRUE(QFile::remove(f.plant.dir.Path("share/Report10.XML")));
    f.script.Expect_Message_Starting(Get_Text(668).section("%2", 0, 0).arg("QD One"), Icon_Exclamation);
    f.Poll();
    now_ms = 120'000;
    question = Wait_Question(10, f.plant.dir.Path("share/Report10.XML"), "No such file or directory");
    f.script.Expect_Machine_Question(question, Icon_Exclamation);
    f.Poll();
    return report;
}

TEST(QDHandshake, while_its_question_stands_open_the_machine_keeps_its_request_and_asks_nothing_more) {
    QD_Fixture f;
    const Test_Clocks clocks;
    QString question;
    Ask_About_Missing_Report_10(f, question);
    ASSERT_EQ(f.script.Open_Questions(), QStringList{question});
    // The operator asks for the last cycle meanwhile: it waits for the answer, nothing fetched; the
    // waited report is still read on, so that the question closes itself once it is there.
    Sterilizers[kQD].Download_Ok_Request = true;
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << poll;
    EXPECT_TRUE(Sterilizers[kQD].Download_Ok_Request);
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_TRUE(Archive_Files(f.plant).isEmpty());
    // Answered: the request is served at the next poll, asking about what it passes over.
    f.script.Answer_Open_Question(question, 0);
    const QString request = Request_Question("12", "10 and 11");
    f.script.Expect_Machine_Question(request, Icon_Question);
    EXPECT_EQ(f.Poll(), Seen({"timer off", "open question: " + request, "timer on"}));
    EXPECT_EQ(f.Register(3269), 9);
    EXPECT_TRUE(f.script.Done());
}

// The waited report comes while a request stands behind the question: the question closes itself and
// the cycle is stored; the request is then served.
TEST(QDHandshake, a_request_behind_a_waited_report_does_not_hold_the_question_open) {
    QD_Fixture f;
    const Test_Clocks clocks;
    QString question;
    const QByteArray report = Ask_About_Missing_Report_10(f, question);
    Sterilizers[kQD].Download_Ok_Request = true;
    f.plant.dir.Write("share/Report10.XML", report);
    f.Poll();
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_TRUE(Sterilizers[kQD].Download_Ok_Request);
    const QString request = Request_Question("12", "11");
    f.script.Expect_Machine_Question(request, Icon_Question);
    f.Poll();
    EXPECT_EQ(f.script.Open_Questions(), QStringList{request});
    EXPECT_TRUE(f.script.Done());
}

TEST(QDHandshake, an_old_report_under_the_new_number_is_waited_for_until_replaced) {
    for (const int late_seconds : {1, 3}) {
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Count_From(0);
        f.Run_Until(2);
        f.Poll();
        f.Poll();
        ASSERT_EQ(f.Register(3269), 2);
        const QByteArray earlier = f.plant.dir.Read("archive/" + f.Cycle_File(1));
        // The counter restarts; the machine's cycle 1 reports replace the old ones a little late.
        f.plant.Poke("S1", "3268", 0);
        f.Machine().Publish_Reports_Late(late_seconds);
        while (f.Register(3268) != 1) f.plant.Step(1);
        for (int second = 0; second < late_seconds; ++second) {
            now_ms = second * 1000;
            EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << late_seconds << " " << second;
            EXPECT_EQ(f.Register(3269), 2) << late_seconds;
            f.plant.Step(1);
        }
        now_ms = late_seconds * 1000;
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
        EXPECT_EQ(f.Register(3269), 1) << late_seconds;
        EXPECT_EQ(f.plant.dir.Read("archive/ZZ045600001~1.QD"), earlier) << late_seconds;
        EXPECT_NE(f.plant.dir.Read("archive/" + f.Cycle_File(1)), earlier) << late_seconds;
        EXPECT_TRUE(f.script.Done());
    }
}

TEST(QDHandshake, a_cycle_offered_again_after_a_lost_3269_is_only_acknowledged_also_after_a_restart) {
    struct Case {
        const char* name;
        bool restart;
        bool kept_in_unsaved;
    } cases[] = {{"lost 3269", false, false},
                 {"lost 3269, restart", true, false},
                 {"in UNSAVED, lost 3269", false, true},
                 {"in UNSAVED, lost 3269, restart", true, true}};
    for (const Case& c : cases) {
        QD_Fixture f;
        f.Run_To(10, 9);
        Auto_Print_Steril_Graph = 1;
        f.Machine().Lose_Acknowledgements(1);
        if (c.kept_in_unsaved) {
            f.script.Expect_Message_Starting("'" + f.plant.dir.Path("archive/" + f.Cycle_File(10)), Icon_Critical)
                .Expect_Question(Retry_Question(), false, Icon_Exclamation)
                .Expect_Message_Starting(Get_Text(643), Icon_Exclamation);
            Read_Only_Folders read_only({f.plant.dir.Path("archive")});
            f.Poll();
        } else {
            f.Poll();
        }
        ASSERT_TRUE(f.script.Done()) << c.name;
        ASSERT_EQ(f.Register(3269), 9) << c.name;
        const QByteArray stored = f.plant.dir.Read(c.kept_in_unsaved ? "UNSAVED/" + f.Cycle_File(10) : "archive/" + f.Cycle_File(10));
        ASSERT_FALSE(stored.isEmpty()) << c.name;
        if (c.restart) QD_Fixture::Restart();
        // Offered again: acknowledged, nothing asked, written or printed.
        EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"})) << c.name;
        EXPECT_EQ(f.Register(3269), 10) << c.name;
        EXPECT_EQ(Archive_Files(f.plant), c.kept_in_unsaved ? QStringList{} : QStringList{f.Cycle_File(10)}) << c.name;
        EXPECT_EQ(f.plant.dir.Read(c.kept_in_unsaved ? "UNSAVED/" + f.Cycle_File(10) : "archive/" + f.Cycle_File(10)),
                  stored)
            << c.name;
        EXPECT_TRUE(f.script.Done()) << c.name;
    }
}

TEST(QDHandshake, a_stop_between_the_store_and_the_3269_write_leaves_the_cycle_only_to_acknowledge) {
    QD_Fixture f;
    f.Run_To(10, 9);
    // The file is written and the program stops before 3269 is: as a refused write given up here.
    f.plant.Machine("S1").Faults().Refuse_Writes();
    f.script.Expect_Question(Acknowledge_Question(), false, Icon_Critical);
    f.Poll();
    ASSERT_EQ(f.Register(3269), 9);
    f.plant.Machine("S1").Faults().Clear();
    QD_Fixture::Restart();
    EXPECT_EQ(f.Poll(), Seen({"timer off", "timer on"}));
    EXPECT_EQ(f.Register(3269), 10);
    EXPECT_EQ(Archive_Files(f.plant), QStringList{f.Cycle_File(10)});
    EXPECT_TRUE(f.script.Done());
    EXPECT_TRUE(Pending_Operator_Notices().isEmpty());
}

}  // namespace qd_handshake_test
