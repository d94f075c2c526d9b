// The test and demo tooling on its own: the scripted operator's rules and answers, the poll
// profile's attribution, the work-order files of the demo plant, and the earlier cycles the demo's
// archive starts with.

#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "core/archive/archive_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/machine_questions.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "archive_check.h"
#include "plant_run.h"
#include "road_check.h"
#include "tools/headless/plant_summary.h"
#include "tools/headless/poll_profile.h"
#include "tools/operator/answer_rules.h"
#include "tools/operator/headless_operator.h"
#include "tools/work_orders/work_order_files.h"

namespace tools_test {

namespace {

// Parses the rule lines and reports a failed parse as a non-fatal test failure with the parser's
// message; the rules are returned either way, so the test goes on.
Answer_Rules Rules(const QStringList& lines) {
    Answer_Rules rules;
    QString error;
    EXPECT_TRUE(rules.Parse(lines, error)) << error.toStdString();
    return rules;
}

struct Logged_Operator {
    QStringList log;
    // Declared after log, so log is built before op is given the callback that appends to it
    // through this.
    Headless_Operator op;
    explicit Logged_Operator(Answer_Rules rules = {})
        : op(std::move(rules), [this](const QString& line) { log << line; }) {}
};

}  // namespace

TEST(Answer_Rules, malformed_lines_are_refused_with_their_line_number) {
    // One rule line and the exact error text Parse must give for it.
    struct Case {
        QString line;
        const char* error;
    } cases[] = {
        {"Try again? Yes", "line 2: no \" -> \" before the answers"},
        {"Try again? -> Maybe", "line 2: \"Maybe\" is not Yes, No, Ok or a choice from 1 to 9"},
        {"Try again? -> 0", "line 2: \"0\" is not Yes, No, Ok or a choice from 1 to 9"},
        {"Try again? -> 12", "line 2: \"12\" is not Yes, No, Ok or a choice from 1 to 9"},
        {"Try again? -> ", "line 2: no \" -> \" before the answers"},
        {" -> Yes", "line 2: no \" -> \" before the answers"},
        {"[Autoclave 1 Try again? -> Yes", "line 2: the machine name has no closing \"]\""},
        {"Saved -> Ok No", "line 2: \"Ok\" stands alone"},
    };
    for (const Case& c : cases) {
        Answer_Rules rules;
        QString error;
        EXPECT_FALSE(rules.Parse({"# comment", c.line}, error)) << c.line.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.line.toStdString();
        EXPECT_TRUE(rules.Rules().isEmpty());
    }
}

TEST(Answer_Rules, a_rule_answers_its_questions_in_turn_and_repeats_its_last_answer) {
    Answer_Rules rules = Rules({"", "[Autoclave 4] Machine data -> Yes No", "Machine data -> No", "Saved -> Ok"});
    // Renders a decision as Yes or No followed by the rule line that gave it, or "none" when no
    // rule answers.
    const auto answer = [&](int n, const QString& machine, const QString& text) {
        const auto decision = rules.Answer_Question(n, machine, text);
        return decision ? QString(decision->Yes ? "Yes" : "No") + QString::number(decision->Line) : QString("none");
    };
    EXPECT_EQ(answer(1, "Autoclave 4", "Machine data unloading"), "Yes2");
    EXPECT_EQ(answer(2, "Autoclave 3", "Machine data unloading"), "No3");
    EXPECT_EQ(answer(3, "Autoclave 4", "Machine data unloading"), "No2");
    EXPECT_EQ(answer(4, "Autoclave 4", "Machine data unloading"), "No2");
    EXPECT_EQ(answer(5, "Autoclave 4", "machine data"), "none");  // the prefix keeps its case
    EXPECT_EQ(answer(6, "", "Saved"), "none");                     // notice rules answer no question
    // A notice matches the notice rule by prefix and yields that rule's line; a question's text
    // matches no notice rule.
    EXPECT_EQ(rules.Match_Notice("Washer 1", "Saved all"), 4);
    EXPECT_FALSE(rules.Match_Notice("Washer 1", "Machine data unloading"));
    rules.Answer_No_To(7);
    EXPECT_EQ(answer(7, "Autoclave 3", "Confirm exit?"), "No0");
}

TEST(Headless_Operator, answers_retry_questions_yes_until_the_same_one_repeats_in_a_tick_or_the_run_closes) {
    Temp_App_Dir dir;
    Language = 1;
    Logged_Operator logged;
    Headless_Operator& op = logged.op;
    // With Max_Repeats 2, the same retry question within one tick gets Yes twice and No the third
    // time; that third answer is logged with its count.
    op.Max_Repeats = 2;
    op.Set_Machine("Autoclave 3");
    const QString retry = "Machine data unloading or testing failed Try again?";
    EXPECT_TRUE(op.Ask_Yes_No(retry, Icon_Exclamation, false));
    EXPECT_TRUE(op.Ask_Yes_No(retry, Icon_Exclamation, false));
    EXPECT_FALSE(op.Ask_Yes_No(retry, Icon_Exclamation, false));
    // A new tick clears the repeat count, so the question gets Yes again, until Set_Closing turns
    // it to No.
    op.New_Tick();
    op.Set_Machine("Autoclave 3");
    EXPECT_TRUE(op.Ask_Yes_No(retry, Icon_Exclamation, false));
    op.Set_Closing();
    EXPECT_FALSE(op.Ask_Yes_No(retry, Icon_Exclamation, false));
    // With no machine set, the log shows "-" in place of a name; text 568 with the No default is
    // answered Yes and logged as the exit.
    op.Set_Machine(QString());
    EXPECT_TRUE(op.Ask_Yes_No(Get_Text(568), Icon_Question, true));
    op.Show_Message("Work order accepted\r\nnext line", Icon_Information);
    // Six questions, four of them Yes, and one notice counted apart; the notice's CR LF is logged
    // as " / ". That gives seven log lines in all.
    EXPECT_EQ(op.Questions(), 6);
    EXPECT_EQ(op.Yes_Answers(), 4);
    EXPECT_EQ(op.Notices(), 1);
    ASSERT_EQ(logged.log.size(), 7);
    EXPECT_TRUE(logged.log[2].contains("Autoclave 3 | question 3 (icon 2): " + retry + " -> No (asked 3 times in this tick)"))
        << logged.log[2].toStdString();
    EXPECT_TRUE(logged.log[5].contains("- | question 6 (icon 4, No default): " + Get_Text(568) + " -> Yes (exit)"))
        << logged.log[5].toStdString();
    EXPECT_TRUE(logged.log[6].contains("notice (icon 3): Work order accepted / next line -> Ok")) << logged.log[6].toStdString();
}

TEST(Headless_Operator, a_question_about_one_machine_is_answered_at_a_later_tick_and_never_on_the_way_out) {
    Temp_App_Dir dir;
    Language = 1;
    Logged_Operator logged(Rules({"[Autoclave 5] Autoclave 5: the report -> No", "Autoclave 7: -> 2 9"}));
    Headless_Operator& op = logged.op;
    // Machine questions are routed to this operator until the registration is cleared at the end,
    // before the operator goes out of scope.
    Set_Prompts(&op);
    op.Set_Machine("Autoclave 5");
    const QString report = "Autoclave 5: the report of cycle 7 has not been readable. Wait for it?";
    const QString request = "Autoclave 6: download the last finished cycle, 9?";
    ASSERT_TRUE(Ask_Machine_Question({"A5", "report", report, Yes_No_Choices(), Icon_Exclamation, 0}));
    op.Set_Machine("Autoclave 6");
    ASSERT_TRUE(Ask_Machine_Question({"A6", "request", request, Yes_No_Choices(), Icon_Question, 0}));
    // Decided as they open, by the rules (or Yes), and left open until the next tick.
    EXPECT_TRUE(Machine_Question_Open("A5"));
    EXPECT_TRUE(Machine_Question_Open("A6"));
    EXPECT_TRUE(logged.log[0].contains("Autoclave 5 | question 1 (icon 2, the polls go on): " + report +
                                       " [Yes | No] -> No (rule line 1), answered at the next tick"))
        << logged.log[0].toStdString();
    // A rule's number picks a choice by its place; one beyond the last takes the last.
    const QStringList three{"Store it as it is", "Wait on", "Give the cycle up"};
    op.Set_Machine("Autoclave 7");
    ASSERT_TRUE(Ask_Machine_Question({"A7", "old report", "Autoclave 7: an old report?", three, Icon_Exclamation, 1}));
    ASSERT_TRUE(Ask_Machine_Question({"A7", "older report", "Autoclave 7: an older report?", three, Icon_Exclamation, 1}));
    op.New_Tick();
    // The rule's No is choice 1 of Yes and No, and the A6 question, which no rule matches, takes
    // Yes, choice 0.
    EXPECT_EQ(Take_Machine_Answer("A5", "report")->Choice, 1);
    EXPECT_EQ(Take_Machine_Answer("A6", "request")->Choice, 0);
    // Choice numbers are places counted from 1: 2 picks index 1, and 9, beyond the three choices,
    // falls back to the last, index 2.
    EXPECT_EQ(Take_Machine_Answer("A7", "old report")->Choice, 1);
    EXPECT_EQ(Take_Machine_Answer("A7", "older report")->Choice, 2);

    // One left to a later time stays open when the run closes, and the end leaves it unanswered.
    op.Answer_After = 30;
    // With Answer_After set to 30, the next tick does not answer the question, so it is still open
    // when the run closes.
    ASSERT_TRUE(Ask_Machine_Question({"A5", "report", report, Yes_No_Choices(), Icon_Exclamation, 0}));
    op.New_Tick();
    EXPECT_TRUE(Machine_Question_Open("A5"));
    op.Set_Closing();
    End_Machine_Questions();
    // Ending the questions while closing leaves the answer as kNot_Answered and logs it closed
    // unanswered.
    EXPECT_EQ(Take_Machine_Answer("A5", "report")->Choice, kNot_Answered);
    EXPECT_TRUE(logged.log.last().contains("question closed unanswered")) << logged.log.last().toStdString();
    // Clears the registration before logged, and the operator inside it, is destroyed.
    Set_Prompts(nullptr);
}

TEST(Headless_Operator, a_window_of_notices_is_logged_notice_by_notice_between_polls_and_waits_for_nothing) {
    Temp_App_Dir dir;
    Logged_Operator logged(Rules({"[Washer 1] Kept -> Ok", "Kept -> Ok"}));
    Headless_Operator& op = logged.op;
    op.Set_Machine("Washer 1");  // the last machine of the tick polled
    op.Show_Notices({"Kept in UNSAVED\r\nsecond line", "Report missing"}, Icon_Critical);
    // Notices are counted but raise no question, so nothing is waited on.
    EXPECT_EQ(op.Notices(), 2);
    EXPECT_EQ(op.Questions(), 0);
    ASSERT_EQ(logged.log.size(), 3);
    EXPECT_TRUE(logged.log[0].contains("- | window of 2 notice(s), the polling goes on")) << logged.log[0].toStdString();
    EXPECT_TRUE(logged.log[1].contains("- | notice (icon 1): Kept in UNSAVED / second line -> Ok (rule line 2)"))
        << logged.log[1].toStdString();
    EXPECT_TRUE(logged.log[2].contains("- | notice (icon 1): Report missing -> Ok")) << logged.log[2].toStdString();
    op.Show_Message("Work order accepted", Icon_Information);
    EXPECT_TRUE(logged.log[3].contains("Washer 1 | notice")) << logged.log[3].toStdString();
}

TEST(Poll_Profile, notices_cut_a_tick_into_live_polls_and_the_hand_over_of_the_machine_before) {
    Temp_App_Dir dir;
    // One Hakko sterilizer, reported as a panel sterilizer, and one washer are enough for the
    // profile to name and classify each poll.
    Sterilizer_Count = 1;
    Sterilizers[1].Name = "Autoclave 3";
    Sterilizers[1].Kind = Kind_Hakko;
    Washer_Count = 1;
    Washers[1].Name = "Washer 1";
    Poll_Profile profile;
    profile.Begin_Tick();
    profile.Machine_Polled(Machine_Family::Sterilizers, 1);
    profile.Timer_Paused();  // the sterilizer's finished cycle is downloaded
    // After the pause, the time up to the washer's poll is booked as Autoclave 3's hand-over, so
    // this washer poll is not counted as live.
    profile.Machine_Polled(Machine_Family::Washers, 1);
    profile.End_Tick();
    profile.Begin_Tick();
    profile.Machine_Polled(Machine_Family::Washers, 1);
    // The inner Begin_Tick and End_Tick pair counts as one nested tick, not as a third tick.
    profile.Begin_Tick();  // a tick let in by a box
    profile.End_Tick();
    profile.End_Tick();

    EXPECT_EQ(profile.Live_Polls().at("panel sterilizer").Count, 1);
    EXPECT_EQ(profile.Live_Polls().at("washer").Count, 1);  // the first one hid behind the hand-over
    EXPECT_EQ(profile.Hand_Overs().Count, 1);
    EXPECT_EQ(profile.Hand_Overs().Max_Machine, "Autoclave 3");
    EXPECT_EQ(profile.Ticks().Count, 2);
    EXPECT_EQ(profile.Nested_Ticks(), 1);
    // With a 1000 ms time-out, the report must state that the requirement held.
    EXPECT_TRUE(profile.Report(1000).join('\n').contains(kRequirement_Held));
}

TEST(Work_Order_Files, a_work_order_file_holds_its_sets_in_section_028_scrambled) {
    Temp_App_Dir dir;
    QDir().mkpath(dir.Path("archive"));
    Commesse_Directory = dir.Path("archive");
    QString note;
    // The note carries the reason when the outcome is not Written.
    ASSERT_EQ(Write_Work_Order_File("AB-1234", note), Work_Order_Outcome::Written) << note.toStdString();

    const QByteArray bytes = dir.Read("archive/AB-1234.VRK");
    QStringList plain;
    // Every byte of each stored line, once its CR is removed, must be 32 or above, so scrambling
    // puts no control characters such as line breaks inside a line.
    for (const QByteArray& stored : bytes.split('\n')) {
        const QByteArray line = stored.endsWith('\r') ? stored.chopped(1) : stored;
        for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 32);
    }
    ASSERT_TRUE(Read_Archive_Lines(dir.Path("archive/AB-1234.VRK"), plain, note));
    // Unscrambled, the file holds the section header, one line of three sets and an empty last
    // line.
    EXPECT_EQ(plain, (QStringList{"[028-Instrument sets]", "01 00000AB123401 00000AB123402 00000AB123403", ""}));
    EXPECT_NE(bytes.left(bytes.indexOf('\r')), QByteArray("[028-Instrument sets]"));  // stored scrambled
    EXPECT_EQ(Section_Number(plain[0]), 28);
    // Every instrument set of the code must be exactly 13 characters long.
    for (const QString& set : Instrument_Sets("AB-1234")) EXPECT_EQ(set.size(), 13);
}

