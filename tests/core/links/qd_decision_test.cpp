#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "core/common/texts.h"
#include "core/links/qd_decision.h"

namespace qd_decision_test {

namespace {

// What a share holds under each number; a number not listed has no report.
using Share = std::map<int32_t, QD_Look_Result>;

QD_Look_Result Readable(int32_t cycle, const char* start_date = "010125") {
    return {cycle, QD_Report_Look::Readable,
            {cycle, QStringLiteral("ZZ0456%1").arg(cycle, 5, 10, QChar(u'0')), start_date, "101010"}, false};
}
QD_Look_Result Held(int32_t cycle) {
    QD_Look_Result look = Readable(cycle, "311224");
    look.Look = QD_Report_Look::Held;
    return look;
}
QD_Look_Result Away(int32_t cycle) { return {cycle, QD_Report_Look::Share_Unreachable, {cycle, {}, {}, {}}, false}; }

struct Outcome {
    QD_Decision Decision;
    QList<int32_t> Looked;
};

// The decision asked again with each look it asks for, as the poll does.
Outcome Decide(const QD_Cycle_State& state, int32_t finished, int32_t acknowledged, const Share& share,
               bool requested = false, qint64 now_ms = 0) {
    QD_Poll_Reading reading;
    reading.Name = "QD One";
    reading.Finished = finished;
    reading.Acknowledged = acknowledged;
    reading.Requested = requested;
    reading.Now_Ms = now_ms;
    Outcome outcome;
    for (;;) {
        outcome.Decision = Decide_QD_Step(state, reading);
        if (outcome.Decision.Step != QD_Step_Kind::Look || reading.Looks.size() > kQD_Most_Looks) break;
        const int32_t cycle = outcome.Decision.Cycle;
        outcome.Looked.append(cycle);
        const auto found = share.find(cycle);
        reading.Looks.append(found != share.end() ? found->second
                                                  : QD_Look_Result{cycle, QD_Report_Look::Absent, {cycle, {}, {}, {}}, false});
    }
    return outcome;
}

QD_Cycle_State Dealt_With(std::initializer_list<int32_t> stored) {
    QD_Cycle_State state;
    for (const int32_t cycle : stored) QD_Record(state, {{cycle, QD_Identity_Key("311224", "101010"), QD_Cycle_End::Stored}});
    return state;
}

// `stored`, then `passed` passed over without a report, then `last` stored.
QD_Cycle_State Dealt_Then(std::initializer_list<int32_t> stored, int32_t passed, int32_t last) {
    QD_Cycle_State state = Dealt_With(stored);
    QD_Record(state, {{passed, {}, QD_Cycle_End::Passed_Over}});
    QD_Record(state, {{last, QD_Identity_Key("311224", "101010"), QD_Cycle_End::Stored}});
    return state;
}

// `stored` dealt with, then 3268 seen going back to `back_to` and read last at `finished`.
QD_Cycle_State Seen_Going_Back(std::initializer_list<int32_t> stored, int32_t back_to, int32_t finished) {
    QD_Cycle_State state = Dealt_With(stored);
    state.Seen = true;
    state.Back_To = back_to;
    state.Finished = finished;
    state.Acknowledged = *std::prev(stored.end());
    return state;
}

// 1 to 5 dealt with, 3268 read at 8 while 6 to 8 were pending: what a counter gone back owes.
QD_Cycle_State Counted_To_8() {
    QD_Cycle_State state = Dealt_With({1, 2, 3, 4, 5});
    state.Seen = true;
    state.Finished = 8;
    state.Acknowledged = 5;
    state.Counted = 8;
    return state;
}

// The late-report wait of `cycle` runs: the poll read 3268 counting it and its report is not there yet.
QD_Cycle_State Waiting_For(QD_Cycle_State state, int32_t cycle) {
    state.Wait.Cycle = cycle;
    return state;
}

QD_Cycle_State Given_Up_Unread(int32_t cycle) {
    QD_Cycle_State state;
    QD_Record(state, {{cycle, {}, QD_Cycle_End::Given_Up}});
    return state;
}

}  // namespace

TEST(QDDecision, cycle_numbers_are_named_in_runs_as_the_questions_and_the_log_name_them) {
    const struct {
        QList<int32_t> numbers;
        const char* text;
    } cases[] = {
        {{5}, "5"},
        {{5, 6}, "5 and 6"},
        {{5, 6, 7}, "5 to 7"},
        {{0, 2}, "0 and 2"},
        {{1, 2, 3, 7, 9, 10}, "1 to 3, 7, 9 and 10"},
        {{65534, 65535, 0, 1, 2}, "65534, 65535 and 0 to 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(QD_Cycle_Numbers_Text(c.numbers).toStdString(), c.text);
}

TEST(QDDecision, the_step_follows_from_the_state_the_counters_and_the_reports_looked_at) {
    const struct Case {
        const char* name;
        QD_Cycle_State state;
        int32_t finished, acknowledged;
        Share share;
        bool requested;
        QD_Step_Kind step;
        int32_t cycle;
        QList<int32_t> passed_over;
        bool counted_before;
    } cases[] = {
        {"counting fetches the cycle after 3269", {}, 12, 9, {}, false, QD_Step_Kind::Fetch, 10, {}, false},
        {"counting across the wrap", Dealt_With({65534}), 1, 65534, {{65535, Readable(65535)}}, false,
         QD_Step_Kind::Fetch, 65535, {}, false},
        {"idle: nothing to fetch", {}, 5, 5, {}, false, QD_Step_Kind::Nothing, -1, {}, false},
        {"the request names the pending cycles it passes over", {}, 7, 4, {}, true, QD_Step_Kind::Fetch, 7, {5, 6}, false},
        {"a restart fetches the new reports from the lowest on", Dealt_With({3, 4, 5}), 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {6, Held(6)}}, false, QD_Step_Kind::Fetch, 1, {}, false},
        {"the request after a restart names the restart's other new cycles", Dealt_With({3, 4, 5}), 3, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {3, Readable(3)}, {6, Held(6)}}, true, QD_Step_Kind::Fetch, 3, {1, 2},
         false},
        {"a restart met while the share does not answer guesses nothing past the count from 0", Dealt_With({5}), 2,
         5, {{6, Away(6)}, {1, Away(1)}, {2, Away(2)}}, false, QD_Step_Kind::Fetch, 1, {}, false},
        {"after a restart the cycles counted before it above 3269 come first, 3269 left as it is", Dealt_With({3, 4, 5}),
         2, 5, {{1, Readable(1)}, {2, Readable(2)}, {6, Readable(6, "020125")}}, false, QD_Step_Kind::Fetch, 6, {}, true},
        {"a report above 3269 that started before the cycle under 3269 is left from an earlier count",
         Dealt_With({3, 4, 5}), 2, 5, {{1, Readable(1)}, {2, Readable(2)}, {6, Readable(6, "010124")}}, false,
         QD_Step_Kind::Fetch, 1, {}, false},
        {"the look above 3269 goes on over numbers dealt with that have no report", Dealt_Then({3, 4, 5}, 6, 7), 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {7, Held(7)}, {8, Readable(8, "020125")}}, false, QD_Step_Kind::Fetch, 8,
         {}, true},
        {"3268 and 3269 gone back below the newest number dealt with: the cycles counted before above it come first",
         Dealt_With({3, 4, 5}), 1, 0, {{1, Readable(1, "030125")}, {6, Readable(6, "020125")}}, false,
         QD_Step_Kind::Fetch, 6, {}, true},
        {"3268 and 3269 gone back below the newest number dealt with, nothing new above it: the new count's cycle",
         Dealt_With({3, 4, 5}), 1, 0, {{1, Readable(1, "030125")}, {6, Readable(6, "010124")}}, false,
         QD_Step_Kind::Fetch, 1, {}, false},
        {"with nothing recorded under 3269 the cycle the archive holds there is the one below", {}, 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {5, Held(5)}, {6, Readable(6, "020125")}}, false, QD_Step_Kind::Fetch, 6,
         {}, true},
        {"a cycle given up before its report was read is compared by the report under its number",
         Given_Up_Unread(5), 2, 5, {{1, Readable(1)}, {2, Readable(2)}, {5, Readable(5, "311224")},
         {6, Readable(6, "020125")}}, false, QD_Step_Kind::Fetch, 6, {}, true},
        {"with nothing known under 3269 a report above it is fetched, to be waited for and asked about", {}, 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {6, Readable(6, "020125")}}, false, QD_Step_Kind::Fetch, 6, {}, true},
        {"a count gone back near the top is looked at across 0, down to where it went", Seen_Going_Back({3}, 65534, 65535),
         0, 3, {{65534, Readable(65534, "010124")}, {65535, Readable(65535)}, {0, Readable(0)}}, false,
         QD_Step_Kind::Fetch, 65535, {}, false},
        {"a counter that jumped over stored reports goes on after them", Dealt_With({1, 2, 3}), 7, 3,
         {{4, Held(4)}, {5, Held(5)}, {6, Held(6)}, {7, Readable(7)}}, false, QD_Step_Kind::Fetch, 7, {}, false},
        {"a number read counted whose report is still an old one waits: no jump passes it", Waiting_For(Dealt_With({1, 2, 3}), 4),
         7, 3, {{4, Held(4)}, {5, Held(5)}, {6, Held(6)}, {7, Readable(7)}}, false, QD_Step_Kind::Fetch, 4, {}, false},
        {"the search below 3268 goes on past an old report under the number waited for since the counter went back",
         Waiting_For(Seen_Going_Back({3}, 0, 1), 1), 2, 3, {{1, Held(1)}, {2, Readable(2)}, {3, Readable(3)}}, false,
         QD_Step_Kind::Fetch, 1, {}, false},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Decide(c.state, c.finished, c.acknowledged, c.share, c.requested);
        const QD_Decision& d = outcome.Decision;
        EXPECT_EQ(d.Step, c.step) << c.name;
        if (c.step == QD_Step_Kind::Fetch) { EXPECT_EQ(d.Cycle, c.cycle) << c.name; }
        EXPECT_EQ(d.Passed_Over, c.passed_over) << c.name;
        EXPECT_EQ(d.Counted_Before, c.counted_before) << c.name;
        EXPECT_LE(outcome.Looked.size(), kQD_Most_Looks - 1) << c.name;
    }
}

