#include "core/links/qd_fetch_rule.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

#include "core/archive/archive_paths.h"

#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/qd_cycle_memory.h"
#include "core/settings/machine_tables.h"

namespace {

constexpr int32_t kCounter_Values = 65536;
// How far 3268 may run ahead of 3269 for the cycles between them to be taken as pending.
constexpr int32_t kMax_Cycles_Ahead = 1000;
// The report after 3268 is looked at this seldom while the machine is idle.
constexpr qint64 kIdle_Look_Ms = 60'000;

int32_t Ahead(int32_t finished, int32_t acknowledged) {
    return ((finished - acknowledged) % kCounter_Values + kCounter_Values) % kCounter_Values;
}
int32_t Next(int32_t cycle) { return (cycle + 1) % kCounter_Values; }
// Whether `cycle` is `high` or comes before it, within the counting distance.
bool At_Or_Below(int32_t cycle, int32_t high) { return Ahead(high, cycle) <= kMax_Cycles_Ahead; }

// The report after 3268, as the last idle look found it.
struct Idle_Note {
    int32_t Cycle = -1;
    QString Start_Date, Start_Time;
    qint64 First_Seen_Ms = 0;
    std::optional<qint64> Last_Look_Ms;
    std::optional<qint64> Counted_Ms;  // when 3268 was first read counting it
};

// A search of the reports below 3268 after a restart, kept until 3268 or 3269 moves.
struct Restart_Scan {
    int32_t Finished = -1, Acknowledged = -1;
    int32_t Cursor = -1;  // the lowest number looked at
    int Looked = 0;
    bool Done = false;
    bool Unreadable = false;  // the report below the cursor could not be read: looked at again alone
    bool Told = false;        // what it found is logged and recorded
    QList<int32_t> News, Missing;
};

// A run of reports of cycles stored already, met on the way up to 3268.
struct Jump_Scan {
    int32_t Finished = -1, Acknowledged = -1;
    int32_t Cursor = -1;  // the next number to look at
    QList<QD_Recorded_Cycle> Found;
};

struct Machine_State {
    bool Seen = false;  // a good read since the start, or since a read failed
    int32_t Finished = -1, Acknowledged = -1;
    bool Restarted = false;            // a restart shown under 3269's number, until 3269 moves
    std::optional<bool> Wrapped;       // 3268 behind 3269 across the wrap: counting on, for these counters
    std::optional<int32_t> Written;    // written into 3269, not read back yet
    std::optional<int32_t> Read_Back;  // the last number written and read back
    bool Continuous = false;           // 3268 read at every poll since, never below Read_Back
    std::optional<int32_t> Proved_Up_To;  // a wait showed the cycles up to here offered again
    Idle_Note Note;
    Restart_Scan Restart;
    Jump_Scan Jump;
    QList<int32_t> Passed_Over;  // numbers on the way up to 3268 that are not fetched
    bool Owed_Told = false;
};
std::map<int16_t, Machine_State> states;
int looks_left = 0;

QD_Report_Seen Look(int16_t machine, int32_t cycle) {
    --looks_left;
    return Look_At_QD_Report(machine, cycle);
}

enum class Seen_As { New, Old, Absent, Unreadable, Share_Away, Cut };

// A report held in the archive or UNSAVED, or recorded under its number, is old.
Seen_As Classify(int16_t machine, int32_t cycle, QD_Cycle_Identity* read = nullptr) {
    const QD_Report_Seen seen = Look(machine, cycle);
    if (read) *read = seen.Cycle;
    switch (seen.Look) {
        case QD_Report_Look::Absent: return Seen_As::Absent;
        case QD_Report_Look::Unreadable: return Seen_As::Unreadable;
        case QD_Report_Look::Share_Unreachable: return Seen_As::Share_Away;
        case QD_Report_Look::Cut: return Seen_As::Cut;
        case QD_Report_Look::Held: return Seen_As::Old;
        case QD_Report_Look::Readable: break;
    }
    return Is_Recorded_QD_Cycle(machine, seen.Cycle) ? Seen_As::Old : Seen_As::New;
}

QString Cycles_Text(const QList<int32_t>& numbers) {
    return (numbers.size() == 1 ? QStringLiteral("cycle ") : QStringLiteral("cycles ")) + QD_Cycle_Numbers_Text(numbers);
}

// Runs of consecutive numbers.
QList<QList<int32_t>> Runs(const QList<int32_t>& numbers) {
    QList<QList<int32_t>> runs;
    for (const int32_t number : numbers) {
        if (runs.isEmpty() || Next(runs.last().last()) != number) runs.append(QList<int32_t>{});
        runs.last().append(number);
    }
    return runs;
}

// A readable report under 3269's number that is not the cycle dealt with under it: the counter
// restarted and counted past it. A report held, absent or unreadable proves nothing, nor one under
// a number given up or passed over while it had no report.
bool Restart_Shown(int16_t machine, int32_t acknowledged) {
    const QD_Report_Seen seen = Look(machine, acknowledged);
    if (seen.Look != QD_Report_Look::Readable) return false;
    const auto recorded = Recorded_QD_Cycle(machine, acknowledged);
    if (recorded) return !recorded->Start_Date.isEmpty() && !Is_Recorded_QD_Cycle(machine, seen.Cycle);
    // Nothing recorded under the number: a cycle file of that number holding another cycle tells.
    for (const auto& path : {Archive_File_Path(Archive_Kind::QD_Cycle, seen.Cycle.Base_Name),
                             Unsaved_File_Path(Archive_Kind::QD_Cycle, seen.Cycle.Base_Name)})
        if (path && QFileInfo(*path).isFile()) return true;
    return false;
}

// The next cycle on the way up to 3268, past the numbers passed over.
int32_t Next_Not_Passed_Over(Machine_State& s, int32_t finished, int32_t acknowledged) {
    int32_t next = Next(acknowledged);
    while (next != finished && s.Passed_Over.contains(next)) next = Next(next);
    if (next == finished) s.Passed_Over.clear();
    return next;
}

// The lowest number a machine whose counter went back to below 3268 may have counted since, while
// its reports cannot be looked at: the first of a count from 0, or the number below those looked at.
int32_t Lowest_Uncertain(const Restart_Scan& scan) {
    if (scan.Finished <= kMax_Cycles_Ahead) return scan.Finished >= 1 ? 1 : 0;
    return scan.Cursor - 1;
}

QD_Fetch Serve_Restart(int16_t machine, Machine_State& s, int32_t finished, int32_t acknowledged) {
    Restart_Scan& scan = s.Restart;
    if (scan.Finished != finished || scan.Acknowledged != acknowledged) {
        scan = Restart_Scan{};
        scan.Finished = finished;
        scan.Acknowledged = acknowledged;
        scan.Cursor = finished;
    }
    const QString& name = Sterilizers[machine].Name;
    if (scan.Unreadable) looks_left = std::min(looks_left, 1);
    while (!scan.Done && looks_left > 0) {
        if (scan.Cursor == 0 || scan.Looked >= kMax_Cycles_Ahead) {
            scan.Done = true;
            break;
        }
        const int32_t cycle = scan.Cursor - 1;
        switch (Classify(machine, cycle)) {
            case Seen_As::Unreadable:
                if (!scan.Unreadable)
                    TraceLog(name + QStringLiteral(": the report of cycle %1 cannot be read; looked at again at the "
                                                   "next poll").arg(cycle));
                scan.Unreadable = true;
                return {};
            // Nothing is passed over unseen: the lowest number not looked at is waited for, and asked about.
            case Seen_As::Share_Away: return {Lowest_Uncertain(scan), {}};
            case Seen_As::New:
            case Seen_As::Cut: scan.News.prepend(cycle); break;
            case Seen_As::Absent: scan.Missing.prepend(cycle); break;
            case Seen_As::Old: scan.Done = true; break;
        }
        scan.Unreadable = false;
        scan.Cursor = cycle;
        ++scan.Looked;
    }
    if (!scan.Done) return {};
    if (scan.News.isEmpty() && !scan.Told) {
        // 3268 itself: a counter set back to a number without a report has run nothing since; its
        // report is looked at again until it is there, or until 3268 moves.
        const Seen_As own = Classify(machine, finished);
        if (own == Seen_As::Absent || own == Seen_As::Share_Away) return {};
    }
    const int32_t first = scan.News.isEmpty() ? finished : scan.News.first();
    if (!scan.Told) {
        scan.Told = true;
        const QString counters = name + QStringLiteral(": the cycle counter went back (register 3268 %1, register 3269 %2)")
                                            .arg(finished)
                                            .arg(acknowledged);
        const QString from = QStringLiteral("; downloaded from cycle %1 on").arg(first);
        QList<QD_Recorded_Cycle> records;
        s.Passed_Over.clear();
        for (const QList<int32_t>& run : Runs(scan.Missing)) {
            TraceLog_Always(counters + QStringLiteral("; ") + Cycles_Text(run) +
                            QStringLiteral(" passed over (no report on the share)") + from);
            for (const int32_t number : run) {
                records.append({number, {}, {}, QD_Cycle_End::Passed_Over});
                if (number > first) s.Passed_Over.append(number);
            }
        }
        if (scan.Missing.isEmpty()) TraceLog_Always(counters + from);
        Record_QD_Cycles(machine, records);
    }
    return {first, {}};
}

// Reports of cycles stored already from the cycle after 3269 on, above every number the program
// dealt with: a counter that jumped. The run is passed over at once, with one notice and one line.
std::optional<QD_Fetch> Serve_Jump(int16_t machine, Machine_State& s, int32_t finished, int32_t acknowledged,
                                   int32_t next) {
    // Numbers the program dealt with are offered again, not jumped over; with nothing recorded at all
    // the one wait of a cycle offered again decides.
    const auto newest = Last_Recorded_QD_Cycle(machine);
    if (!newest || At_Or_Below(next, *newest)) return std::nullopt;
    if ((s.Read_Back && At_Or_Below(next, *s.Read_Back)) || (s.Proved_Up_To && At_Or_Below(next, *s.Proved_Up_To)))
        return std::nullopt;
    Jump_Scan& jump = s.Jump;
    if (jump.Finished != finished || jump.Acknowledged != acknowledged) {
        jump = Jump_Scan{};
        jump.Finished = finished;
        jump.Acknowledged = acknowledged;
        jump.Cursor = next;
    }
    bool ended = false;
    while (!ended && looks_left > 0 && jump.Cursor != finished) {
        const QD_Report_Seen seen = Look(machine, jump.Cursor);
        if (seen.Look != QD_Report_Look::Held) {
            ended = true;
            break;
        }
        jump.Found.append({jump.Cursor, seen.Cycle.Start_Date, seen.Cycle.Start_Time, QD_Cycle_End::Passed_Over});
        jump.Cursor = Next(jump.Cursor);
    }
    if (!ended && jump.Cursor != finished) return QD_Fetch{};  // resumes at the next poll
    const QList<QD_Recorded_Cycle> found = jump.Found;
    jump = Jump_Scan{};
    if (found.isEmpty()) return std::nullopt;
    QList<int32_t> numbers;
    for (const QD_Recorded_Cycle& cycle : found) numbers.append(cycle.Cycle);
    const QString& name = Sterilizers[machine].Name;
    Record_QD_Cycles(machine, found);
    s.Passed_Over += numbers;
    TraceLog_Always(name + QStringLiteral(": register 3268 %1, register 3269 %2: ").arg(finished).arg(acknowledged) +
                    Cycles_Text(numbers) +
                    QStringLiteral(" passed over (their reports on the share are of cycles stored already)"));
    Tell_Operator(Get_Text(698.5).arg(name, QString::number(finished), QD_Cycle_Numbers_Text(numbers)),
                  Icon_Exclamation);
    return QD_Fetch{Next_Not_Passed_Over(s, finished, acknowledged), {}};
}

QD_Fetch Serve_Counting(int16_t machine, Machine_State& s, int32_t finished, int32_t acknowledged) {
    const int32_t next = Next_Not_Passed_Over(s, finished, acknowledged);
    if (next != finished)
        if (const auto jumped = Serve_Jump(machine, s, finished, acknowledged, next)) return *jumped;
    return {next, {}};
}

// The cycles counted before 3268 went back below 3269 and not fetched yet: fetched while their
// reports are there; those without one are named once and logged.
std::optional<QD_Fetch> Serve_Owed(int16_t machine, Machine_State& s, int32_t finished, int32_t acknowledged) {
    const auto counted = QD_Counted(machine);
    const int32_t ahead = Ahead(finished, acknowledged);
    if (!counted || Ahead(*counted, acknowledged) == 0 || Ahead(*counted, acknowledged) > kMax_Cycles_Ahead ||
        (ahead != 0 && ahead <= kMax_Cycles_Ahead))
        return std::nullopt;
    QList<QD_Recorded_Cycle> missing;
    // Those without a report are recorded, logged and named as soon as they are found; those stored
    // already are recorded and logged.
    const auto tell = [&] {
        if (missing.isEmpty()) return;
        QList<int32_t> absent, stored;
        for (const QD_Recorded_Cycle& gone : missing) (gone.Start_Date.isEmpty() ? absent : stored).append(gone.Cycle);
        Record_QD_Cycles(machine, missing);
        missing.clear();
        const QString& name = Sterilizers[machine].Name;
        const QString counters =
            name + QStringLiteral(": register 3268 went back to %1 (register 3269 %2); ").arg(finished).arg(acknowledged);
        if (!stored.isEmpty())
            TraceLog_Always(counters + Cycles_Text(stored) +
                            QStringLiteral(", counted before, passed over (their reports are of cycles stored already)"));
        if (absent.isEmpty()) return;
        TraceLog_Always(counters + Cycles_Text(absent) +
                        QStringLiteral(", counted before, passed over (no report on the share)"));
        Tell_Operator(Get_Text(699).arg(name, QD_Cycle_Numbers_Text(absent)), Icon_Exclamation);
    };
    for (int32_t cycle = Next(acknowledged);; cycle = Next(cycle)) {
        if (!s.Passed_Over.contains(cycle)) {
            if (looks_left <= 0) break;
            QD_Cycle_Identity read;
            const Seen_As seen = Classify(machine, cycle, &read);
            if (seen == Seen_As::Unreadable) break;
            if (seen != Seen_As::Absent && seen != Seen_As::Old) {
                // Fetched; the import waits for a report cut or a share away, and asks about it.
                tell();
                return QD_Fetch{cycle, {}};
            }
            const bool old = seen == Seen_As::Old;
            missing.append({cycle, old ? read.Start_Date : QString(), old ? read.Start_Time : QString(),
                            QD_Cycle_End::Passed_Over});
            s.Passed_Over.append(cycle);
        }
        if (cycle == *counted) {
            // Every one dealt with: what follows is the count after the restart.
            tell();
            Remember_QD_Counted(machine, std::nullopt);
            return std::nullopt;
        }
    }
    tell();
    return QD_Fetch{};  // looked at again at the next poll
}

// While the machine is idle, the report after 3268 is looked at now and then, so that one left there
// from before is known when 3268 counts its number.
void Idle_Look(int16_t machine, Machine_State& s, int32_t finished) {
    Idle_Note& note = s.Note;
    const qint64 now = QD_Import_Clock_Ms();
    if (note.Last_Look_Ms && now - *note.Last_Look_Ms < kIdle_Look_Ms) return;
    const int32_t cycle = Next(finished);
    note.Last_Look_Ms = now;
    const QD_Report_Seen seen = Look(machine, cycle);
    // A share that does not answer, or a report that cannot be read, changes nothing known.
    if (seen.Look == QD_Report_Look::Share_Unreachable || seen.Look == QD_Report_Look::Unreadable) return;
    if (seen.Look != QD_Report_Look::Readable && seen.Look != QD_Report_Look::Held) {
        note = Idle_Note{-1, {}, {}, 0, now, {}};
        return;
    }
    if (note.Cycle == cycle && note.Start_Date == seen.Cycle.Start_Date && note.Start_Time == seen.Cycle.Start_Time &&
        !note.Counted_Ms)
        return;
    note = Idle_Note{cycle, seen.Cycle.Start_Date, seen.Cycle.Start_Time, now, now, {}};
}

QList<int32_t> Pending_Before(int32_t finished, int32_t acknowledged) {
    QList<int32_t> pending;
    const int32_t ahead = Ahead(finished, acknowledged);
    if (ahead >= 2 && ahead <= kMax_Cycles_Ahead)
        for (int32_t cycle = Next(acknowledged); cycle != finished; cycle = Next(cycle)) pending.append(cycle);
    return pending;
}

// What this poll's counters tell of the machine's past: a gap, 3268 falling below the number read
// back, the number written read back, the count of pending cycles, the count of the noted report.
void Note_Counters(int16_t machine, Machine_State& s, int32_t finished, int32_t acknowledged, bool gap) {
    if (gap) {
        s.Continuous = false;
        s.Proved_Up_To.reset();
    }
    if (s.Written && acknowledged == *s.Written && !gap) {
        // The highest read back stands while the count is followed: a 3269 fallen back offers again.
        if (!s.Continuous || !s.Read_Back || !At_Or_Below(acknowledged, *s.Read_Back)) s.Read_Back = acknowledged;
        s.Continuous = true;
        s.Written.reset();
    }
    if (s.Read_Back && !At_Or_Below(*s.Read_Back, finished)) {
        s.Continuous = false;
        s.Proved_Up_To.reset();
    }
    const int32_t ahead = Ahead(finished, acknowledged);
    const auto counted = QD_Counted(machine);
    const bool counted_pending =
        counted && Ahead(*counted, acknowledged) != 0 && Ahead(*counted, acknowledged) <= kMax_Cycles_Ahead;
    if (ahead != 0 && ahead <= kMax_Cycles_Ahead) {
        if (!counted_pending || Ahead(finished, *counted) <= kMax_Cycles_Ahead) Remember_QD_Counted(machine, finished);
    } else if (counted && !counted_pending) {
        Remember_QD_Counted(machine, std::nullopt);  // dealt with up to it
    }
    if (s.Note.Cycle >= 0 && !s.Note.Counted_Ms && At_Or_Below(s.Note.Cycle, finished) &&
        Ahead(finished, s.Note.Cycle) < kMax_Cycles_Ahead)
        s.Note.Counted_Ms = QD_Import_Clock_Ms();
}

}  // namespace

