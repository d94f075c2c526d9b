#include "core/links/qd_decision.h"

#include <QDateTime>

#include <algorithm>

#include "core/common/texts.h"

namespace {

// The report after 3268 is looked at this seldom while the machine is idle.
constexpr qint64 kIdle_Look_Ms = 60'000;
// Absent numbers one after the other that end a search below 3268 once it found new reports.
constexpr int kAbsent_Run_Ends_Scan = 10;
// One report file is left for the cycle fetched.
constexpr int kScan_Looks = kQD_Most_Looks - 1;
// Looks the watch of numbers offered again leaves for those a poll makes after it (the report under
// 3269, and the one after 3268 or under it).
constexpr int kAfter_Watch_Looks = 2;

// A look the decision needs before it can go on: the poll makes it and asks again.
struct Need_Look {
    int32_t Cycle;
};

enum class Seen_As { New, Old, Absent, Unreadable, Share_Away, Cut };

// One run of the decision: the state it changes, the reading it draws its looks from.
class Deciding {
public:
    Deciding(const QD_Cycle_State& state, const QD_Poll_Reading& reading) : r_(reading) { d_.State = state; }

    QD_Decision Run();

private:
    QD_Cycle_State& s() { return d_.State; }
    int Looks_Left() const { return kScan_Looks - looks_; }
    const QD_Look_Result& Look(int32_t cycle) {
        const int at = looks_++;
        if (at < r_.Looks.size() && r_.Looks[at].Cycle == cycle) return r_.Looks[at];
        throw Need_Look{cycle};
    }
    Seen_As Classify(int32_t cycle, QD_Cycle_Identity* read = nullptr) {
        const QD_Look_Result& seen = Look(cycle);
        if (read) *read = seen.Read;
        switch (seen.Look) {
            case QD_Report_Look::Absent: return Seen_As::Absent;
            case QD_Report_Look::Unreadable: return Seen_As::Unreadable;
            case QD_Report_Look::Share_Unreachable: return Seen_As::Share_Away;
            case QD_Report_Look::Cut: return Seen_As::Cut;
            case QD_Report_Look::Held: return Seen_As::Old;
            case QD_Report_Look::Readable: break;
        }
        return QD_Is_Recorded(d_.State, seen.Read) ? Seen_As::Old : Seen_As::New;
    }
    QD_Decision Fetch(int32_t cycle, QList<int32_t> passed_over = {}) {
        d_.Step = QD_Step_Kind::Fetch;
        d_.Cycle = cycle;
        d_.Passed_Over = passed_over;
        return d_;
    }
    QD_Decision Nothing() {
        d_.Step = QD_Step_Kind::Nothing;
        return d_;
    }
    void Log(const QString& line) { d_.Log_Lines.append(line); }
    void Tell(const QString& notice) { d_.Notices.append(notice); }

    void Note_Counters(bool gap);
    bool Restart_Shown(int32_t acknowledged);
    int32_t Next_Not_Passed_Over(int32_t finished, int32_t acknowledged);
    QD_Decision Serve_Restart(int32_t finished, int32_t acknowledged);
    std::optional<QD_Decision> Serve_Above(int32_t finished, int32_t acknowledged);
    QD_Decision Serve_After_Restart(int32_t finished, int32_t acknowledged) {
        if (auto above = Serve_Above(finished, acknowledged)) return *above;
        return Serve_Restart(finished, acknowledged);
    }
    std::optional<QD_Decision> Serve_Jump(int32_t finished, int32_t acknowledged, int32_t next);
    QD_Decision Serve_Counting(int32_t finished, int32_t acknowledged);
    std::optional<QD_Decision> Serve_Offered_Run(int32_t finished, int32_t next);
    std::optional<QD_Decision> Serve_Watched(int32_t acknowledged);
    std::optional<QD_Decision> Serve_Owed(int32_t finished, int32_t acknowledged);
    std::optional<QD_Decision> Serve_New_Count(int32_t finished, int32_t acknowledged);
    std::optional<QD_Decision> Serve_New_Kept(int32_t finished, int32_t acknowledged);
    std::optional<int32_t> New_Count_From(int32_t finished, int32_t acknowledged);
    bool Started_After(const QD_Cycle_Identity& read, int32_t below);
    void Idle_Look(int32_t finished);
    bool Note_Look(const QD_Look_Result& seen);
    QD_Decision Decide();
    QList<int32_t> Request_Passes_Over(const QD_Decision& usual);