TEST(QDDecision, cycles_counted_before_the_counter_went_back_are_fetched_first_and_those_gone_named_once) {
    QD_Cycle_State state = Dealt_With({5});
    state.Counted = 8;
    // 6 is there, 7 is not, 8 is.
    const Share share{{6, Readable(6)}, {8, Readable(8)}, {1, Readable(1)}, {2, Readable(2)}};
    Outcome outcome = Decide(state, 2, 5, share);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 6);
    EXPECT_TRUE(outcome.Decision.Counted_Before);
    EXPECT_TRUE(outcome.Decision.Notices.isEmpty());
    // 6 dealt with: 7 has no report, which proves nothing before its late-report wait ends; 8 is
    // fetched meanwhile, 3269 left as it is. Once the wait ended, 7 is named once.
    QD_Cycle_State after = outcome.Decision.State;
    QD_Record(after, {{6, QD_Identity_Key("010125", "101010"), QD_Cycle_End::Stored}});
    QD_Note_Written(after, 6);
    outcome = Decide(after, 2, 6, share, false, 1000);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 8);
    EXPECT_TRUE(outcome.Decision.Counted_Before);
    EXPECT_TRUE(outcome.Decision.Notices.isEmpty());
    after = outcome.Decision.State;
    QD_Record(after, {{8, QD_Identity_Key("311224", "101010"), QD_Cycle_End::Stored}});
    const Share stored{{6, Held(6)}, {8, Held(8)}, {1, Readable(1)}, {2, Readable(2)}};
    outcome = Decide(after, 2, 6, stored, false, 2000);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Nothing);
    EXPECT_TRUE(outcome.Decision.Notices.isEmpty());
    outcome = Decide(outcome.Decision.State, 2, 6, stored, false, 1000 + kQD_Report_Wait_Ms);
    EXPECT_EQ(outcome.Decision.Notices, QStringList{Get_Text(699).arg("QD One", "7")});
    EXPECT_FALSE(outcome.Decision.State.Counted.has_value());
    EXPECT_EQ(QD_Recorded(outcome.Decision.State, 8)->End, QD_Cycle_End::Stored);
}