QD_Fetch QD_Cycle_To_Fetch(int16_t machine, int32_t finished, int32_t acknowledged, bool requested) {
    Machine_State& s = states[machine];
    looks_left = kQD_Most_Looks;
    const bool gap = !s.Seen;
    const bool moved = gap || finished != s.Finished;
    if (acknowledged != s.Acknowledged) {
        s.Restarted = false;
        s.Wrapped.reset();
    }
    if (moved) s.Wrapped.reset();
    Note_Counters(machine, s, finished, acknowledged, gap);
    s.Seen = true;
    s.Finished = finished;
    s.Acknowledged = acknowledged;
    if (requested) return {finished, Pending_Before(finished, acknowledged)};

    if (const auto owed = Serve_Owed(machine, s, finished, acknowledged)) return *owed;
    if (moved && !s.Restarted) s.Restarted = Restart_Shown(machine, acknowledged);
    if (s.Restarted) return Serve_Restart(machine, s, finished, acknowledged);
    const int32_t ahead = Ahead(finished, acknowledged);
    if (ahead == 0) {
        Idle_Look(machine, s, finished);
        return {};
    }
    if (ahead > kMax_Cycles_Ahead) return Serve_Restart(machine, s, finished, acknowledged);
    // Below 3269 by a short way: a wrap when the next cycle's report is a new one.
    if (finished < acknowledged && !s.Wrapped) {
        switch (Classify(machine, Next(acknowledged))) {
            case Seen_As::New:
            case Seen_As::Cut: s.Wrapped = true; break;
            case Seen_As::Unreadable: return {};
            case Seen_As::Share_Away: return Serve_Restart(machine, s, finished, acknowledged);
            default: s.Wrapped = false; break;
        }
    }
    if (finished < acknowledged && !*s.Wrapped) return Serve_Restart(machine, s, finished, acknowledged);
    return Serve_Counting(machine, s, finished, acknowledged);
}