TEST(Work_Order_Files, existing_files_are_kept_and_codes_without_a_work_order_get_none) {
    Temp_App_Dir dir;
    QDir().mkpath(dir.Path("archive"));
    Commesse_Directory = dir.Path("archive");
    dir.Write("archive/ab12.vrk", "cycles already here\r\n");
    QString note;
    // The lower-case ab12.vrk counts as the file for AB12, so the name is matched without regard
    // to case and the file's content stays untouched.
    EXPECT_EQ(Write_Work_Order_File("AB12", note), Work_Order_Outcome::Kept);
    EXPECT_EQ(dir.Read("archive/ab12.vrk"), "cycles already here\r\n");
    // A code that needs no work order gets no file.
    EXPECT_EQ(Write_Work_Order_File("ZZ0100001", note), Work_Order_Outcome::Not_Needed);
    // A code with a path separator fails, and the listing afterwards shows that no file was added.
    EXPECT_EQ(Write_Work_Order_File("../AB13", note), Work_Order_Outcome::Failed);
    EXPECT_EQ(QDir(dir.Path("archive")).entryList(QDir::Files), QStringList{"ab12.vrk"});
}

TEST(Work_Order_Files, the_codes_are_those_the_simulated_sterilizers_give_their_work_orders) {
    Temp_App_Dir dir;
    Copy_Demo_Plant(dir, 1);
    // Three work-order codes are asked for per simulated sterilizer.
    const std::vector<Machine_Codes> codes = Simulated_Sterilizer_Codes(3);
    ASSERT_EQ(codes.size(), 4u);  // the PCD and panel sterilizers of the demo
    EXPECT_EQ(codes[0].Machine, "S1 Autoclave 1");
    EXPECT_EQ(codes[3].Machine, "S4 Autoclave 4");
    // Each code ends with the machine's number and the work order's.
    for (size_t m = 0; m < codes.size(); ++m) {
        ASSERT_EQ(codes[m].Codes.size(), 3);
        for (int order = 1; order <= 3; ++order)
            EXPECT_TRUE(codes[m].Codes[order - 1].endsWith(QStringLiteral("%1%2").arg(m + 1, 2, 10, QChar('0')).arg(order, 5, 10, QChar('0'))))
                << codes[m].Codes[order - 1].toStdString();
    }
    EXPECT_TRUE(Sterilizers[1].Handshake_Enabled);  // the settings are left as they were
    // The simulated network-attached sterilizer ran cycles too, but left no report in the share.
    EXPECT_EQ(QDir(QD_Shared_Folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(QD_Shared_Folder.endsWith("qd-share"));
}

TEST(Poll_Profile, a_live_poll_longer_than_its_kind_may_hold_the_window_breaks_the_requirement) {
    Temp_App_Dir dir;
    Sterilizer_Count = 1;
    Sterilizers[1].Name = "Autoclave 1";
    Sterilizers[1].Kind = Kind_PCD;
    Washer_Count = 0;
    Poll_Profile profile;
    profile.Begin_Tick();
    // Sleeping 45 ms before the poll makes the PCD poll and its tick last at least that long.
    QThread::msleep(45);
    profile.Machine_Polled(Machine_Family::Sterilizers, 1);
    profile.End_Tick();

    // Against a time-out of 10 ms the PCD poll (and its tick) of 45 ms or more took more than a PCD
    // poll may (25 ms: a drain owed by its line and its own time-out) and more than a tick of a PCD
    // poll and another may (40 ms); against 1 s it did not.
    const QStringList problems = profile.Requirement_Problems(10);
    ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith("REQUIREMENT NOT HELD: 1 live polls of a PCD sterilizer held the window longer than 25 ms"))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains("ticks held the window longer than 40 ms")) << problems[1].toStdString();
    EXPECT_FALSE(profile.Report(10).join('\n').contains(kRequirement_Held));
    // Against a 1000 ms time-out, the same 45 ms breaks no limit.
    EXPECT_TRUE(profile.Requirement_Problems(1000).isEmpty());
    EXPECT_TRUE(profile.Report(1000).join('\n').contains(kRequirement_Held));
}