// 3269 set below 0 after 3268 was seen going back to 0: 0 was never counted since, so its missing
// report is no wrap to wait for; the new count's cycle is fetched at once.
TEST(QDDecision, a_3269_below_0_after_the_counter_went_back_to_0_waits_for_no_wrap) {
    QD_Cycle_State state = Decide(Dealt_With({1, 11}), 11, 11, {{11, Held(11)}}).Decision.State;
    state = Decide(state, 0, 11, {{11, Held(11)}}).Decision.State;
    const Outcome outcome = Decide(state, 2, 65535, {{1, Held(1)}, {2, Readable(2, "020125")}}, false, 1000);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 2);
}

TEST(QDDecision, a_write_the_machine_lost_offers_again_in_one_write_what_the_program_gave_up_before_it) {
    // 6 given up and 7 passed over without reports, then 8 stored and 8 written; 3269 reads 5 again.
    const auto lost = [](bool gap, QD_Cycle_End end_of_7) {
        QD_Cycle_State state = Dealt_With({5});
        const QString key_of_7 = end_of_7 == QD_Cycle_End::Stored ? QD_Identity_Key("311224", "101010") : QString();
        QD_Record(state, {{6, {}, QD_Cycle_End::Given_Up}, {7, key_of_7, end_of_7}});
        const QD_Look_Result eight = Held(8);
        const QD_Recorded_Cycle stored{8, QD_Identity_Key(eight.Read.Start_Date, eight.Read.Start_Time), QD_Cycle_End::Stored};
        QD_Record(state, {stored});
        state.Last_Stored = stored;
        state.Last_Stored_Base_Name = QD_Kept_Name(eight.Read.Base_Name);
        QD_Note_Written(state, 8);
        state.Seen = !gap;
        state.Finished = 9;
        state.Acknowledged = 5;
        return state;
    };
    const struct {
        const char* name;
        QD_Cycle_State state;
        Share share;
        QD_Step_Kind step;
        int32_t cycle;
    } cases[] = {
        {"acknowledged in one write", lost(false, QD_Cycle_End::Passed_Over), {{8, Held(8)}, {9, Readable(9)}},
         QD_Step_Kind::Acknowledge, 8},
        {"after a gap the number given up is acknowledged again; the one passed over waits",
         lost(true, QD_Cycle_End::Passed_Over), {{8, Held(8)}, {9, Readable(9)}}, QD_Step_Kind::Acknowledge, 6},
        {"a report come since under a number passed over ends the run before it",
         lost(false, QD_Cycle_End::Passed_Over),
         {{7, Readable(7, "020125")}, {8, Held(8)}, {9, Readable(9)}}, QD_Step_Kind::Acknowledge, 6},
        {"a number given up by the operator stays given up", lost(false, QD_Cycle_End::Given_Up),
         {{7, Readable(7, "020125")}, {8, Held(8)}, {9, Readable(9)}}, QD_Step_Kind::Acknowledge, 8},
        {"a cycle stored under it is offered again with it", lost(false, QD_Cycle_End::Stored),
         {{7, Held(7)}, {8, Held(8)}, {9, Readable(9)}}, QD_Step_Kind::Acknowledge, 8},
        {"the write of the new count's cycles stored while owed ones were fetched, lost",
         [&] {
             QD_Cycle_State state = lost(false, QD_Cycle_End::Stored);
             state.Last_Stored_Read_Back = true;
             state.New_Written = 8;
             return state;
         }(),
         {{7, Held(7)}, {8, Held(8)}, {9, Readable(9)}}, QD_Step_Kind::Acknowledge, 8},
    };
    for (const auto& c : cases) {
        const QD_Decision d = Decide(c.state, 9, 5, c.share).Decision;
        EXPECT_EQ(d.Step, c.step) << c.name;
        EXPECT_EQ(d.Cycle, c.cycle) << c.name;
    }
}

