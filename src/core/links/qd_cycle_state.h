#pragma once
// Everything the program knows of one network-attached sterilizer's cycle numbers, in one typed
// state: what it dealt with under each number and how, the counters it last read, each report it
// looked at with its identity and the looks that saw it or did not, the wait standing and the
// question about it. The part a restart needs is one fact of HANDSHAKES.DAT, written before any
// action that rests on it reaches the machine or the archive; the rest lives for one run.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/archive/qd_import.h"

inline constexpr int32_t kQD_Counter_Values = 65536;
// How far 3268 may run ahead of 3269 for the cycles between them to be taken as pending.
inline constexpr int32_t kQD_Max_Cycles_Ahead = 1000;
// How many numbers are kept: the most a counter may run ahead of 3269 and still be counting.
inline constexpr int kQD_Recorded_Cycles = 1000;
// The report notes kept: the numbers a decision may still need after a restart.
inline constexpr int kQD_Kept_Notes = 16;

inline int32_t QD_Ahead(int32_t finished, int32_t acknowledged) {
    return ((finished - acknowledged) % kQD_Counter_Values + kQD_Counter_Values) % kQD_Counter_Values;
}
inline int32_t QD_Next(int32_t cycle) { return (cycle + 1) % kQD_Counter_Values; }
// Whether `cycle` is `high` or comes before it, within the counting distance.
inline bool QD_At_Or_Below(int32_t cycle, int32_t high) { return QD_Ahead(high, cycle) <= kQD_Max_Cycles_Ahead; }

// A report's identity as kept: its start ("DDMMYYhhmmss"), or a short digest of one that is not
// plain digits, so that it compares equal after a restart within the memory's line bound;
// kQD_Unknown_Identity for a report without a start (a report compared with it proves nothing).
QString QD_Identity_Key(const QString& start_date, const QString& start_time);

// A cycle file's base name as kept: itself, or a digest of one long or not plain ASCII.
QString QD_Kept_Name(const QString& base_name);

// How the program dealt with the cycle under a number.
enum class QD_Cycle_End : char { Stored = 'S', Given_Up = 'G', Passed_Over = 'P' };
struct QD_Recorded_Cycle {
    int32_t Cycle = 0;
    QString Key;  // the report's identity (QD_Identity_Key); empty: no report was there
    QD_Cycle_End End = QD_Cycle_End::Stored;
};
inline constexpr char kQD_Unknown_Identity[] = "?";

// What the looks at one number's report found. A look of an earlier run proves only "new".
struct QD_Report_Note {
    int32_t Cycle = -1;
    QString Key;                 // identity of the report last seen; empty with Present false
    bool Present = false;
    bool Proved_New = false;     // a look while 3268 read at or above the number below did not see it
    bool This_Run = false;       // the looks below were made in this run
    qint64 First_Seen_Ms = 0;    // first look of this run that saw it
    qint64 Last_Before_Count_Ms = -1;  // last look of this run before its count that saw it
    int64_t First_Seen_Wall_S = 0;     // when it was first seen (wall clock), for the question
    bool After_Count = false;          // first seen after its count, no look before it: when is all that is known
    std::optional<qint64> Counted_Ms;  // when 3268 was first read counting it, this run
    bool Before_Back = false;          // seen before the counter was seen going back: proves no other report new
};

// A search of the reports below 3268 after a restart, kept until 3268 or 3269 moves.
struct QD_Restart_Scan {
    int32_t Finished = -1, Acknowledged = -1;
    int32_t Cursor = -1;  // the lowest number looked at
    int Looked = 0;
    bool Done = false;
    bool Unreadable = false;
    bool Told = false;
    int Absent_Run = 0;  // absent numbers met last, one after the other
    QList<int32_t> News, Missing;
};

// A run of reports of cycles stored already, met on the way up to 3268.
struct QD_Jump_Scan {
    int32_t Finished = -1, Acknowledged = -1;
    int32_t Cursor = -1;
    QList<QD_Recorded_Cycle> Found;
};

// A recognised restart logged: the counters it was read at, and the number downloaded from.
struct QD_Restart_Told {
    int32_t Finished = -1, Acknowledged = -1, First = -1;
    bool operator==(const QD_Restart_Told&) const = default;
};

// Where the look above 3269 goes on once a poll's looks ran out, for the counters it began at.
struct QD_Above_Cursor {
    std::pair<int32_t, int32_t> Counters;
    int32_t From = -1;     // the number it began above
    int32_t Cycle = -1;    // the next number to look at
    QString Below_Start;   // the start of the cycle dealt with below it
};