    const QD_Poll_Reading& r_;
    QD_Decision d_;
    int looks_ = 0;
    bool gap_ = false;  // no good read of the counters since the start, or since a read failed
};

QString Cycles_Text(const QList<int32_t>& numbers) {
    return (numbers.size() == 1 ? QStringLiteral("cycle ") : QStringLiteral("cycles ")) + QD_Cycle_Numbers_Text(numbers);
}

// Runs of consecutive numbers.
QList<QList<int32_t>> Runs(const QList<int32_t>& numbers) {
    QList<QList<int32_t>> runs;
    for (const int32_t number : numbers) {
        if (runs.isEmpty() || QD_Next(runs.last().last()) != number) runs.append(QList<int32_t>{});
        runs.last().append(number);
    }
    return runs;
}

// The log's words for what the counters show: 3269 alone fell back where 3268 stands at or above the
// newest number dealt with, not seen going back and with no restart shown; otherwise the counter went back.
QString Went_Back(const QD_Cycle_State& state, const QString& name, int32_t finished, int32_t acknowledged) {
    const auto newest = QD_Last_Recorded(state);
    const bool fell_back = !state.Restarted && !state.Back_Seen && newest && QD_At_Or_Below(*newest, finished) &&
                           !QD_At_Or_Below(*newest, acknowledged);
    return name + (fell_back ? QStringLiteral(": register 3269 fell back") : QStringLiteral(": the cycle counter went back")) +
           QStringLiteral(" (register 3268 %1, register 3269 %2)").arg(finished).arg(acknowledged);
}

// The lowest number a machine whose counter went back to below 3268 may have counted since, while
// its reports cannot be looked at: the first of a count from 0, or the number below those looked at.
int32_t Lowest_Uncertain(const QD_Restart_Scan& scan) {
    if (scan.Finished <= kQD_Max_Cycles_Ahead) return scan.Finished >= 1 ? 1 : 0;
    return scan.Cursor - 1;
}

// A readable report under 3269's number that is not the cycle dealt with under it: the counter
// restarted and counted past it. A report held, absent or unreadable proves nothing, nor one under
// a number given up or passed over while it had no report.
bool Deciding::Restart_Shown(int32_t acknowledged) {
    const QD_Look_Result& seen = Look(acknowledged);
    s().Restart_Unknown = seen.Look == QD_Report_Look::Share_Unreachable || seen.Look == QD_Report_Look::Unreadable ||
                          seen.Look == QD_Report_Look::Cut;
    if (seen.Look != QD_Report_Look::Readable) return false;
    const auto recorded = QD_Recorded(s(), acknowledged);
    if (recorded) return !recorded->Key.isEmpty() && !QD_Is_Recorded(s(), seen.Read);
    // Nothing recorded under the number: a cycle file of that number holding another cycle tells.
    return seen.File_There;
}

int32_t Deciding::Next_Not_Passed_Over(int32_t finished, int32_t acknowledged) {
    int32_t next = QD_Next(acknowledged);
    while (next != finished && s().Passed_Over.contains(next)) next = QD_Next(next);
    if (next == finished) s().Passed_Over.clear();
    return next;
}

QD_Decision Deciding::Serve_Restart(int32_t finished, int32_t acknowledged) {
    QD_Restart_Scan& scan = s().Restart;
    // 3268 counted on while the search went down past new reports, 3269 as it was: what the search
    // found stands, as a search longer than one poll's looks would otherwise start again at every count.
    if (!gap_ && !scan.Done && !scan.News.isEmpty() && scan.Acknowledged == acknowledged && scan.Finished >= 0 &&
        QD_Ahead(finished, scan.Finished) >= 1 && QD_Ahead(finished, scan.Finished) <= kQD_Max_Cycles_Ahead)
        scan.Finished = finished;
    if (scan.Finished != finished || scan.Acknowledged != acknowledged) {
        scan = QD_Restart_Scan{};
        scan.Finished = finished;
        scan.Acknowledged = acknowledged;
        scan.Cursor = finished;
    }
    // 3269 alone went away while 3268 stands above the newest number dealt with: the numbers between
    // are this count's, each looked at, whatever runs without reports lie among them.
    const auto newest = QD_Last_Recorded(s());
    const int32_t above_newest = newest ? QD_Ahead(finished, *newest) : 0;
    const bool dealt_below = !s().Restarted && above_newest >= 1 && above_newest <= kQD_Max_Cycles_Ahead;
    const auto counted_since = [&](int32_t cycle) {
        return dealt_below && QD_Ahead(cycle, *newest) >= 1 && QD_Ahead(cycle, *newest) < above_newest;
    };
    // Seen going back to a number above 3268: the count since came across 0, down to where it went.
    const bool across = s().Back_To && *s().Back_To > finished && QD_Ahead(finished, *s().Back_To) <= kQD_Max_Cycles_Ahead;
    // The number whose late-report wait runs, counted since 3268 went back: the old report still under
    // it proves nothing before the wait ends, so the search goes on below it and the number is fetched.
    const auto waited_since_back = [&](int32_t cycle, Seen_As seen) {
        return cycle == s().Wait.Cycle && seen == Seen_As::Old && s().Back_To &&
               QD_Ahead(cycle, *s().Back_To) >= 1 && QD_Ahead(cycle, *s().Back_To) < QD_Ahead(finished, *s().Back_To);
    };
    // An unreadable report is looked at again alone.
    const int budget = scan.Unreadable ? std::min(Looks_Left(), 1) : Looks_Left();
    int used = 0;
    while (!scan.Done && used < budget) {
        if ((scan.Cursor == 0 && !across) || (across && scan.Cursor == QD_Next(*s().Back_To)) ||
            scan.Looked >= kQD_Max_Cycles_Ahead) {
            scan.Done = true;
            break;
        }
        const int32_t cycle = (scan.Cursor + kQD_Counter_Values - 1) % kQD_Counter_Values;
        ++used;
        Seen_As seen = Classify(cycle);
        if (waited_since_back(cycle, seen)) seen = Seen_As::New;
        switch (seen) {
            case Seen_As::Unreadable:
                if (!scan.Unreadable)
                    d_.Trace_Lines.append(r_.Name + QStringLiteral(": the report of cycle %1 cannot be read; looked at "
                                                                   "again at the next poll").arg(cycle));
                scan.Unreadable = true;
                return Nothing();
            // Nothing is passed over unseen: the lowest number not looked at is waited for, and asked about.
            case Seen_As::Share_Away: return Fetch(Lowest_Uncertain(scan));
            case Seen_As::New:
            case Seen_As::Cut:
                scan.News.prepend(cycle);
                scan.Absent_Run = 0;
                break;
            case Seen_As::Absent:
                scan.Missing.prepend(cycle);
                // A long run without reports under new ones lies below what the machine counted since;
                // so does one below the 3268 first read after it was seen going back (no gap since).
                if (++scan.Absent_Run >= kAbsent_Run_Ends_Scan && !counted_since(cycle) &&
                    (!scan.News.isEmpty() ||
                     (s().Back_To && QD_Ahead(*s().Back_To, cycle) >= kAbsent_Run_Ends_Scan &&
                      QD_At_Or_Below(cycle, *s().Back_To))))
                    scan.Done = true;
                break;
            case Seen_As::Old: scan.Done = true; break;
        }
        scan.Unreadable = false;
        scan.Cursor = cycle;
        ++scan.Looked;
    }
    if (!scan.Done) return Nothing();
    if (scan.News.isEmpty() && !scan.Told) {
        // 3268 itself: a counter set back to a number without a report has run nothing since; its
        // report is looked at again until it is there, or until 3268 moves.
        const Seen_As own = Classify(finished);
        if (own == Seen_As::Absent || own == Seen_As::Share_Away) return Nothing();
    }
    const int32_t first = scan.News.isEmpty() ? finished : scan.News.first();
    if (!scan.Told) {
        scan.Told = true;
        // Logged once: a restart of the program meeting the same counters again keeps quiet.
        const QD_Restart_Told told{finished, acknowledged, first};
        const bool told_before = s().Restart_Told == told;
        s().Restart_Told = told;
        const QString counters = Went_Back(s(), r_.Name, finished, acknowledged);
        const QString from = QStringLiteral("; downloaded from cycle %1 on").arg(first);
        QList<QD_Recorded_Cycle> records;
        s().Passed_Over.clear();
        // Only numbers between new reports were counted since: nothing is said of those below them
        // (0, where a restarted counter starts, among them).
        QList<int32_t> missing;
        for (const int32_t number : scan.Missing)
            if (!scan.News.isEmpty() && (counted_since(number) || QD_Ahead(number, scan.News.first()) <= kQD_Max_Cycles_Ahead) &&
                number != scan.News.first())
                missing.append(number);
        for (const QList<int32_t>& run : Runs(missing)) {
            if (!told_before)
                Log(counters + QStringLiteral("; ") + Cycles_Text(run) +
                    QStringLiteral(" passed over (no report on the share)") + from);
            for (const int32_t number : run) {
                records.append({number, {}, QD_Cycle_End::Passed_Over});
                if (number > first) s().Passed_Over.append(number);
            }
        }
        if (missing.isEmpty() && !told_before) Log(counters + from);
        QD_Record(s(), records);
    }
    return Fetch(first);
}

// Whether the number `later` was recorded after the number `earlier` (or `earlier` not at all).
bool Recorded_After(const QD_Cycle_State& state, int32_t later, int32_t earlier) {
    qsizetype at_later = -1, at_earlier = -1;
    for (qsizetype i = 0; i < state.Records.size(); ++i) {
        if (state.Records[i].Cycle == later) at_later = i;
        if (state.Records[i].Cycle == earlier) at_earlier = i;
    }
    return at_later >= 0 && at_later > at_earlier;
}

// "DDMMYYhhmmss" as "YYMMDDhhmmss", which orders; empty for a key that is not a plain start.
QString Ordered_Start(const QString& key) {
    if (key.size() != 12 || !std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return {};
    return key.mid(4, 2) + key.mid(2, 2) + key.left(2) + key.mid(6);
}

// A report's start, in an order that compares as time does.
QString Start_Of(const QD_Cycle_Identity& read) { return Ordered_Start(QD_Identity_Key(read.Start_Date, read.Start_Time)); }

// Whether the report `read` started after the one under `below` (looked at when there are looks left).
bool Deciding::Started_After(const QD_Cycle_Identity& read, int32_t below) {
    if (Looks_Left() <= 0) return false;
    const QD_Look_Result& seen = Look(below);
    if (seen.Look != QD_Report_Look::Readable && seen.Look != QD_Report_Look::Held) return false;
    const QString start = Start_Of(read);
    const QString below_start = Start_Of(seen.Read);
    return !start.isEmpty() && !below_start.isEmpty() && start > below_start;
}

// The newest number dealt with, where 3268 and 3269 both read below it: the counter went back
// after it (unseen, while the program was away), and what it counted before stands above it.
std::optional<int32_t> Dealt_Above_Counters(const QD_Cycle_State& state, int32_t finished, int32_t acknowledged) {
    const auto newest = QD_Last_Recorded(state);
    const auto below = [&](int32_t counter) {
        return newest && QD_Ahead(*newest, counter) >= 1 && QD_Ahead(*newest, counter) <= kQD_Max_Cycles_Ahead;
    };
    if (below(finished) && below(acknowledged)) return newest;
    return std::nullopt;
}

// After a restart, the cycles counted before it and not fetched yet stand above 3269, or above the
// newest number dealt with where 3269 went back below it: looked at upward from there, each is
// taken while its report is readable, held nowhere and started after the cycle dealt with below
// it; the first that is not ends the look (one that started earlier is named in the log).
std::optional<QD_Decision> Deciding::Serve_Above(int32_t finished, int32_t acknowledged) {
    const auto pair = std::make_pair(finished, acknowledged);
    if (s().Above_Looked == pair) return std::nullopt;
    // Looks this poll cannot make are made at the next, from where this one stopped: nothing else is
    // decided meanwhile, as it would look past the bound.
    if (Looks_Left() <= 0) return Nothing();
    QString below_start;
    int32_t from = -1, first = -1;
    if (s().Above_Cursor && s().Above_Cursor->Counters == pair) {
        below_start = s().Above_Cursor->Below_Start;
        from = s().Above_Cursor->From;
        first = s().Above_Cursor->Cycle;
    } else {
        s().Above_Cursor.reset();
        from = Dealt_Above_Counters(s(), finished, acknowledged).value_or(acknowledged);
        const auto below = QD_Recorded(s(), from);
        below_start = below ? Ordered_Start(below->Key) : QString();
        // Above the newest number dealt with: that number itself may have been counted again before
        // the counter went back, its report replaced by a later one.
        first = from != acknowledged ? from : QD_Next(from);
        if (below_start.isEmpty()) {
            // The report under that number, where it is the cycle dealt with there: one the archive
            // holds, or the one the record names without its start (given up before it could be read).
            const QD_Look_Result& seen = Look(from);
            if (seen.Look == QD_Report_Look::Held ||
                (seen.Look == QD_Report_Look::Readable && below && below->Key.isEmpty()))
                below_start = Start_Of(seen.Read);
            first = QD_Next(from);  // looked at: the report there is the cycle dealt with, or unknown
        }
    }
    const bool from_newest = from != acknowledged;
    for (int32_t cycle = first;; cycle = QD_Next(cycle)) {
        // A number the new count reached is the new count's: the search below 3268 finds it.
        if (QD_At_Or_Below(cycle, finished)) break;
        if (Looks_Left() <= 0) {
            s().Above_Cursor = QD_Above_Cursor{pair, from, cycle, below_start};
            return Nothing();
        }
        const QD_Look_Result& seen = Look(cycle);
        if (from_newest && cycle == from) {
            const QString start = seen.Look == QD_Report_Look::Readable ? Start_Of(seen.Read) : QString();
            if (start.isEmpty() || below_start.isEmpty() || QD_Is_Recorded(s(), seen.Read) || !(start > below_start))
                continue;
            d_.Counted_Before = true;
            return Fetch(cycle);
        }
        const auto recorded = QD_Recorded(s(), cycle);
        // Dealt with already without a report (passed over or given up), or owed and waited for: the
        // look goes on above it.
        if (recorded && recorded->Key.isEmpty() && seen.Look == QD_Report_Look::Absent) continue;
        if (!recorded && seen.Look == QD_Report_Look::Absent && s().Owed_Absent_Since && s().Counted &&
            QD_At_Or_Below(cycle, *s().Counted))
            continue;
        // With nothing known below, no report can be told from one left from an earlier count: it
        // waits and is asked about.
        if (below_start.isEmpty() && !recorded) {
            if (seen.Look != QD_Report_Look::Readable) break;
            QD_Note_First_Seen_After_Count(s(), seen.Read, r_.Now_Ms, r_.Wall_S);
            d_.Counted_Before = true;
            return Fetch(cycle);
        }
        // Dealt with already in this search (stored, or given up): the look goes on above it.
        if (recorded && recorded->End != QD_Cycle_End::Passed_Over) {
            if ((seen.Look == QD_Report_Look::Held || seen.Look == QD_Report_Look::Readable) &&
                QD_Is_Recorded(s(), seen.Read)) {
                below_start = Ordered_Start(recorded->Key);
                if (below_start.isEmpty()) break;
                continue;
            }
            if (seen.Look == QD_Report_Look::Absent && recorded->End == QD_Cycle_End::Given_Up) continue;
        }
        if (seen.Look == QD_Report_Look::Readable && !QD_Is_Recorded(s(), seen.Read)) {
            const QString start = Start_Of(seen.Read);
            if (!start.isEmpty() && start > below_start) {
                d_.Counted_Before = true;
                return Fetch(cycle);
            }
            Log(Went_Back(s(), r_.Name, finished, acknowledged) +
                QStringLiteral("; the report under cycle %1 started %2, before the cycle below it: taken as left from an "
                               "earlier count, not downloaded")
                    .arg(cycle)
                    .arg(QD_Start_Text(seen.Read)));
        }
        // Share away or a report not readable yet: looked at again at the next poll.
        if (seen.Look == QD_Report_Look::Share_Unreachable || seen.Look == QD_Report_Look::Cut) return std::nullopt;
        break;
    }
    s().Above_Cursor.reset();
    s().Above_Looked = pair;
    return std::nullopt;
}

// Reports of cycles stored already from the cycle after 3269 on, above every number the program
// dealt with: a counter that jumped. The run is passed over at once, with one notice and one line.
std::optional<QD_Decision> Deciding::Serve_Jump(int32_t finished, int32_t acknowledged, int32_t next) {
    // Numbers the program dealt with are offered again, not jumped over; with nothing recorded at all
    // the one wait of a cycle offered again decides.
    const auto newest = QD_Last_Recorded(s());
    if (!newest || QD_At_Or_Below(next, *newest)) return std::nullopt;
    if ((s().Read_Back && QD_At_Or_Below(next, *s().Read_Back)) ||
        (s().Proved_Up_To && QD_At_Or_Below(next, *s().Proved_Up_To)))
        return std::nullopt;
    QD_Jump_Scan& jump = s().Jump;
    if (jump.Finished != finished || jump.Acknowledged != acknowledged) {
        jump = QD_Jump_Scan{};
        jump.Finished = finished;
        jump.Acknowledged = acknowledged;
        jump.Cursor = next;
    }
    bool ended = false;
    while (!ended && Looks_Left() > 0 && jump.Cursor != finished) {
        // A number whose late-report wait runs was read counted: its old report proves nothing
        // before the wait ends.
        if (jump.Cursor == s().Wait.Cycle) {
            ended = true;
            break;
        }
        const QD_Look_Result& seen = Look(jump.Cursor);
        if (seen.Look != QD_Report_Look::Held) {
            ended = true;
            break;
        }
        jump.Found.append({jump.Cursor, QD_Identity_Key(seen.Read.Start_Date, seen.Read.Start_Time),
                           QD_Cycle_End::Passed_Over});
        jump.Cursor = QD_Next(jump.Cursor);
    }
    if (!ended && jump.Cursor != finished) return Nothing();  // resumes at the next poll
    const QList<QD_Recorded_Cycle> found = jump.Found;
    jump = QD_Jump_Scan{};
    if (found.isEmpty()) return std::nullopt;
    QList<int32_t> numbers;
    for (const QD_Recorded_Cycle& cycle : found) numbers.append(cycle.Cycle);
    QD_Record(s(), found);
    s().Passed_Over += numbers;
    // Told once: the same run met again (its next cycle still waited for) is passed over quietly.
    if (std::all_of(numbers.begin(), numbers.end(), [this](int32_t n) { return s().Jump_Told.contains(n); }))
        return Fetch(Next_Not_Passed_Over(finished, acknowledged));
    s().Jump_Told = numbers;
    Log(r_.Name + QStringLiteral(": register 3268 %1, register 3269 %2: ").arg(finished).arg(acknowledged) +
        Cycles_Text(numbers) + QStringLiteral(" passed over (their reports on the share are of cycles stored already)"));
    Tell(Get_Text(698.5).arg(r_.Name, QString::number(finished), QD_Cycle_Numbers_Text(numbers)));
    return Fetch(Next_Not_Passed_Over(finished, acknowledged));
}

// Numbers up to which the cycles stored are known offered again: their reports are only acknowledged,
// a run of them in one write.
std::optional<QD_Decision> Deciding::Serve_Offered_Run(int32_t finished, int32_t next) {
    // 3269 read back holding a later number while the count was followed: every number up to it was
    // acknowledged, and 3268 has not gone back over it since.
    const bool read_back = s().Continuous && s().Read_Back && QD_At_Or_Below(next, *s().Read_Back);
    // The write of the cycle stored last, never read back with no gap since (the controller lost
    // it): the numbers dealt with up to it without storing them are offered again with it.
    const auto& last = s().Last_Stored;
    // (A run longer than one poll's looks goes on from the part of it read back.)
    const bool lost_write = last && !s().Last_Stored_Read_Back && QD_At_Or_Below(next, last->Cycle) &&
                            QD_At_Or_Below(last->Cycle, finished) &&
                            (s().Written == last->Cycle ||
                             (s().Continuous && s().Read_Back && QD_At_Or_Below(*s().Read_Back, last->Cycle)));
    // So do those the write of the new count's cycles stored while the owed were fetched covered.
    const auto& written = s().Written;
    const int32_t lost_to = lost_write ? last->Cycle
                            : written && written == s().New_Written && QD_At_Or_Below(next, *written) &&
                                      QD_At_Or_Below(*written, finished)
                                ? *written
                                : -1;
    // 3269 read below the newest number dealt with (recorded, or 3269 at the first read), 3268 not:
    // 3269 fell back (or, after a gap, both counters went back unseen and counted past it). A number up
    // to it whose report is not there once one late-report wait has passed was dealt with before; a new
    // report there is fetched.
    auto newest = QD_Last_Recorded(s());
    if (const auto first = s().First_Acknowledged; first && (!newest || !QD_At_Or_Below(*first, *newest))) newest = first;
    // (Not once 3268 was seen going back below it: the numbers it counts again are new cycles.)
    const bool fell_back = !read_back && lost_to < 0 && newest && QD_At_Or_Below(next, *newest) &&
                           QD_At_Or_Below(*newest, finished) &&
                           !(s().Back_To && QD_Ahead(*newest, *s().Back_To) >= 1 &&
                             QD_Ahead(*newest, *s().Back_To) <= kQD_Max_Cycles_Ahead);
    if (!fell_back) s().Fell_Back_Since.reset();
    else if (gap_ || !s().Fell_Back_Since || !QD_At_Or_Below(s().Fell_Back_Since->first, r_.Acknowledged))
        s().Fell_Back_Since = std::make_pair(r_.Acknowledged, r_.Now_Ms);
    const bool fell_back_waited = fell_back && r_.Now_Ms - s().Fell_Back_Since->second >= kQD_Report_Wait_Ms;
    const bool covered =
        read_back || (s().Proved_Up_To && QD_At_Or_Below(next, *s().Proved_Up_To)) || lost_to >= 0 || fell_back;
    if (!covered) return std::nullopt;
    QList<int32_t> run;
    bool without_report = false;
    for (int32_t cycle = next; Looks_Left() > 0; cycle = QD_Next(cycle)) {
        const QD_Look_Result& seen = Look(cycle);
        const auto recorded = QD_Recorded(s(), cycle);
        // Acknowledged before without a cycle stored: given up (the operator named it), or without a
        // report that has come since (passed over, or dealt with before the program's record).
        const bool below_fallen = fell_back && QD_At_Or_Below(cycle, *newest);
        const bool acknowledged_before = (read_back && QD_At_Or_Below(cycle, *s().Read_Back)) ||
                                         (lost_to >= 0 && QD_At_Or_Below(cycle, lost_to)) || below_fallen;
        const bool given_up = recorded && recorded->End == QD_Cycle_End::Given_Up;
        const bool dealt_without_report =
            acknowledged_before && (!recorded || (recorded->Key.isEmpty() && recorded->End != QD_Cycle_End::Stored)) &&
            ((given_up && (!below_fallen || seen.Look != QD_Report_Look::Readable)) ||
             seen.Look == QD_Report_Look::Absent);
        // The time the share did not answer is not waited.
        if (fell_back && seen.Look == QD_Report_Look::Share_Unreachable) s().Fell_Back_Since.reset();
        if (below_fallen && !fell_back_waited && dealt_without_report && !given_up) {
            if (!run.isEmpty()) break;
            // Meanwhile the count's cycle above the newest number dealt with is fetched, 3269 left as it is.
            const int32_t above = QD_Next(*newest);
            if (QD_At_Or_Below(above, finished) && Looks_Left() > 0 && Classify(above) == Seen_As::New) {
                d_.Keep_3269 = true;
                return Fetch(above);
            }
            return Nothing();
        }
        // Stored under its number, its acknowledgement the lost write of a later one: offered again with it.
        const bool stored_before = lost_to >= 0 && acknowledged_before && seen.Look == QD_Report_Look::Held && recorded &&
                                   recorded->End == QD_Cycle_End::Stored && QD_Is_Recorded(s(), seen.Read);
        // Still the cycle stored under its number once the wait has passed: offered again, and watched.
        if (!dealt_without_report && !stored_before &&
            (seen.Look != QD_Report_Look::Held ||
             !(QD_Offered_Again_Now(s(), seen.Read) ||
               (below_fallen && fell_back_waited && QD_Offered_Again_After_Wait(s(), seen.Read, r_.Now_Ms)))))
            break;
        without_report = without_report || dealt_without_report;
        run.append(cycle);
        if (cycle == finished) break;
    }
    // One cycle stored, offered again alone, is the import's to acknowledge (the one stored last).
    if (run.isEmpty() || (run.size() < 2 && !without_report && (lost_to < 0 || lost_write))) return std::nullopt;
    if (without_report)
        Log(r_.Name + QStringLiteral(": %1 offered again after register 3269 went back below %2, each dealt with "
                                     "before: acknowledged in one write of register 3269")
                          .arg(Cycles_Text(run))
                          .arg(lost_to >= 0 ? lost_to : read_back ? *s().Read_Back : *newest));
    else
        Log(r_.Name + QStringLiteral(": %1 offered again, each the cycle stored under its number: acknowledged in one "
                                     "write of register 3269")
                          .arg(Cycles_Text(run)));
    d_.Step = QD_Step_Kind::Acknowledge;
    d_.Cycle = run.last();
    return d_;
}

// After a gap, numbers acknowledged as offered again whose reports a new cycle's may still replace.
std::optional<QD_Decision> Deciding::Serve_Watched(int32_t acknowledged) {
    if (s().Watch_From < 0) return std::nullopt;
    if (r_.Now_Ms >= s().Watch_Until_Ms) {
        s().Watch_From = s().Watch_To = -1;
        return std::nullopt;
    }
    for (int32_t cycle = s().Watch_From; Looks_Left() > kAfter_Watch_Looks; cycle = QD_Next(cycle)) {
        if (!QD_At_Or_Below(cycle, acknowledged)) break;  // not acknowledged yet: fetched in its turn
        const QD_Look_Result& seen = Look(cycle);
        if (seen.Look == QD_Report_Look::Readable && !QD_Is_Recorded(s(), seen.Read)) {
            d_.Keep_3269 = true;
            return Fetch(cycle);
        }
        if (cycle == s().Watch_To) break;
    }
    return std::nullopt;
}

QD_Decision Deciding::Serve_Counting(int32_t finished, int32_t acknowledged) {
    const int32_t next = Next_Not_Passed_Over(finished, acknowledged);
    if (auto run = Serve_Offered_Run(finished, next)) return *run;
    if (next != finished)
        if (auto jumped = Serve_Jump(finished, acknowledged, next)) return *jumped;
    return Fetch(next);
}

// The cycles counted before 3268 went back below 3269 and not fetched yet: fetched while their
// reports are there; those without one are named once and logged.
std::optional<QD_Decision> Deciding::Serve_Owed(int32_t finished, int32_t acknowledged) {
    const auto counted = s().Counted;
    const int32_t ahead = QD_Ahead(finished, acknowledged);
    const int32_t after = s().Owed_After.value_or(acknowledged);
    if (!counted || QD_Ahead(*counted, after) == 0 || QD_Ahead(*counted, after) > kQD_Max_Cycles_Ahead)
        return Serve_New_Kept(finished, acknowledged);
    // Counting again below the count (3269 went back with 3268): the numbers above 3268 up to the count
    // were counted before, and come first, as any write of 3269 now passes them.
    const bool counting = ahead != 0 && ahead <= kQD_Max_Cycles_Ahead;
    const int32_t behind = QD_Ahead(*counted, finished);
    if (counting && (behind == 0 || behind > kQD_Max_Cycles_Ahead)) return Serve_New_Kept(finished, acknowledged);
    QList<QD_Recorded_Cycle> missing;
    const auto tell = [&] {
        if (missing.isEmpty()) return;
        QList<int32_t> absent, stored;
        for (const QD_Recorded_Cycle& gone : missing) (gone.Key.isEmpty() ? absent : stored).append(gone.Cycle);
        QD_Record(s(), missing);
        missing.clear();
        const QString counters =
            r_.Name + QStringLiteral(": register 3268 went back to %1 (register 3269 %2); ").arg(finished).arg(acknowledged);
        if (!stored.isEmpty())
            Log(counters + Cycles_Text(stored) +
                QStringLiteral(", counted before, passed over (their reports are of cycles stored already)"));
        if (absent.isEmpty()) return;
        Log(counters + Cycles_Text(absent) + QStringLiteral(", counted before, passed over (no report on the share)"));
        Tell(Get_Text(699).arg(r_.Name, QD_Cycle_Numbers_Text(absent)));
    };
    // A report wait of the new count's cycle keeps its turn: a fetch of another would start it again.
    if (!s().New_Fetched_Last || s().New_Kept.contains(s().Wait.Cycle))
        if (auto fresh = Serve_New_Count(finished, acknowledged)) return fresh;
    // Nothing of the new count is fetched now, or it was last: the owed cycles' turn, or, when they
    // have none to fetch, the new count's.
    const auto owed_waits = [&] {
        if (auto fresh = Serve_New_Count(finished, acknowledged)) return *fresh;
        return Nothing();
    };
    bool absent_waits = false;
    // From the later of the two: the numbers 3268 counts again are the new count's.
    const int32_t from = counting && QD_Ahead(*counted, finished) < QD_Ahead(*counted, after) ? finished : after;
    for (int32_t cycle = QD_Next(from);; cycle = QD_Next(cycle)) {
        if (!s().Passed_Over.contains(cycle)) {
            if (Looks_Left() <= 0) break;
            QD_Cycle_Identity read;
            Seen_As seen = Classify(cycle, &read);
            if (seen == Seen_As::Unreadable) break;
            // Under the number the count since the counter went back reaches next, a report a look
            // since found absent is that count's, written before its count: the one counted before has
            // none. (A cut report may be the one counted before, still being written.)
            if (cycle == QD_Next(finished) && seen != Seen_As::Cut && Note_Look(r_.Looks[looks_ - 1]) &&
                seen == Seen_As::New)
                seen = Seen_As::Absent;
            // So is one that started after the cycle under 3268, which that count counted.
            if (cycle == QD_Next(finished) && seen == Seen_As::New && Started_After(read, finished))
                seen = Seen_As::Absent;
            const auto recorded = QD_Recorded(s(), cycle);
            if (recorded && recorded->End == QD_Cycle_End::Stored &&
                (seen == Seen_As::Absent || (seen == Seen_As::Old && QD_Is_Recorded(s(), read)))) {
                // Stored in this search, 3269 left where it was: held, named nowhere as lost.
                s().Passed_Over.append(cycle);
            } else {
                if (seen != Seen_As::Absent && seen != Seen_As::Old) {
                    // Fetched; the import waits for a report cut or a share away, and asks about it.
                    tell();
                    d_.Counted_Before = true;
                    s().New_Fetched_Last = false;
                    return Fetch(cycle);
                }
                // No report proves nothing before the late-report wait ends: one wait serves them all,
                // and the readable ones above are fetched meanwhile (3269 is not written).
                if (seen == Seen_As::Absent) {
                    if (!s().Owed_Absent_Since) s().Owed_Absent_Since = r_.Now_Ms;
                    if (r_.Now_Ms - *s().Owed_Absent_Since < kQD_Report_Wait_Ms) absent_waits = true;
                }
                if (seen != Seen_As::Absent || !absent_waits) {
                    const bool old = seen == Seen_As::Old;
                    missing.append({cycle, old ? QD_Identity_Key(read.Start_Date, read.Start_Time) : QString(),
                                    QD_Cycle_End::Passed_Over});
                    s().Passed_Over.append(cycle);
                }
            }
        }
        if (cycle == *counted) {
            tell();
            if (absent_waits) {
                // Meanwhile the cycles counted before above the count, while 3268 reads below 3269.
                if (QD_Ahead(finished, acknowledged) > kQD_Max_Cycles_Ahead)
                    if (auto above = Serve_Above(finished, acknowledged)) return above;
                return owed_waits();
            }
            // Every one dealt with: what follows is the count after the restart.
            s().Counted.reset();
            s().Owed_After.reset();
            s().Owed_Absent_Since.reset();
            // The numbers passed over here are the count before's: the new count's are its own.
            s().Passed_Over.clear();
            return Serve_New_Kept(finished, acknowledged);
        }
    }
    tell();
    return owed_waits();  // looked at again at the next poll
}

// While cycles counted before the counter went back are owed, the cycles counted since are fetched
// too, taking turns with the owed ones, each stored without writing 3269 (a write would pass the
// owed). Only a report new by its looks or its start is taken now; the rest wait for the owed to be
// dealt with, as a report left from the count before may stand under a number counted again.
std::optional<QD_Decision> Deciding::Serve_New_Count(int32_t finished, int32_t acknowledged) {
    const auto from = New_Count_From(finished, acknowledged);
    if (!from) return std::nullopt;
    // An owed cycle's report waited for keeps the turn.
    if (s().Wait.Cycle >= 0 && !s().New_Kept.contains(s().Wait.Cycle)) return std::nullopt;
    QList<int32_t> dealt;
    for (int32_t cycle = *from; Looks_Left() > 0; cycle = QD_Next(cycle)) {
        QD_Cycle_Identity read;
        const Seen_As seen = Classify(cycle, &read);
        const bool kept = s().New_Kept.contains(cycle);
        // Where 3268 went back to below 3269: the cycle dealt with before under it still there tells the
        // count since began above it; anything else leaves its beginning to the search below 3268.
        const bool back_to = cycle == *from && cycle == *s().Back_To && !QD_At_Or_Below(acknowledged, cycle);
        if (back_to && seen != Seen_As::Old) break;
        if (seen == Seen_As::Old && (kept || back_to)) {
            if (!kept) dealt.append(cycle);
            if (cycle == finished) break;
            continue;
        }
        if (seen != Seen_As::New || QD_Standing_Of(s(), read).Is != QD_Report_Standing::New) break;
        s().New_Kept += dealt;
        if (!kept) s().New_Kept.append(cycle);
        s().New_Fetched_Last = true;
        d_.Keep_3269 = true;
        return Fetch(cycle);
    }
    return std::nullopt;
}

// The first number counted since the counter went back, none: after 3269 where 3269 went back with
// it, else where 3268 went back to.
std::optional<int32_t> Deciding::New_Count_From(int32_t finished, int32_t acknowledged) {
    const auto back = s().Back_To;
    if (!back) return std::nullopt;
    if (!QD_At_Or_Below(acknowledged, *back)) {
        if (QD_At_Or_Below(*back, finished)) return *back;
        return std::nullopt;
    }
    const int32_t ahead = QD_Ahead(finished, acknowledged);
    if (ahead == 0 || ahead > kQD_Max_Cycles_Ahead) return std::nullopt;
    return QD_Next(acknowledged);
}

// The new count's cycles stored while the owed were fetched: acknowledged in one write.
std::optional<QD_Decision> Deciding::Serve_New_Kept(int32_t finished, int32_t acknowledged) {
    QList<int32_t> run;
    if (const auto from = New_Count_From(finished, acknowledged))
        for (int32_t cycle = *from; s().New_Kept.contains(cycle); cycle = QD_Next(cycle)) {
            run.append(cycle);
            if (cycle == finished) break;
        }
    s().New_Kept.clear();
    s().New_Fetched_Last = false;
    if (run.isEmpty()) return std::nullopt;
    Log(r_.Name + QStringLiteral(": %1, counted since the counter went back and stored while the cycles counted "
                                 "before were fetched: acknowledged in one write of register 3269")
                      .arg(Cycles_Text(run)));
    d_.Step = QD_Step_Kind::Acknowledge;
    d_.Cycle = run.last();
    s().New_Written = run.last();
    return d_;
}

// While the machine is idle, the report after 3268 is looked at now and then, so that one left there
// from before is known when 3268 counts its number, and one that appears later is known new.
void Deciding::Idle_Look(int32_t finished) {
    if (s().Last_Idle_Look_Ms && r_.Now_Ms - *s().Last_Idle_Look_Ms < kIdle_Look_Ms) return;
    const QD_Look_Result& seen = Look(QD_Next(finished));
    s().Last_Idle_Look_Ms = r_.Now_Ms;
    Note_Look(seen);
}

// What a look at the report after 3268 saw, kept in its note; true when the report it saw came
// after a look that did not see it.
bool Deciding::Note_Look(const QD_Look_Result& seen) {
    const int32_t cycle = seen.Cycle;
    // A share that does not answer, or a report that cannot be read, changes nothing known; nor does
    // one being written, which may be the report seen next.
    if (seen.Look == QD_Report_Look::Share_Unreachable || seen.Look == QD_Report_Look::Unreadable ||
        seen.Look == QD_Report_Look::Cut)
        return false;
    QD_Report_Note& note = QD_Note(s(), cycle);
    note.After_Count = false;  // a look before the count
    if (seen.Look != QD_Report_Look::Readable && seen.Look != QD_Report_Look::Held) {
        note.Before_Back = false;
        note.Present = false;
        note.Key.clear();
        note.Proved_New = true;  // whatever comes under it now comes after this look
        note.This_Run = true;
        note.Last_Before_Count_Ms = -1;
        note.Counted_Ms.reset();
        return false;
    }
    const QString key = QD_Identity_Key(seen.Read.Start_Date, seen.Read.Start_Time);
    if (note.Present && note.Key == key && !note.Counted_Ms) {
        if (!note.This_Run) {
            // Seen in an earlier run: the looks of this run start again from here.
            note.This_Run = true;
            note.First_Seen_Ms = r_.Now_Ms;
        }
        note.Last_Before_Count_Ms = r_.Now_Ms;
        return note.Proved_New;
    }
    // Another report than the one seen before: new to every look before.
    const bool proved = (note.Present && !note.Before_Back) || note.Proved_New;
    note.Before_Back = false;
    note.Present = true;
    note.Key = key;
    note.Proved_New = proved && note.Cycle == cycle;
    note.This_Run = true;
    note.First_Seen_Ms = r_.Now_Ms;
    note.Last_Before_Count_Ms = r_.Now_Ms;
    note.First_Seen_Wall_S = r_.Wall_S;
    note.Counted_Ms.reset();
    return note.Proved_New;
}

// What this poll's counters tell of the machine's past: a gap, 3268 falling below the number read
// back, the number written read back, the count of pending cycles, the count of a noted report.
void Deciding::Note_Counters(bool gap) {
    const int32_t finished = r_.Finished, acknowledged = r_.Acknowledged;
    QD_Cycle_State& st = s();
    // 3269 as read first after a gap: every number up to it was dealt with, while 3269 reads at or below it.
    if (st.First_Acknowledged && !QD_At_Or_Below(acknowledged, *st.First_Acknowledged)) st.First_Acknowledged.reset();
    if (gap && !st.First_Acknowledged) st.First_Acknowledged = acknowledged;
    if (gap) {
        st.Continuous = false;
        st.Proved_Up_To.reset();
        st.Written.reset();  // what 3269 reads after a gap proves nothing of the write before it
    }
    // What the new count stored belongs to it alone: once 3268 goes back again, its numbers are
    // counted anew.
    const int32_t fell = st.Finished >= 0 ? QD_Ahead(st.Finished, finished) : 0;
    if (fell != 0 && fell <= kQD_Max_Cycles_Ahead) st.New_Kept.clear();
    if (st.Written && acknowledged == *st.Written && !gap) {
        // The highest read back stands while the count is followed: a 3269 fallen back offers again.
        if (!st.Continuous || !st.Read_Back || !QD_At_Or_Below(acknowledged, *st.Read_Back)) st.Read_Back = acknowledged;
        st.Continuous = true;
        st.Written.reset();
    }
    if (st.Read_Back && !QD_At_Or_Below(*st.Read_Back, finished)) {
        st.Continuous = false;
        st.Proved_Up_To.reset();
    }
    // The counter went back: what the looks saw belongs to the count before.
    if (gap) {
        // Where it went back to stays known while the first read after the gap counts on from there,
        // 3269 not above it.
        if (st.Back_To && (!QD_At_Or_Below(*st.Back_To, finished) || !QD_At_Or_Below(acknowledged, *st.Back_To))) {
            st.Back_To.reset();
            st.Back_Seen = false;
        }
        st.Wrap_Seen = false;
        st.Owed_After.reset();
    }
    if (!gap && st.Finished >= 0 && QD_Ahead(st.Finished, finished) != 0 &&
        QD_Ahead(st.Finished, finished) <= kQD_Max_Cycles_Ahead) {
        // No look of the count before proves a report new now; a report they saw stood before the
        // counts to come.
        st.Notes.removeIf([](const QD_Report_Note& note) { return !note.Present; });
        for (QD_Report_Note& note : st.Notes) {
            note.Proved_New = false;
            note.Before_Back = true;
            note.Counted_Ms.reset();
        }
        st.Back_To = finished;
        st.Back_Seen = true;
        st.Dealt_Since_Back.clear();
        st.Wrap_Seen = false;
        // 3269 gone back with it: the numbers up to the 3269 read before stay dealt with.
        if (acknowledged != st.Acknowledged && QD_At_Or_Below(st.Acknowledged, st.Finished))
            st.Owed_After = st.Acknowledged;
    }
    if (!gap && st.Finished > finished && QD_Ahead(finished, st.Finished) <= kQD_Max_Cycles_Ahead) st.Wrap_Seen = true;
    QD_Note_Counted(st, finished, acknowledged);
    if (!st.Counted || QD_Ahead(*st.Counted, st.Owed_After.value_or(*st.Counted)) == 0 ||
        QD_Ahead(*st.Counted, st.Owed_After.value_or(*st.Counted)) > kQD_Max_Cycles_Ahead)
        st.Owed_After.reset();
    for (QD_Report_Note& note : st.Notes)
        if (note.Present && note.This_Run && !note.Counted_Ms && QD_At_Or_Below(note.Cycle, finished) &&
            QD_Ahead(finished, note.Cycle) < kQD_Max_Cycles_Ahead)
            note.Counted_Ms = r_.Now_Ms;
}

QD_Decision Deciding::Decide() {
    const int32_t finished = r_.Finished, acknowledged = r_.Acknowledged;
    QD_Cycle_State& st = s();
    const bool gap = !st.Seen;
    gap_ = gap;
    const bool moved = gap || finished != st.Finished;
    // 3269 moved, or holds the number just dealt with (its write needed nothing): the step is done.
    if (acknowledged != st.Acknowledged || (st.Written && *st.Written == acknowledged)) {
        st.Restarted = false;
        st.Wrapped.reset();
    }
    if (moved) st.Wrapped.reset();
    Note_Counters(gap);
    st.Seen = true;
    st.Finished = finished;
    st.Acknowledged = acknowledged;

    if (auto watched = Serve_Watched(acknowledged)) return *watched;
    if (auto owed = Serve_Owed(finished, acknowledged)) return *owed;
    if ((moved || st.Restart_Unknown) && !st.Restarted) st.Restarted = Restart_Shown(acknowledged);
    if (st.Restarted) {
        // Shown by the reports, too: the first 3268 read below 3269 is where the counter went back to.
        if (!st.Back_To && QD_Ahead(acknowledged, finished) != 0 &&
            QD_Ahead(acknowledged, finished) <= kQD_Max_Cycles_Ahead)
            st.Back_To = finished;
        return Serve_After_Restart(finished, acknowledged);
    }
    if (Dealt_Above_Counters(st, finished, acknowledged))
        if (auto above = Serve_Above(finished, acknowledged)) return *above;
    const int32_t ahead = QD_Ahead(finished, acknowledged);
    if (ahead == 0) {
        Idle_Look(finished);
        return Nothing();
    }
    // After a gap, the first 3268 read below 3269 is where the counter went back to.
    const auto went_back = [&] {
        if (!st.Back_To) st.Back_To = finished;
    };
    if (ahead > kQD_Max_Cycles_Ahead) {
        if (QD_Ahead(acknowledged, finished) <= kQD_Max_Cycles_Ahead) went_back();
        return Serve_After_Restart(finished, acknowledged);
    }
    // Below 3269 by a short way: a wrap when the next cycle's report is a new one.
    // 3268 read counting on across 0, and a new report under 0: a wrap, whatever the reports after 3269
    // show (a counter gone back to 0 counts from 1).
    if (finished < acknowledged && !st.Wrapped && st.Wrap_Seen) {
        const Seen_As zero = Classify(0);
        if (zero == Seen_As::New || zero == Seen_As::Cut) st.Wrapped = true;
    }
    if (finished < acknowledged && !st.Wrapped) {
        const int32_t next = QD_Next(acknowledged);
        QD_Cycle_Identity read;
        switch (Classify(next, &read)) {
            case Seen_As::New:
            case Seen_As::Cut: st.Wrapped = true; break;
            case Seen_As::Old:
                // The cycle stored under it after the one under 3269, its acknowledgement lost: counting on.
                st.Wrapped = QD_Is_Recorded(st, read) && Recorded_After(st, next, acknowledged);
                break;
            case Seen_As::Unreadable: return Nothing();
            case Seen_As::Share_Away: return Serve_After_Restart(finished, acknowledged);
            case Seen_As::Absent:
                // At or below where 3268 went back to, with no count across 0 since: not this count's,
                // so no wrap to wait for.
                if (st.Back_To && !st.Wrap_Seen && QD_At_Or_Below(next, *st.Back_To) &&
                    QD_At_Or_Below(*st.Back_To, finished)) {
                    st.Wrapped = false;
                    break;
                }
                // A report not there proves nothing before its late-report wait ends: the count may
                // have gone on over the wrap with the report late.
                if (!st.Wrap_Absent_Since || st.Wrap_Absent_Since->first != next)
                    st.Wrap_Absent_Since = std::make_pair(next, r_.Now_Ms);
                if (r_.Now_Ms - st.Wrap_Absent_Since->second < kQD_Report_Wait_Ms) return Nothing();
                st.Wrapped = false;
                break;
            default: st.Wrapped = false; break;
        }
    }
    if (finished < acknowledged && !*st.Wrapped) {
        went_back();
        return Serve_After_Restart(finished, acknowledged);
    }
    return Serve_Counting(finished, acknowledged);
}

// The numbers the request passes over to fetch 3268: what the usual decision would deal with
// before it, up to 3268 in the counting distance, and the cycles counted before the counter went
// back and owed.
QList<int32_t> Deciding::Request_Passes_Over(const QD_Decision& usual) {
    QList<int32_t> passed;
    const int32_t finished = r_.Finished;
    if (usual.Step != QD_Step_Kind::Fetch || usual.Cycle == finished) {
        // Nothing known to come before 3268 but the pending count itself.
        const int32_t ahead = QD_Ahead(finished, r_.Acknowledged);
        if (ahead >= 2 && ahead <= kQD_Max_Cycles_Ahead)
            for (int32_t cycle = QD_Next(r_.Acknowledged); cycle != finished; cycle = QD_Next(cycle)) passed.append(cycle);
        return passed;
    }
    int32_t cycle = usual.Cycle;
    if (QD_Ahead(finished, cycle) > kQD_Max_Cycles_Ahead && usual.State.Counted) {
        // Owed from before the counter went back: up to the count, then the new count from 1.
        for (; passed.size() <= kQD_Max_Cycles_Ahead; cycle = QD_Next(cycle)) {
            if (!usual.State.Passed_Over.contains(cycle)) passed.append(cycle);
            if (cycle == *usual.State.Counted) break;
        }
        cycle = finished > 0 ? 1 : 0;
    }
    for (; cycle != finished && QD_Ahead(finished, cycle) <= kQD_Max_Cycles_Ahead; cycle = QD_Next(cycle))
        if (!usual.State.Passed_Over.contains(cycle) && !passed.contains(cycle)) passed.append(cycle);
    return passed;
}

QD_Decision Deciding::Run() {
    try {
        QD_Decision usual = Decide();
        // While nothing is pending, the next count's report is looked at whatever else this poll
        // did, so that it is known before its count.
        if (QD_Ahead(r_.Finished, r_.Acknowledged) == 0 && Looks_Left() > 0) {
            d_ = usual;
            Idle_Look(r_.Finished);
            usual.State = d_.State;
        }
        if (!r_.Requested) return usual;
        d_ = usual;
        // A counter gone back to 0 has finished no cycle since: the request has none to fetch.
        if (r_.Finished == 0 && usual.State.Back_To == 0) {
            Log(r_.Name + QStringLiteral(": the request for the last cycle dropped: register 3268 went back to 0 and "
                                         "no cycle has finished since"));
            return Nothing();  // the usual step comes at the next poll
        }
        // A cycle fetched without writing 3269 comes first: the request's write would pass it. So
        // does a write of cycles stored already, which the request's question would name as passed over.
        if ((usual.Step == QD_Step_Kind::Fetch && (usual.Counted_Before || usual.Keep_3269)) ||
            usual.Step == QD_Step_Kind::Acknowledge) {
            d_.Request_Waits = true;
            return d_;
        }
        return Fetch(r_.Finished, Request_Passes_Over(usual));
    } catch (const Need_Look& need) {
        if (looks_ > kQD_Most_Looks) {
            // Past the bound: what was found waits for the next poll.
            QD_Decision wait;
            wait.State = d_.State;
            return wait;
        }
        QD_Decision look;
        look.Step = QD_Step_Kind::Look;
        look.Cycle = need.Cycle;
        return look;
    }
}

}  // namespace

QD_Decision Decide_QD_Step(const QD_Cycle_State& state, const QD_Poll_Reading& reading) {
    return Deciding(state, reading).Run();
}

bool QD_Offered_Again_Now(const QD_Cycle_State& s, const QD_Cycle_Identity& read) {
    if (QD_Is_Stored_Last(s, read) && !s.Last_Stored_Read_Back) return true;
    const auto recorded = QD_Recorded(s, read.Cycle);
    // (Whichever held cycle's report stands there now, a backup restored: 3268 never went back, so
    // no new cycle came under the number.)
    if (s.Continuous && s.Read_Back && QD_At_Or_Below(read.Cycle, *s.Read_Back))
        return recorded && recorded->End == QD_Cycle_End::Stored;
    return s.Proved_Up_To && QD_At_Or_Below(read.Cycle, *s.Proved_Up_To) && (!recorded || QD_Is_Recorded(s, read));
}

bool QD_Offered_Again_After_Wait(QD_Cycle_State& s, const QD_Cycle_Identity& read, qint64 now_ms) {
    // The newest cycle dealt with: 3269 read back, or a cycle recorded since (a read back lower after a
    // gap does not undo the records above it).
    auto newest = QD_Last_Recorded(s);
    if (s.Read_Back && (!newest || QD_At_Or_Below(*newest, *s.Read_Back))) newest = s.Read_Back;
    // 3268 below the newest cycle dealt with: the counter went back, and a late report of its new
    // cycle may still replace the old one (the operator is asked).
    if (newest && !QD_At_Or_Below(*newest, s.Finished)) return false;
    // Seen going back: an old report under a number counted since proves nothing. (3268 read below a
    // 3269 set above it, after a gap or not, is the wait after a gap: the report is offered again.)
    // (A cycle dealt with under it since is offered again.)
    if (s.Back_To && s.Back_Seen && QD_At_Or_Below(read.Cycle, s.Finished) &&
        !(QD_Is_Recorded(s, read) && s.Dealt_Since_Back.contains(read.Cycle)))
        return false;
    const auto recorded = QD_Recorded(s, read.Cycle);
    // With the memory lost, the archive or UNSAVED holding the cycle is the record.
    const bool offered = recorded ? QD_Is_Recorded(s, read) && newest && QD_At_Or_Below(read.Cycle, *newest)
                                  : !newest || QD_At_Or_Below(read.Cycle, *newest);
    if (!offered) return false;
    s.Proved_Up_To = s.Finished;
    s.Watch_From = read.Cycle;
    s.Watch_To = s.Finished;
    s.Watch_Until_Ms = now_ms + 10 * 60 * 1000;
    return true;
}

namespace {
// The note of the looks at `read`'s number. Looks before the counter went back tell only of the
// count since reaching that number, and nothing of another report than the one they saw.
const QD_Report_Note* Note_Of(const QD_Cycle_State& s, const QD_Cycle_Identity& read) {
    const QD_Report_Note* note = QD_Find_Note(s, read.Cycle);
    if (note && note->Before_Back &&
        (note->Key != QD_Identity_Key(read.Start_Date, read.Start_Time) || !QD_At_Or_Below(read.Cycle, s.Finished)))
        return nullptr;
    return note;
}
}  // namespace

QD_Report_Standing QD_Standing_Of(const QD_Cycle_State& s, const QD_Cycle_Identity& read) {
    const QD_Report_Note* note = Note_Of(s, read);
    const QString key = QD_Identity_Key(read.Start_Date, read.Start_Time);
    // Found by the search below 3268 after a restart: that search took it for the new count's.
    const bool restart_found = s.Restart.Done && s.Restart.News.contains(read.Cycle);
    if (!note && !restart_found) {
        // No look saw it before its count: new only when it started after the cycle dealt with
        // under the number below (a report left from an earlier count started before it).
        const int32_t below_number = (read.Cycle + kQD_Counter_Values - 1) % kQD_Counter_Values;
        // The cycle below stored by the count since the counter went back says nothing of one counted before.
        if (s.New_Kept.contains(below_number) && !s.New_Kept.contains(read.Cycle)) return {};
        const auto below = QD_Recorded(s, below_number);
        const QString below_start = below && below->End != QD_Cycle_End::Passed_Over ? Ordered_Start(below->Key) : QString();
        const QString start = Ordered_Start(key);
        if (below_start.isEmpty() || start.isEmpty() || start > below_start) return {};
        QD_Report_Standing standing;
        standing.Is = QD_Report_Standing::Unproved;
        return standing;
    }
    if (!note || !note->Present || note->Key != key || note->Proved_New) return {};
    QD_Report_Standing standing;
    if (note->This_Run) {
        standing.First_Seen_Ms = note->First_Seen_Ms;
        if (note->Last_Before_Count_Ms - note->First_Seen_Ms >= kQD_Report_Wait_Ms) {
            standing.Is = QD_Report_Standing::Left_From_Before;
            return standing;
        }
    }
    standing.Is = QD_Report_Standing::Unproved;
    standing.Seen_After_Count = note->After_Count;
    standing.First_Seen_Text = QDateTime::fromSecsSinceEpoch(note->First_Seen_Wall_S).toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
    return standing;
}

void QD_Note_First_Seen_After_Count(QD_Cycle_State& s, const QD_Cycle_Identity& read, qint64 now_ms, qint64 wall_s) {
    if (Note_Of(s, read)) return;
    // No look saw it before its count: whenever it is asked about, the question names this time.
    QD_Report_Note& note = QD_Note(s, read.Cycle);
    note.Before_Back = false;
    note.Proved_New = false;
    note.Present = true;
    note.Key = QD_Identity_Key(read.Start_Date, read.Start_Time);
    note.This_Run = true;
    note.First_Seen_Ms = now_ms;
    note.Last_Before_Count_Ms = -1;
    note.First_Seen_Wall_S = wall_s;
    note.Counted_Ms = now_ms;
    note.After_Count = true;
}

QD_Report_Standing QD_Take_Standing(QD_Cycle_State& s, const QD_Cycle_Identity& read, qint64 now_ms, qint64 wall_s) {
    const QD_Report_Standing standing = QD_Standing_Of(s, read);
    if (standing.Is != QD_Report_Standing::Unproved || Note_Of(s, read)) return standing;
    QD_Note_First_Seen_After_Count(s, read, now_ms, wall_s);
    return QD_Standing_Of(s, read);
}

bool QD_Counted_Before(const QD_Cycle_State& s, int32_t cycle, std::optional<int32_t> finished) {
    if (s.Back_To && QD_At_Or_Below(cycle, *s.Back_To)) return true;
    // 3268 reads below it: what was counted under it was counted before the counter went back.
    const int32_t read = finished.value_or(s.Finished);
    return read >= 0 && !QD_At_Or_Below(cycle, read);
}

void QD_Note_Registers_Unread(QD_Cycle_State& state) { state.Seen = false; }

void QD_Note_Acknowledged_Read(QD_Cycle_State& state, int32_t acknowledged) {
    if (state.Last_Stored && !state.Last_Stored_Read_Back && state.Last_Stored->Cycle == acknowledged)
        state.Last_Stored_Read_Back = true;
}

void QD_Note_Counted(QD_Cycle_State& st, int32_t finished, int32_t acknowledged) {
    const int32_t ahead = QD_Ahead(finished, acknowledged);
    const auto counted = st.Counted;
    const bool counted_pending =
        counted && QD_Ahead(*counted, acknowledged) != 0 && QD_Ahead(*counted, acknowledged) <= kQD_Max_Cycles_Ahead;
    if (ahead != 0 && ahead <= kQD_Max_Cycles_Ahead) {
        if (!counted_pending || QD_Ahead(finished, *counted) <= kQD_Max_Cycles_Ahead) st.Counted = finished;
    } else if (counted && !counted_pending) {
        st.Counted.reset();  // dealt with up to it
    }
}

void QD_Note_Written(QD_Cycle_State& state, int32_t cycle) {
    state.Written = cycle;
    if (state.Counted == cycle) state.Counted.reset();  // nothing pending is owed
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