void Note_QD_Registers_Unread(int16_t machine) { states[machine].Seen = false; }

void Note_QD_Cycle_Written(int16_t machine, int32_t cycle) {
    states[machine].Written = cycle;
    if (QD_Counted(machine) == cycle) Remember_QD_Counted(machine, std::nullopt);  // nothing pending is owed
}

bool QD_Offered_Again_Now(int16_t machine, const QD_Cycle_Identity& read) {
    if (Is_QD_Cycle_Offered_Again(machine, read)) return true;
    const Machine_State& s = states[machine];
    const auto recorded = Recorded_QD_Cycle(machine, read.Cycle);
    if (s.Continuous && s.Read_Back && At_Or_Below(read.Cycle, *s.Read_Back))
        return recorded && recorded->End == QD_Cycle_End::Stored && Is_Recorded_QD_Cycle(machine, read);
    return s.Proved_Up_To && At_Or_Below(read.Cycle, *s.Proved_Up_To) &&
           (!recorded || Is_Recorded_QD_Cycle(machine, read));
}

bool QD_Offered_Again_After_Wait(int16_t machine, const QD_Cycle_Identity& read) {
    Machine_State& s = states[machine];
    const auto newest = s.Read_Back ? s.Read_Back : Last_Recorded_QD_Cycle(machine);
    // 3268 below the newest cycle dealt with: the counter went back, and a late report of its new
    // cycle may still replace the old one (the operator is asked).
    if (newest && !At_Or_Below(*newest, s.Finished)) return false;
    const auto recorded = Recorded_QD_Cycle(machine, read.Cycle);
    // With the memory lost, the archive or UNSAVED holding the cycle is the record.
    const bool offered = recorded ? Is_Recorded_QD_Cycle(machine, read) && newest && At_Or_Below(read.Cycle, *newest)
                                  : !newest || At_Or_Below(read.Cycle, *newest);
    if (offered) s.Proved_Up_To = s.Finished;
    return offered;
}

bool QD_Report_Left_From_Before(int16_t machine, const QD_Cycle_Identity& read) {
    const Idle_Note& note = states[machine].Note;
    return note.Cycle == read.Cycle && note.Start_Date == read.Start_Date && note.Start_Time == read.Start_Time &&
           note.Counted_Ms && *note.Counted_Ms - note.First_Seen_Ms > kQD_Report_Wait_Ms;
}

QString QD_Cycle_Numbers_Text(const QList<int32_t>& numbers) {
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (j == i) runs.append(QString::number(numbers[i]));
        else if (j == i + 1) runs << QString::number(numbers[i]) << QString::number(numbers[j]);
        else runs.append(QStringLiteral("%1 to %2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    if (runs.size() <= 1) return runs.join(QString());
    const QString last = runs.takeLast();
    return runs.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void Reset_QD_Fetch_Rule() { states.clear(); }