// A PCD station that answers every request at once with a reply of 132 bytes (32 values).
class Answering_Station_Line final : public Saia_Line {
public:
    // The link always opens and sends without error and is never lost, so the tick's time comes
    // only from the line time and the sleep.
    int32_t Open(int32_t, int) override { return Link_Ok; }
    void Close(int32_t) override {}
    int32_t Send(int32_t, const QByteArray&, Clock::time_point) override { return Link_Ok; }
    // The deadline is ignored, and each reply is 132 bytes of 0x01 returned at once.
    QByteArray Receive(int32_t, Clock::time_point) override { return QByteArray(132, '\x01'); }
    bool Lost(int32_t) const override { return false; }
};

TEST(Poll_Profile, a_download_is_held_against_the_line_time_of_its_exchanges) {
    // Four exchanges at 9,600 baud: the replies alone take 550 ms on the line; with the requests and
    // the station's turn-around 628 ms, beside the 400 ms a tick may take at a 100 ms time-out.
    struct Case {
        // How long the tick is held after its exchanges, and whether that must break the
        // requirement.
        int held_ms;
        bool breach;
    } cases[] = {{550, false}, {1100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held_ms);
        Temp_App_Dir dir;
        Sterilizer_Count = 1;
        Sterilizers[1].Name = "Autoclave 1";
        Sterilizers[1].Kind = Kind_PCD;
        Washer_Count = 0;
        Poll_Profile profile;
        Answering_Station_Line station;
        // Wraps the station line and is given the profile, whose problem text weighs the tick
        // against the line time of what was read.
        Listening_Saia_Line line(station, profile);
        ASSERT_EQ(line.Open(0, 9600), Link_Ok);
        const auto start = Saia_Line::Clock::now();
        profile.Begin_Tick();
        profile.Machine_Polled(Machine_Family::Sterilizers, 1);
        profile.Timer_Paused();  // its finished cycle is downloaded
        // Each exchange is a 9-byte request and a 132-byte reply. At 10 bits per byte and 9,600
        // baud, a reply takes 137.5 ms, and four take 550 ms.
        for (int exchange = 0; exchange < 4; ++exchange) {
            ASSERT_EQ(line.Send(0, QByteArray(9, '\0'), start), Link_Ok);
            ASSERT_EQ(line.Receive(0, start).size(), 132);
        }
        // Holding 550 ms stays within what the tick may take with its line time, while 1,100 ms
        // must go over it.
        QThread::msleep(static_cast<unsigned long>(c.held_ms));
        profile.End_Tick();

        // At a 100 ms time-out a tick may take 400 ms on its own.
        const QStringList problems = profile.Requirement_Problems(100);
        if (c.breach) {
            ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
            EXPECT_TRUE(problems[0].startsWith("REQUIREMENT NOT HELD: 1 ticks held the window longer than 400 ms and the "
                                               "line time of what they read"))
                << problems[0].toStdString();
        } else {
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
            EXPECT_TRUE(profile.Report(100).join('\n').contains(kRequirement_Held));
        }
    }
}