TEST(QDDecision, numbers_3269_read_back_past_are_offered_again_without_reports_in_one_write) {
    // 8 written and read back while the count was followed; 3269 then reads 5, and 6 and 7, dealt
    // with before the program's record, have no report.
    QD_Cycle_State state = Dealt_With({8});
    state.Seen = true;
    state.Finished = 9;
    state.Acknowledged = 8;
    state.Continuous = true;
    state.Read_Back = 8;
    QD_Decision d = Decide(state, 9, 5, {{8, Held(8)}, {9, Readable(9)}}).Decision;
    EXPECT_EQ(d.Step, QD_Step_Kind::Acknowledge);
    EXPECT_EQ(d.Cycle, 8);
    EXPECT_EQ(d.Log_Lines.size(), 1);
    // 3268 read below 8 since: nothing proves them acknowledged.
    state.Continuous = false;
    state.Back_To = 7;
    d = Decide(state, 9, 5, {{8, Held(8)}, {9, Readable(9)}}).Decision;
    EXPECT_EQ(d.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(d.Cycle, 6);
}

// 3269 fallen back below the newest number dealt with, 3268 not (after a gap both counters may have
// gone back unseen): the numbers without reports wait one late-report wait together, the count's
// cycle above is fetched meanwhile without writing 3269, and then the run is acknowledged in one write.
TEST(QDDecision, numbers_below_a_fallen_3269_without_reports_wait_one_wait_and_are_acknowledged_in_one_write) {
    const struct Case {
        const char* name;
        QD_Cycle_State state;
        std::pair<int32_t, int32_t> first_read;  // 3268 and 3269 read before, none: a gap
        bool restart;                            // the program restarts after that read
        Share share;
        QD_Step_Kind waiting, waited;  // at the first poll, and two minutes on
        int32_t waiting_cycle, waited_cycle;
    } cases[] = {
        {"after a gap, 11 stored: 12 fetched meanwhile", Dealt_With({11}), {-1, -1}, false,
         {{11, Held(11)}, {12, Readable(12)}}, QD_Step_Kind::Fetch, QD_Step_Kind::Acknowledge, 12, 11},
        {"a new report below: the counter went back unseen", Dealt_With({11}), {-1, -1}, false,
         {{1, Readable(1, "020125")}, {11, Held(11)}, {12, Readable(12)}}, QD_Step_Kind::Fetch, QD_Step_Kind::Fetch, 1, 1},
        {"3268 seen going back below 11", Seen_Going_Back({11}, 0, 0), {0, 11}, false,
         {{11, Held(11)}, {12, Readable(12)}}, QD_Step_Kind::Fetch, QD_Step_Kind::Fetch, 1, 1},
        {"nothing recorded, 3269 read at 11 first", QD_Cycle_State{}, {11, 11}, false, {{12, Readable(12)}},
         QD_Step_Kind::Fetch, QD_Step_Kind::Acknowledge, 12, 11},
        {"nothing recorded, 3269 read at 11 before a restart", QD_Cycle_State{}, {11, 11}, true, {{12, Readable(12)}},
         QD_Step_Kind::Fetch, QD_Step_Kind::Acknowledge, 12, 11},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = c.state;
        if (c.first_read.first >= 0) state = Decide(state, c.first_read.first, c.first_read.second, c.share).Decision.State;
        if (c.restart) {
            const QString kept = Encode_QD_State(state);
            state = QD_Cycle_State{};
            ASSERT_TRUE(Decode_QD_State(kept, state)) << c.name;
        }
        const QD_Decision waiting = Decide(state, 12, 0, c.share).Decision;
        EXPECT_EQ(waiting.Step, c.waiting) << c.name;
        EXPECT_EQ(waiting.Cycle, c.waiting_cycle) << c.name;
        EXPECT_EQ(waiting.Keep_3269, c.waiting == QD_Step_Kind::Fetch && c.waiting_cycle == 12) << c.name;
        const QD_Decision waited = Decide(waiting.State, 12, 0, c.share, false, kQD_Report_Wait_Ms).Decision;
        EXPECT_EQ(waited.Step, c.waited) << c.name;
        EXPECT_EQ(waited.Cycle, c.waited_cycle) << c.name;
        if (c.waited == QD_Step_Kind::Acknowledge) {
            EXPECT_EQ(waited.Log_Lines.size(), 1) << c.name;
        }
    }
}

// A backup restored onto the share puts an older held cycle's report under a number stored and read
// back: while 3268 never went back no new cycle came under it, so 3269 fallen back offers it again.
TEST(QDDecision, a_held_report_under_a_number_read_back_is_offered_again_whichever_cycle_a_backup_put_there) {
    QD_Cycle_State state = Dealt_With({7, 8});
    state.Seen = true;
    state.Finished = 9;
    state.Acknowledged = 8;
    state.Continuous = true;
    state.Read_Back = 8;
    QD_Look_Result restored = Held(7);
    restored.Read.Start_Date = "201224";
    EXPECT_TRUE(QD_Offered_Again_Now(state, restored.Read));
    state.Continuous = false;  // 3268 read below it since
    EXPECT_FALSE(QD_Offered_Again_Now(state, restored.Read));
}

// Only what was counted and not dealt with before the counter went back is owed: with 3269 gone back
// too, the numbers up to the 3269 read before stay dealt with. Under the number the new count reaches
// next, a report that came after a look found none is the new count's, not the one counted before.
TEST(QDDecision, what_is_owed_after_the_counter_went_back_is_what_was_counted_and_not_dealt_with_before) {
    const QD_Cycle_State counting = Counted_To_8();
    const Share old_reports{{6, Readable(6)}, {1, Readable(1, "020125")}};
    Outcome outcome = Decide(counting, 0, 0, old_reports);
    ASSERT_FALSE(outcome.Looked.isEmpty());
    EXPECT_EQ(outcome.Looked.first(), 6);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 6);
    EXPECT_TRUE(outcome.Decision.Counted_Before);

    QD_Cycle_State back = Dealt_With({});
    back.Seen = true;
    back.Finished = 0;
    back.Acknowledged = 0;
    back.Counted = 1;
    outcome = Decide(back, 0, 0, Share{});
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Nothing);
    const Share new_report{{1, Readable(1, "020125")}};
    for (const qint64 now : {qint64{1000}, kQD_Report_Wait_Ms + 1000}) {
        outcome = Decide(outcome.Decision.State, 0, 0, new_report, false, now);
        EXPECT_NE(outcome.Decision.Step, QD_Step_Kind::Fetch) << now;
    }
    EXPECT_EQ(QD_Standing_Of(outcome.Decision.State, new_report.at(1).Read).Is, QD_Report_Standing::New);
    EXPECT_FALSE(outcome.Decision.State.Counted.has_value());
}

// Counting again below the count, the report under the number after 3268 is the one counted before
// only when it started before the cycle 3268 counted since: a later one is the new count's, written
// before its count, and is not fetched as the old cycle. (The owed cycles' turn: the new count's
// cycle under 3268 was fetched last; with nothing owed to fetch it is fetched again, 3269 kept.)
TEST(QDDecision, an_owed_number_the_new_count_reaches_next_is_fetched_only_with_a_report_older_than_3268s) {
    const struct Case {
        const char* name;
        const char* start_7;
        int32_t cycle;
        bool counted_before;
    } cases[] = {
        {"started before the cycle under 3268: the one counted before", "020125", 7, true},
        {"started after it: the new count's, waited for", "040125", 6, false},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = Decide(Dealt_With({1, 2, 3, 4, 5}), 8, 5, {}).Decision.State;
        state.New_Fetched_Last = true;
        const Share share{{6, Readable(6, "030125")}, {7, Readable(7, c.start_7)}};
        const Outcome outcome = Decide(state, 6, 5, share);
        EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch) << c.name;
        EXPECT_EQ(outcome.Decision.Cycle, c.cycle) << c.name;
        EXPECT_EQ(outcome.Decision.Counted_Before, c.counted_before) << c.name;
        EXPECT_NE(outcome.Decision.Keep_3269, c.counted_before) << c.name;
    }
}

