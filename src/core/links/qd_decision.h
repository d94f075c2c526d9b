#pragma once
// What a poll of a network-attached sterilizer does next, decided from the machine's state
// (qd_cycle_state.h) and what this poll read: its counters, register 3268 (the last cycle the
// machine finished) and 3269 (the last one the host dealt with), both wrapping after 65535, and the
// reports looked at so far. The decision reads and writes nothing itself: it asks for a look at a
// report, and is asked again with the look's result, until it names what to do; the poll does it.
// Counters are hints: the reports and the record of what was dealt with under each number decide.
//
// - Counting (3268 ahead of 3269 by up to 1000): the cycle after 3269, past numbers passed over. A
//   run of numbers above any the program dealt with whose reports are of cycles stored already (a
//   counter that jumped) is passed over at once: one notice, one log line.
// - A restart, seen from the reports (a readable report under 3269's number that is not the cycle
//   recorded there, or 3268 behind 3269, across the wrap only when the next report is not new): the
//   reports below 3268 are looked at downward to the first the program holds or to 0; the new ones
//   are fetched from the lowest on, each run of numbers without a report passed over with a log
//   line. While the share does not answer nothing is passed over.
// - Cycles counted before 3268 went back and not fetched yet are fetched first while their reports
//   are there; those without one are named in one notice and logged.
// - A run of numbers whose reports are the cycles stored under them, offered again: one write of
//   3269 and one log line. After a gap such a run is watched for ten minutes: a report that replaces
//   one of them is stored, 3269 left as it is. 3269 read below the newest number dealt with, 3268
//   not: the numbers up to it without reports wait one late-report wait together and are then
//   acknowledged with the run; the count's cycle above is fetched meanwhile, 3269 left as it is.
// - The operator's request: 3268, passing over what the decision would deal with before it (named
//   in its question).
// A poll looks at no more than kQD_Most_Looks reports; a search that needs more resumes later.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/archive/qd_import.h"
#include "core/links/qd_cycle_state.h"

// Report files a poll opens at most, the one it fetches included.
inline constexpr int kQD_Most_Looks = 50;

struct QD_Look_Result {
    int32_t Cycle = 0;
    QD_Report_Look Look = QD_Report_Look::Unreadable;
    QD_Cycle_Identity Read;
    bool File_There = false;  // a cycle file of the report's name stands in the archive or UNSAVED
};

struct QD_Poll_Reading {
    QString Name;  // the machine's, for what is told
    int32_t Finished = 0, Acknowledged = 0;
    bool Requested = false;
    qint64 Now_Ms = 0;   // steady clock
    qint64 Wall_S = 0;   // wall clock, for what a person reads
    QList<QD_Look_Result> Looks;  // this poll's, in the order asked for
};

enum class QD_Step_Kind { Nothing, Look, Fetch, Acknowledge };

struct QD_Decision {
    QD_Step_Kind Step = QD_Step_Kind::Nothing;
    int32_t Cycle = -1;          // the report to look at, or the cycle to fetch
    QList<int32_t> Passed_Over;  // the request acknowledges these without fetching them
    // The cycle fetched was counted before the counter went back: stored without writing 3269, as a
    // write would pass the others counted with it.
    bool Counted_Before = false;
    // 3269 is not written after the fetch (it holds the number already, or a later one).
    bool Keep_3269 = false;
    // The operator's request stands for a later poll: this step fetches a cycle without writing 3269,
    // which the request's write would pass.
    bool Request_Waits = false;
    QD_Cycle_State State;        // the state after the step
    QStringList Log_Lines;       // written to QUENVAR.LOG whatever the Debug setting says
    QStringList Trace_Lines;     // written while Debug is on
    QStringList Notices;         // shown between polls (and logged)
};

QD_Decision Decide_QD_Step(const QD_Cycle_State& state, const QD_Poll_Reading& reading);

// What the import of a fetched cycle asks of the state.
// A held report under a cycle's number is the cycle offered again because 3269 fell back: now,
// while every poll since 3269 was read back holding a later number read 3268, never below it (or
// once a wait proved it); or at the end of one quiet wait after a gap or with the memory lost
// (which proves the numbers up to 3268: `state` learns it).
bool QD_Offered_Again_Now(const QD_Cycle_State& state, const QD_Cycle_Identity& read);
bool QD_Offered_Again_After_Wait(QD_Cycle_State& state, const QD_Cycle_Identity& read, qint64 now_ms);
// Whether a readable report held nowhere is the new cycle's. Left from before: two looks of this
// run, two minutes apart and before the count, saw it. New: a look while 3268 read at or above the
// number below did not see it, or no look saw it before the count and it started after the cycle
// dealt with under the number below. Otherwise (seen before the count by looks that cannot tell, such
// as those of an earlier run, or started before the cycle below) it is unproved.
QD_Report_Standing QD_Standing_Of(const QD_Cycle_State& state, const QD_Cycle_Identity& read);
// A report no look saw before its count, met now: noted as first seen now (kept across restarts).
void QD_Note_First_Seen_After_Count(QD_Cycle_State& state, const QD_Cycle_Identity& read, qint64 now_ms, qint64 wall_s);
// The same for the import: a report first met unproved after its count is noted as first seen now.
QD_Report_Standing QD_Take_Standing(QD_Cycle_State& state, const QD_Cycle_Identity& read, qint64 now_ms, qint64 wall_s);

// Whether a cycle the program knows counted under `cycle` was counted before the machine's counter
// went back, as the state tells: at or below the number 3268 went back to, or above what it reads
// (`finished`, where given: 3268 as read at this poll before the decision took it).
bool QD_Counted_Before(const QD_Cycle_State& state, int32_t cycle, std::optional<int32_t> finished = std::nullopt);

// The machine's counters could not be read: the next good read comes after a gap.
void QD_Note_Registers_Unread(QD_Cycle_State& state);
// 3269 was read holding `acknowledged` (also while a question stands).
void QD_Note_Acknowledged_Read(QD_Cycle_State& state, int32_t acknowledged);
// 3268 was read holding `finished`, 3269 `acknowledged` (also while a question stands): the last
// count read while cycles were pending, which a counter gone back still owes.
void QD_Note_Counted(QD_Cycle_State& state, int32_t finished, int32_t acknowledged);
// `cycle` has been written into 3269 after its cycle was dealt with.
void QD_Note_Written(QD_Cycle_State& state, int32_t cycle);

// "5", "5 and 6", "5 to 9", "65535 and 0 to 3": cycle numbers in the order given, runs joined.
QString QD_Cycle_Numbers_Text(const QList<int32_t>& numbers);