TEST(Plant_Summary, the_archive_summary_lists_only_the_files_the_run_wrote) {
    Temp_App_Dir dir;
    QDir().mkpath(dir.Path("archive"));
    dir.Write("archive/C0100001.VRK", "prepared\r\n");
    {
        // The prepared file is backdated 60 s, before run_start, so it counts among the files but
        // not as written by this run.
        QFile prepared(dir.Path("archive/C0100001.VRK"));
        ASSERT_TRUE(prepared.open(QIODevice::ReadWrite));
        ASSERT_TRUE(prepared.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // run_start lies 1 s back, so the file written next is newer than it even with coarse file
    // times.
    const QDateTime run_start = QDateTime::currentDateTime().addSecs(-1);
    dir.Write("archive/C0100002.VRK", "written\r\n");
    const QStringList lines = Archive_Summary(dir.Path("archive"), run_start);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(": 2 files, 1 of them written by this run")) << lines[0].toStdString();
    // 9 bytes is "written" plus CR LF.
    EXPECT_TRUE(lines[1].startsWith("  C0100002.VRK 9 bytes")) << lines[1].toStdString();
}

TEST(Plant_Summary, names_with_place_markers_are_printed_as_they_are) {
    Temp_App_Dir dir;
    // The folder and file names contain %n markers that QString::arg would replace, and the
    // summaries must print them literally.
    QDir().mkpath(dir.Path("archive%1"));
    const QDateTime run_start = QDateTime::currentDateTime().addSecs(-1);
    dir.Write("archive%1/MM%2F.LAV", "written\r\n");
    const QStringList files = Archive_Summary(dir.Path("archive%1"), run_start);
    ASSERT_EQ(files.size(), 2) << files.join('\n').toStdString();
    EXPECT_TRUE(files[0].endsWith("archive%1: 1 files, 1 of them written by this run")) << files[0].toStdString();
    EXPECT_TRUE(files[1].startsWith("  MM%2F.LAV 9 bytes, sections ")) << files[1].toStdString();

    Sterilizer_Count = 1;
    // Each record is reset to its default, so values left by earlier tests stay out and chamber,
    // tank and alarm read 0.
    Sterilizers[1] = Sterilizer_Record();
    Sterilizers[1].Name = "Autoclave %8";
    Sterilizers[1].Kind = Kind_Hakko;
    Sterilizers[1].IP_Address = "127.0.0.1";
    Sterilizers[1].Codice_Commessa = "AB%3";
    Sterilizers[1].Program_Name = "Prion %10";
    Sterilizers[1].Program_Number = 7;
    Sterilizers[1].Step_Name = "%9";
    Washer_Count = 1;
    Washers[1] = Washer_Record();
    Washers[1].Name = "Washer %2";
    Washers[1].IP_Address = "127.0.0.2";
    Washers[1].Codice_Commessa = "%11";
    const QStringList machines = Machine_Summary();
    ASSERT_EQ(machines.size(), 2);
    // The Hakko sterilizer is summarised as a panel machine with its IP address. Its work order,
    // program name and phase name keep their markers.
    EXPECT_TRUE(machines[0].startsWith("S1 Autoclave %8 (panel, 127.0.0.1, handshake ")) << machines[0].toStdString();
    EXPECT_TRUE(machines[0].contains("; work order AB%3, program 7 Prion %10, phase 0 %9, chamber 0.0 °C 0.00 bar, alarm 0"))
        << machines[0].toStdString();
    EXPECT_TRUE(machines[1].startsWith("W1 Washer %2 (127.0.0.2, handshake ")) << machines[1].toStdString();
    // A washer whose program table was never read says so in its summary.
    EXPECT_TRUE(machines[1].contains("; work order %11, program 0, step 0, tank 0.0 °C, alarm 0, program table not read"))
        << machines[1].toStdString();
}

TEST(Demo_Archive, the_earlier_cycles_of_the_demo_machines_are_read_and_counted_once_each) {
    Temp_App_Dir dir;
    Copy_Demo_Plant(dir, 1);
    QProcess generator;
    generator.start(QStringLiteral(VORANDEL_ARCHIVE_GEN),
                    {dir.Path(QString()), QStringLiteral("--plant"), QStringLiteral("--days"), QStringLiteral("1"),
                     QStringLiteral("--until"), QStringLiteral("2026-12-15")});
    // Waits up to 120 s; stdout and stderr are joined so that a failure shows both.
    ASSERT_TRUE(generator.waitForFinished(120000));
    const QString output = QString::fromUtf8(generator.readAllStandardOutput() + generator.readAllStandardError());
    ASSERT_EQ(generator.exitCode(), 0) << output.toStdString();

    // Every machine of the demo's settings worked through the day.
    static const QRegularExpression machine_line(QStringLiteral("^  (.+): (\\d+) cycles$"), QRegularExpression::MultilineOption);
    QMap<QString, int> generated;
    for (auto match = machine_line.globalMatch(output); match.hasNext();) {
        const auto line = match.next();
        generated[line.captured(1)] = line.captured(2).toInt();
    }
    QStringList machines;
    for (int i = 1; i <= Sterilizer_Count; ++i) machines << Sterilizers[i].Name;
    for (int i = 1; i <= Washer_Count; ++i) machines << Washers[i].Name;
    machines.sort();
    // QMap keys come out sorted, so comparing them with the sorted names from the settings checks
    // that each machine appears once and no other does.
    EXPECT_EQ(generated.keys(), machines) << output.toStdString();

    // The statistics find every cycle under its machine's name, none under a bare factory number, an
    // unknown cycle or an unknown alarm.
    for (const bool washers : {false, true}) {
        const Stats_Tool_Report report = Run_Stats_Tool(dir.Path(QString()), washers);
        ASSERT_TRUE(report.Ran) << report.Output.toStdString();
        QMap<QString, int> counted;
        // Rows are summed by their second column, the machine name, with the third as the count;
        // value() gives an empty string for a missing column, so a short row adds 0.
        for (const QStringList& row : report.Entries.value(QStringLiteral("Risultati_Grid")))
            counted[row.value(1)] += row.value(2).toInt();
        int cycles = 0;
        for (int i = 1; i <= (washers ? Washer_Count : Sterilizer_Count); ++i) {
            const QString name = washers ? Washers[i].Name : Sterilizers[i].Name;
            EXPECT_GT(generated.value(name), 0) << name.toStdString();
            EXPECT_EQ(counted.value(name), generated.value(name)) << name.toStdString() << "\n" << report.Output.toStdString();
            cycles += generated.value(name);
        }
        // The jobs must number exactly the cycles generated, so no cycle is counted twice or
        // missed.
        EXPECT_EQ(report.Jobs.size(), cycles) << report.Output.toStdString();
        EXPECT_FALSE(report.Entries.value(QStringLiteral("Allarmi_Grid")).isEmpty());
        for (const char* grid : {"Cicli_Grid", "Allarmi_Grid"})
            for (const QStringList& row : report.Entries.value(QLatin1String(grid)))
                EXPECT_FALSE(row.value(0).isEmpty() || row.value(0).contains(QLatin1String("???"))) << row.join(u'\t').toStdString();
    }

    // The viewers read a file of each kind, under the factory number its machine has in the settings,
    // and the codes are none the plant's work orders take.
    const QDir archive(dir.Path(QStringLiteral("archive")));
    // The first file read of each kind, keyed by kind 1 to 4.
    QMap<int, QString> kinds_read;
    for (const QString& name : archive.entryList(QDir::Files)) {
        EXPECT_TRUE(name.startsWith(u'H') || name.startsWith(u'K') || name.startsWith(QLatin1String("ZZ050550"))) << name.toStdString();
        const QJsonObject json = Cycle_Tool_Json(archive.filePath(name));
        EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("read")) << name.toStdString();
        // .LAV files are taken as kind 4; the others take the File_Kind the cycle tool reports.
        const int kind = name.endsWith(QLatin1String(".LAV")) ? 4 : json.value(QStringLiteral("File_Kind")).toInt();
        // Only the first file of each kind gets its header checked.
        if (kinds_read.contains(kind)) continue;
        kinds_read[kind] = name;
        const int machine = name.mid(name.startsWith(QLatin1String("ZZ")) ? 0 : 1, 2).toInt();
        const Cycle_Kind checked = kind == 1 ? Cycle_Kind::PCD_Sterilizer : kind == 2 ? Cycle_Kind::Panel_Sterilizer
                                  : kind == 3 ? Cycle_Kind::QD_Sterilizer : Cycle_Kind::Washer;
        // Washers and sterilizers take the factory number from their record in the settings; kind
        // 3 is checked against the fixed "0505".
        const QString factory = kind == 4 ? Washers[machine].Factory_Number
                              : kind == 3 ? QStringLiteral("0505") : Sterilizers[machine].Factory_Number;
        EXPECT_EQ(Check_Machine_Header(checked, archive.filePath(name), factory), QStringList()) << name.toStdString();
    }
    // One file of each of the four kinds must have been found.
    EXPECT_EQ(kinds_read.keys(), (QList<int>{1, 2, 3, 4}));
}

}  // namespace tools_test