// While cycles counted before the counter went back are owed, the new count's cycles take turns with
// them, each stored without writing 3269; once the owed are dealt with, the new count's stored ones
// are acknowledged in one write, a request waiting behind it. The new count runs after 3269 where 3269
// went back with the counter, else above where 3268 was read going back to, while the cycle dealt with
// under that number is still there.
TEST(QDDecision, the_new_counts_cycles_take_turns_with_those_owed_and_are_acknowledged_after_them) {
    struct Step {
        int32_t cycle;
        bool counted_before;
    };
    const struct Case {
        const char* name;
        int32_t back_to;  // 3268 read first after it went back, when not `finished`
        int32_t finished, acknowledged;
        Share share;
        QList<Step> steps;
        int32_t acknowledge;
    } cases[] = {
        {"3269 back to 0 with the counter",
         -1,
         2,
         0,
         {{1, Readable(1, "020125")}, {2, Readable(2, "030125")}, {6, Readable(6)}, {7, Readable(7)}, {8, Readable(8)}},
         {{1, false}, {6, true}, {2, false}, {7, true}, {8, true}},
         2},
        {"3269 left above where 3268 went back to",
         2,
         3,
         5,
         {{2, Held(2)}, {3, Readable(3, "020125")}, {6, Readable(6)}, {7, Readable(7)}, {8, Readable(8)}},
         {{3, false}, {6, true}, {7, true}, {8, true}},
         3},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = Counted_To_8();
        Share share = c.share;
        if (c.back_to >= 0) state = Decide(state, c.back_to, c.acknowledged, share).Decision.State;
        for (const Step& step : c.steps) {
            const QD_Decision d = Decide(state, c.finished, c.acknowledged, share).Decision;
            ASSERT_EQ(d.Step, QD_Step_Kind::Fetch) << c.name << " " << step.cycle;
            EXPECT_EQ(d.Cycle, step.cycle) << c.name;
            EXPECT_EQ(d.Counted_Before, step.counted_before) << c.name << " " << step.cycle;
            EXPECT_NE(d.Keep_3269, step.counted_before) << c.name << " " << step.cycle;
            state = d.State;
            // Stored: recorded, its report now held.
            const QD_Look_Result read = share.at(step.cycle);
            QD_Record(state, {{step.cycle, QD_Identity_Key(read.Read.Start_Date, read.Read.Start_Time), QD_Cycle_End::Stored}});
            share[step.cycle].Look = QD_Report_Look::Held;
        }
        for (const bool requested : {true, false}) {
            const QD_Decision d = Decide(state, c.finished, c.acknowledged, share, requested).Decision;
            EXPECT_EQ(d.Step, QD_Step_Kind::Acknowledge) << c.name << " " << requested;
            EXPECT_EQ(d.Cycle, c.acknowledge) << c.name << " " << requested;
            EXPECT_EQ(d.Request_Waits, requested) << c.name;
            EXPECT_EQ(d.Log_Lines.size(), 1) << c.name << " " << requested;
            EXPECT_TRUE(d.State.New_Kept.isEmpty()) << c.name << " " << requested;
        }
    }
}

TEST(QDDecision, what_was_counted_before_the_counter_went_back_is_told_from_where_3268_went_back_to) {
    const struct Case {
        const char* name;
        QList<std::pair<int32_t, int32_t>> reads;  // 3268 and 3269 at each poll, the first after a gap
        QList<int32_t> before, not_before;
    } cases[] = {
        {"no going back", {{12, 9}}, {}, {10, 11, 12}},
        {"seen going back: at or below where it went, and above what it reads", {{11, 11}, {7, 11}}, {6, 7, 8, 11}, {}},
        {"a cycle counted since is the new life's", {{11, 11}, {7, 11}, {8, 11}}, {6, 7, 9}, {8}},
        {"met gone back after a gap: its first read", {{3, 11}}, {2, 3, 4, 11}, {}},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = Dealt_With({9, 10, 11});
        for (const auto& [finished, acknowledged] : c.reads)
            state = Decide(state, finished, acknowledged, {{11, Held(11)}}).Decision.State;
        for (const int32_t n : c.before) EXPECT_TRUE(QD_Counted_Before(state, n)) << c.name << " " << n;
        for (const int32_t n : c.not_before) EXPECT_FALSE(QD_Counted_Before(state, n)) << c.name << " " << n;
    }
    // 3268 as this poll read it, before the decision took it: gone back below the number.
    const QD_Cycle_State counting = Decide(Dealt_With({9, 10, 11}), 12, 9, {}).Decision.State;
    EXPECT_FALSE(QD_Counted_Before(counting, 11));
    EXPECT_TRUE(QD_Counted_Before(counting, 11, 3));
    EXPECT_FALSE(QD_Counted_Before(counting, 11, 12));
}

// The report under 3268 still reads as the cycle stored there when the wait ends: offered again,
// unless the program read 3268 going back (a late report of a new cycle may still replace it) and
// has not stored that cycle since.
TEST(QDDecision, a_stored_report_still_there_after_the_wait_is_offered_again_unless_3268_was_seen_going_back) {
    const struct Case {
        const char* name;
        QList<std::pair<int32_t, int32_t>> reads;  // 3268 and 3269 at each poll, the first after a gap
        bool offered;
        bool stored_since = false;  // the cycle under 5 stored again after the last read
    } cases[] = {
        {"after a gap, 3269 set above 3268", {{5, 7}}, true},
        {"3269 set above 3268 while the program watched", {{5, 5}, {5, 7}}, true},
        {"3268 seen going back", {{6, 6}, {5, 7}}, false},
        {"3268 seen going back, the cycle under it stored since", {{6, 6}, {5, 7}}, true, true},
        {"3268 below the newest cycle dealt with", {{4, 7}}, false},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = Dealt_With({5});
        for (const auto& [finished, acknowledged] : c.reads)
            state = Decide(state, finished, acknowledged, {{5, Held(5)}}).Decision.State;
        if (c.stored_since) QD_Record(state, {{5, QD_Identity_Key("311224", "101010"), QD_Cycle_End::Stored}});
        EXPECT_EQ(QD_Offered_Again_After_Wait(state, Held(5).Read, 0), c.offered) << c.name;
    }
    // After a gap 3269 was written with 5 and read back, below the cycles recorded under 6 and 7:
    // their reports, still the cycles recorded there, are offered again all the same.
    QD_Cycle_State lower = Decide(Dealt_With({5, 6, 7}), 9, 4, {{5, Held(5)}}).Decision.State;
    lower.Read_Back = 5;
    EXPECT_TRUE(QD_Offered_Again_After_Wait(lower, Held(6).Read, 0));
}