struct QD_Cycle_State {
    // Kept across restarts.
    QList<QD_Recorded_Cycle> Records;  // oldest first, at most kQD_Recorded_Cycles
    std::optional<QD_Recorded_Cycle> Last_Stored;  // recorded before it is first written anywhere
    QString Last_Stored_Base_Name;  // QD_Kept_Name
    bool Last_Stored_Read_Back = false;            // 3269 since read back holding its number
    std::optional<int32_t> Counted;  // the last 3268 read while cycles were pending
    QList<QD_Report_Note> Notes;     // oldest first, at most kQD_Kept_Notes
    // The notice that the share does not answer, told at (wall clock, seconds); none once it answers.
    std::optional<qint64> Share_Told_Wall_S;
    // What a person was told once (QD_Record drops each once its matter is dealt with): the number
    // whose missing report was told, the number the cycles behind it were named as waiting for, the
    // numbers a jump over stored reports was told for, and the restart logged.
    std::optional<int32_t> Missing_Told;
    std::optional<int32_t> Waiting_Told;
    QList<int32_t> Jump_Told;
    std::optional<QD_Restart_Told> Restart_Told;
    // The 3268 read when the counter was seen going back (after a gap: the first read below 3269).
    std::optional<int32_t> Back_To;
    // 3269 as read first after a gap, while it reads at or below it since: the numbers up to it were dealt with.
    std::optional<int32_t> First_Acknowledged;

    // This run only.
    bool Seen = false;  // a good read since the start, or since a read failed
    int32_t Finished = -1, Acknowledged = -1;
    bool Restarted = false;
    bool Restart_Unknown = false;  // the report under 3269 could not be looked at: looked at again
    std::optional<bool> Wrapped;
    std::optional<int32_t> Written;
    std::optional<int32_t> Read_Back;
    bool Continuous = false;
    std::optional<int32_t> Proved_Up_To;
    std::optional<qint64> Last_Idle_Look_Ms;
    QD_Restart_Scan Restart;
    QD_Jump_Scan Jump;
    QList<int32_t> Passed_Over;
    bool Back_Seen = false;  // Back_To is where 3268 was read going back to, not only a 3268 read below 3269
    QList<int32_t> Dealt_Since_Back;  // numbers dealt with since 3268 was seen going back, oldest first
    bool Wrap_Seen = false;  // 3268 read counting on across 0 in this run, with no gap or going back since
    std::optional<qint64> Owed_Absent_Since;  // the late-report wait of owed cycles found without a report
    // Cycles of the count since the counter went back, fetched between the owed ones without writing
    // 3269 (acknowledged in one write once the owed are dealt with), whether one was fetched last, and
    // the number that write holds.
    QList<int32_t> New_Kept;
    bool New_Fetched_Last = false;
    std::optional<int32_t> New_Written;
    // 3269 as read before the counter went back, when 3269 went back with it: the owed cycles come after it.
    std::optional<int32_t> Owed_After;
    // The report after 3269 found absent while 3268 reads below 3269 across the wrap, and since when.
    // 3269 as read below the newest number dealt with, 3268 not, and since when its numbers are waited for.
    std::optional<std::pair<int32_t, qint64>> Fell_Back_Since;
    std::optional<std::pair<int32_t, qint64>> Wrap_Absent_Since;  // seen going back in this run (no gap since), to this 3268
    std::optional<std::pair<int32_t, int32_t>> Above_Looked;  // the counters the look above 3269 ended at
    std::optional<QD_Above_Cursor> Above_Cursor;
    // Numbers acknowledged as offered again at the end of a wait after a gap: their reports are
    // watched until then, as a late report of a new cycle may still replace the old one.
    int32_t Watch_From = -1, Watch_To = -1;
    qint64 Watch_Until_Ms = 0;
    QD_Report_Wait Wait;
    std::optional<int32_t> Given_Up_Unacknowledged;
    std::optional<int32_t> Request_Agreed;
    // The acknowledgement that failed and its question.
    std::optional<int32_t> Unwritten;
    std::optional<qint64> Unwritten_Asked_Ms;
    bool Unwritten_Declined = false;
};

// The kept part as one line, and back; an older file's facts are read by Load_QD_State.
QString Encode_QD_State(const QD_Cycle_State& state);
bool Decode_QD_State(const QString& text, QD_Cycle_State& state);

// Whether `cycle` is the cycle stored last (whatever 3269 was read back holding).
bool QD_Is_Stored_Last(const QD_Cycle_State& state, const QD_Cycle_Identity& cycle);

// Pure views and changes of the record of numbers.
std::optional<QD_Recorded_Cycle> QD_Recorded(const QD_Cycle_State& state, int32_t cycle);
std::optional<int32_t> QD_Last_Recorded(const QD_Cycle_State& state);
bool QD_Is_Recorded(const QD_Cycle_State& state, const QD_Cycle_Identity& cycle);
// Records what became of the cycles under these numbers (a number recorded before is replaced; the
// same cycle dealt with again keeps its place). What was told of a number is then done with (a
// jump's run: once a number outside it is), so that the same event in a later count is told again.
void QD_Record(QD_Cycle_State& state, const QList<QD_Recorded_Cycle>& cycles);
// The note of `cycle`, made when missing.
QD_Report_Note& QD_Note(QD_Cycle_State& state, int32_t cycle);
const QD_Report_Note* QD_Find_Note(const QD_Cycle_State& state, int32_t cycle);

// The machine's state, read from HANDSHAKES.DAT at its first use in a run.
QD_Cycle_State& QD_State(int16_t machine);
// Writes the kept part when it differs from what is on disk; true once it is there.
bool Save_QD_State(int16_t machine);

// Nothing known, as at program start (the file is read again).
void Reset_QD_States();