// After a gap the first 3268 read below 3269 is where the counter went back to, whether the restart
// shows in the counters alone or in the report under 3269's number: what is at or below it was
// counted before.
TEST(QDDecision, where_the_counter_went_back_to_is_the_first_3268_read_below_3269_however_the_restart_shows) {
    const struct Case {
        const char* name;
        Share share;
    } cases[] = {
        {"no report under 3269's number", {}},
        {"another cycle's report under 3269's number", {{9, Readable(9, "020125")}}},
    };
    for (const Case& c : cases) {
        const QD_Decision d = Decide(Dealt_With({8, 9}), 2, 9, c.share).Decision;
        EXPECT_EQ(d.State.Back_To, 2) << c.name;
        EXPECT_TRUE(QD_Counted_Before(d.State, 2)) << c.name;
    }
}

// A cycle fetched without writing 3269 comes before the request, whose write would pass it. (The
// owed cycles' turn: the new count's was last.)
TEST(QDDecision, the_request_waits_while_a_cycle_counted_before_the_counter_went_back_is_fetched) {
    QD_Cycle_State counting = Counted_To_8();
    counting.New_Fetched_Last = true;
    const Share share{{6, Readable(6)}, {1, Readable(1, "020125")}};
    for (const bool requested : {false, true}) {
        const QD_Decision d = Decide(counting, 1, 0, share, requested).Decision;
        EXPECT_EQ(d.Step, QD_Step_Kind::Fetch) << requested;
        EXPECT_EQ(d.Cycle, 6) << requested;
        EXPECT_TRUE(d.Counted_Before) << requested;
        EXPECT_EQ(d.Request_Waits, requested);
        EXPECT_TRUE(d.Passed_Over.isEmpty()) << requested;
    }
}

TEST(QDDecision, the_request_after_the_counter_went_back_to_0_has_no_cycle_to_fetch) {
    QD_Cycle_State state = Decide(Dealt_With({5}), 5, 5, {}).Decision.State;
    const Outcome outcome = Decide(state, 0, 5, {}, true);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Nothing);
    EXPECT_EQ(outcome.Decision.Log_Lines.size(), 1);
    // Once the machine counted again, the request fetches its last cycle.
    state = outcome.Decision.State;
    EXPECT_EQ(Decide(state, 1, 5, {{1, Readable(1)}}, true).Decision.Cycle, 1);
}

TEST(QDDecision, a_poll_looks_at_no_more_reports_than_the_bound_and_the_search_goes_on_at_the_next) {
    Share share;
    for (int32_t cycle = 1; cycle <= 120; ++cycle) share[cycle] = Readable(cycle);
    const QD_Cycle_State state = Dealt_With({3000});
    Outcome outcome = Decide(state, 120, 3000, share);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Nothing);
    EXPECT_LE(outcome.Looked.size(), kQD_Most_Looks);
    QD_Cycle_State after = outcome.Decision.State;
    for (int poll = 0; poll < 3 && outcome.Decision.Step != QD_Step_Kind::Fetch; ++poll) {
        outcome = Decide(after, 120, 3000, share);
        EXPECT_LE(outcome.Looked.size(), kQD_Most_Looks);
        after = outcome.Decision.State;
    }
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 1);

    // 3268 counting on at every poll meanwhile: the search goes on from where it was.
    for (int32_t cycle = 121; cycle <= 125; ++cycle) share[cycle] = Readable(cycle);
    after = state;
    outcome = {};
    for (int poll = 0; poll < 3 && outcome.Decision.Step != QD_Step_Kind::Fetch; ++poll) {
        outcome = Decide(after, 120 + poll, 3000, share);
        after = outcome.Decision.State;
    }
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 1);

    // Numbers offered again after a gap, watched: the watch leaves room for the poll's other looks
    // and the report of the cycle it fetches.
    QD_Cycle_State watching = Dealt_With({});
    watching.Seen = true;
    watching.Finished = watching.Acknowledged = 60;
    watching.Watch_From = 1;
    watching.Watch_To = 60;
    watching.Watch_Until_Ms = 600'000;
    Share held;
    for (int32_t cycle = 1; cycle <= 60; ++cycle) held[cycle] = Held(cycle);
    held[61] = Readable(61);
    outcome = Decide(watching, 61, 60, held);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 61);
    EXPECT_LT(outcome.Looked.size(), kQD_Most_Looks);
}

TEST(QDDecision, a_report_seen_before_its_count_is_left_new_or_unproved_by_the_looks_that_saw_it) {
    const struct Case {
        const char* name;
        QList<qint64> looks_ms;  // idle looks of this run that saw the report before the count
        bool absent_first;       // a look before them did not see it
        bool earlier_run;        // the looks were made in an earlier run, then one in this run
        QD_Report_Standing::Kind is;
    } cases[] = {
        {"two looks two minutes apart", {0, 120'000}, false, false, QD_Report_Standing::Left_From_Before},
        {"two looks less than two minutes apart", {0, 60'000}, false, false, QD_Report_Standing::Unproved},
        {"seen absent first", {60'000, 180'000}, true, false, QD_Report_Standing::New},
        {"looks of an earlier run", {0, 240'000}, false, true, QD_Report_Standing::Unproved},
    };
    const QD_Look_Result report = Readable(6, "020125");
    for (const Case& c : cases) {
        QD_Cycle_State state = Dealt_With({5});
        const Share absent{};
        const Share there{{6, report}};
        if (c.absent_first) state = Decide(state, 5, 5, absent, false, 0).Decision.State;
        for (const qint64 at : c.looks_ms) state = Decide(state, 5, 5, there, false, at).Decision.State;
        if (c.earlier_run) {
            QD_Cycle_State restarted;
            ASSERT_TRUE(Decode_QD_State(Encode_QD_State(state), restarted));
            state = Decide(restarted, 5, 5, there, false, 0).Decision.State;
        }
        state = Decide(state, 6, 5, there, false, 300'000).Decision.State;  // counted
        EXPECT_EQ(QD_Standing_Of(state, report.Read).Is, c.is) << c.name;
        EXPECT_FALSE(QD_Standing_Of(state, report.Read).Seen_After_Count) << c.name;
    }
}

// Looks prove a report new only in the count they were made in: a look before the counter went
// back, or one at a report still being written, proves nothing of the report met at the count.
TEST(QDDecision, a_look_before_the_counter_went_back_or_at_a_cut_report_proves_no_report_new) {
    struct Poll {
        int32_t finished, acknowledged;
        const char* under_1;  // the start date of the report under 1; "cut", or nothing for none
        qint64 at_ms;
    };
    const struct Case {
        const char* name;
        QList<Poll> polls;
        const char* met;  // the report under 1 met at its count
        QD_Report_Standing::Kind is;
    } cases[] = {
        {"new in the count before, seen again before the count after it",
         {{0, 0, nullptr, 0}, {0, 0, "020125", 60'000}, {1, 0, "020125", 90'000}, {0, 0, "020125", 180'000},
          {1, 0, "020125", 200'000}},
         "020125", QD_Report_Standing::Left_From_Before},
        {"new in the count before, seen once after it went back",
         {{0, 0, nullptr, 0}, {0, 0, "020125", 60'000}, {1, 0, "020125", 90'000}, {0, 0, "020125", 100'000},
          {1, 0, "020125", 110'000}},
         "020125", QD_Report_Standing::Unproved},
        {"another report after the counter went back",
         {{0, 0, nullptr, 0}, {0, 0, "020125", 60'000}, {1, 0, "020125", 90'000}, {0, 0, "020125", 100'000},
          {1, 0, "030125", 110'000}},
         "030125", QD_Report_Standing::New},
        {"seen while being written, then whole, before its count",
         {{0, 0, "cut", 0}, {0, 0, "020125", 60'000}, {1, 0, "020125", 90'000}}, "020125", QD_Report_Standing::Unproved},
        {"absent, then whole, before its count", {{0, 0, nullptr, 0}, {0, 0, "020125", 60'000}, {1, 0, "020125", 90'000}},
         "020125", QD_Report_Standing::New},
    };
    for (const Case& c : cases) {
        // Counted to 3 and dealt with; 3268 then goes back to 0 with 3269.
        QD_Cycle_State state = Dealt_With({3});
        state.Seen = true;
        state.Finished = state.Acknowledged = 3;
        for (const Poll& poll : c.polls) {
            Share share;
            if (poll.under_1 && QByteArray(poll.under_1) == "cut")
                share[1] = {1, QD_Report_Look::Cut, {1, {}, {}, {}}, false};
            else if (poll.under_1)
                share[1] = Readable(1, poll.under_1);
            state = Decide(state, poll.finished, poll.acknowledged, share, false, poll.at_ms).Decision.State;
        }
        EXPECT_EQ(QD_Standing_Of(state, Readable(1, c.met).Read).Is, c.is) << c.name;
    }
}

// While nothing is pending the report after 3268 is looked at, whatever else the poll does (here:
// fetch the cycles counted before the counter went back), so that the one there is known at its count.
TEST(QDDecision, the_next_counts_report_is_looked_at_while_nothing_is_pending_whatever_the_poll_does) {
    const Share share{{6, Readable(6)}, {7, Readable(7)}, {8, Readable(8)}, {1, Readable(1, "020125")}};
    Outcome outcome = Decide(Counted_To_8(), 0, 0, share);
    EXPECT_EQ(outcome.Decision.Step, QD_Step_Kind::Fetch);
    EXPECT_EQ(outcome.Decision.Cycle, 6);
    EXPECT_TRUE(outcome.Looked.contains(1));
    outcome = Decide(outcome.Decision.State, 1, 0, share, false, 60'000);  // 1 counted
    EXPECT_EQ(QD_Standing_Of(outcome.Decision.State, share.at(1).Read).Is, QD_Report_Standing::Unproved);
}

// What the looks at a number found tells of the report that came after them: once a cycle is
// stored under the number, a later report there (a count the program did not see) is judged anew.
TEST(QDDecision, a_look_before_a_cycle_was_stored_under_the_number_proves_no_later_report_new) {
    QD_Cycle_State state = Dealt_With({0});
    state.Seen = true;
    state.Finished = state.Acknowledged = 0;
    state = Decide(state, 0, 0, Share{}, false, 0).Decision.State;  // nothing under 1 yet
    const QD_Look_Result later = Readable(1, "291224");             // started before the cycle under 0
    EXPECT_EQ(QD_Standing_Of(state, later.Read).Is, QD_Report_Standing::New);
    QD_Record(state, {{1, QD_Identity_Key("010125", "101010"), QD_Cycle_End::Stored}});
    EXPECT_EQ(QD_Standing_Of(state, later.Read).Is, QD_Report_Standing::Unproved);
}

TEST(QDDecision, a_report_above_3269_after_a_restart_with_nothing_known_below_is_unproved) {
    const struct Case {
        const char* name;
        QD_Cycle_State state;
        int32_t finished, acknowledged;
        Share share;
        int32_t cycle;
        QD_Report_Standing::Kind is;
    } cases[] = {
        {"after a restart, above 3269 with nothing known below", {}, 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {6, Readable(6, "020125")}}, 6, QD_Report_Standing::Unproved},
        {"after a restart, above the cycle the archive holds under 3269", {}, 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {5, Held(5)}, {6, Readable(6, "020125")}}, 6, QD_Report_Standing::New},
        {"after a restart, above the cycle recorded under 3269", Dealt_With({3, 4, 5}), 2, 5,
         {{1, Readable(1)}, {2, Readable(2)}, {6, Readable(6, "020125")}}, 6, QD_Report_Standing::New},
    };
    for (const Case& c : cases) {
        const QD_Decision d = Decide(c.state, c.finished, c.acknowledged, c.share).Decision;
        ASSERT_EQ(d.Step, QD_Step_Kind::Fetch) << c.name;
        EXPECT_EQ(d.Cycle, c.cycle) << c.name;
        const QD_Report_Standing standing = QD_Standing_Of(d.State, c.share.at(c.cycle).Read);
        EXPECT_EQ(standing.Is, c.is) << c.name;
        // First met after its count: its question can say only when.
        EXPECT_EQ(standing.Seen_After_Count, c.is == QD_Report_Standing::Unproved) << c.name;
        // Kept across a restart: still not proved new.
        QD_Cycle_State restarted;
        ASSERT_TRUE(Decode_QD_State(Encode_QD_State(d.State), restarted)) << c.name;
        EXPECT_EQ(QD_Standing_Of(restarted, c.share.at(c.cycle).Read).Is, c.is) << c.name;
        EXPECT_EQ(QD_Standing_Of(restarted, c.share.at(c.cycle).Read).Seen_After_Count, standing.Seen_After_Count)
            << c.name;
    }
}

TEST(QDDecision, a_report_no_look_saw_before_its_count_is_new_only_when_it_started_after_the_cycle_below) {
    const struct Case {
        const char* name;
        const char* start_date;  // of the report under 6; the cycle stored under 5 started 31/12/24
        bool stored_below;
        bool found_after_restart;  // new to the search below 3268 after a restart
        QD_Report_Standing::Kind is;
    } cases[] = {
        {"started after the cycle below", "010125", true, false, QD_Report_Standing::New},
        {"started before the cycle below: left from an earlier count", "301224", true, false, QD_Report_Standing::Unproved},
        {"nothing recorded below", "301224", false, false, QD_Report_Standing::New},
        {"found new by the search after a restart", "301224", true, true, QD_Report_Standing::New},
    };
    for (const Case& c : cases) {
        QD_Cycle_State state = c.stored_below ? Dealt_With({5}) : QD_Cycle_State{};
        if (c.found_after_restart) {
            state.Restart.Done = true;
            state.Restart.News = {6};
        }
        const QD_Look_Result report = Readable(6, c.start_date);
        EXPECT_EQ(QD_Standing_Of(state, report.Read).Is, c.is) << c.name;
        // The question names when the import first met it, however often it asks.
        const QD_Report_Standing first = QD_Take_Standing(state, report.Read, 1'000, 1'700'000'000);
        const QD_Report_Standing later = QD_Take_Standing(state, report.Read, 200'000, 1'700'000'200);
        EXPECT_EQ(later.Is, c.is) << c.name;
        EXPECT_EQ(later.First_Seen_Text, first.First_Seen_Text) << c.name;
        if (c.is == QD_Report_Standing::Unproved) {
            EXPECT_EQ(later.First_Seen_Ms, 1'000) << c.name;
        }
    }
}

TEST(QDDecision, where_the_counter_went_back_to_is_known_after_a_restart_while_it_counts_on_from_there) {
    // Seen going back from 9 to 0, then the program stopped.
    QD_Cycle_State state = Dealt_With({8, 9});
    state = Decide(state, 9, 9, {}).Decision.State;
    state = Decide(state, 0, 0, {}).Decision.State;
    ASSERT_EQ(state.Back_To, 0);
    const struct Case {
        const char* name;
        int32_t finished, acknowledged;
        bool known;
    } cases[] = {
        {"nothing counted since", 0, 0, true},
        {"counting on from there", 3, 0, true},
        {"3268 below 3269 again: where it went now is the first read", 2, 9, false},
    };
    for (const Case& c : cases) {
        QD_Cycle_State restarted;
        ASSERT_TRUE(Decode_QD_State(Encode_QD_State(state), restarted));
        const QD_Decision d = Decide(restarted, c.finished, c.acknowledged, {}).Decision;
        EXPECT_EQ(d.State.Back_To == 0, c.known) << c.name;
        EXPECT_EQ(QD_Counted_Before(d.State, 0), c.known || c.finished < c.acknowledged) << c.name;
    }
    // The request for the last cycle at 0 finds none to fetch, as before the stop.
    QD_Cycle_State restarted;
    ASSERT_TRUE(Decode_QD_State(Encode_QD_State(state), restarted));
    const QD_Decision request = Decide(restarted, 0, 0, {}, true).Decision;
    EXPECT_EQ(request.Step, QD_Step_Kind::Nothing);
    EXPECT_EQ(request.Log_Lines.size(), 1);
}

TEST(QDDecision, the_kept_state_reads_back_as_written_and_stays_well_under_the_memory_line_bound) {
    QD_Cycle_State state;
    for (int32_t n = 0; n < kQD_Recorded_Cycles + 10; ++n)
        QD_Record(state, {{n, QD_Identity_Key(QString::fromUtf8("٠١٠١٢٥"), QString::fromUtf8("١٠١٠١٠")),
                           n % 2 ? QD_Cycle_End::Stored : QD_Cycle_End::Passed_Over}});
    state.Last_Stored = QD_Recorded_Cycle{1009, QD_Identity_Key("010125", "101010"), QD_Cycle_End::Stored};
    // A serial of any length is kept as a digest that still compares equal.
    const QString long_name = "ZZ" + QString(70'000, u'A') + "01009";
    state.Last_Stored_Base_Name = QD_Kept_Name(long_name);
    state.Counted = 1012;
    state.Share_Told_Wall_S = 1'710'489'600;
    state.Back_To = 0;
    state.First_Acknowledged = 1005;
    for (int32_t n = 0; n < kQD_Kept_Notes + 4; ++n) QD_Note(state, n).Present = true;
    const QString text = Encode_QD_State(state);
    EXPECT_LT(text.toUtf8().size(), 32 * 1024);
    QD_Cycle_State read;
    ASSERT_TRUE(Decode_QD_State(text, read));
    EXPECT_EQ(Encode_QD_State(read), text);
    EXPECT_EQ(read.Records.size(), kQD_Recorded_Cycles);
    EXPECT_EQ(read.Notes.size(), kQD_Kept_Notes);
    EXPECT_EQ(read.Back_To, 0);
    EXPECT_EQ(read.First_Acknowledged, 1005);
    // A start in other digits still compares equal after the restart.
    EXPECT_TRUE(QD_Is_Recorded(read, {1009, {}, QString::fromUtf8("٠١٠١٢٥"), QString::fromUtf8("١٠١٠١٠")}));
    EXPECT_FALSE(QD_Is_Recorded(read, {1009, {}, "010125", "101010"}));
    EXPECT_TRUE(QD_Is_Stored_Last(read, {1009, long_name, "010125", "101010"}));
    EXPECT_FALSE(QD_Is_Stored_Last(read, {1009, "ZZ045601009", "010125", "101010"}));
    EXPECT_FALSE(Decode_QD_State("1|C,5", read));
}

}  // namespace qd_decision_test
