#include "core/links/qd_fetch_rule.h"

#include <map>

#include "core/archive/qd_import.h"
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
// The most reports looked at below 3268 after a counter restart.
constexpr int kMax_Scanned = 1000;

int32_t Ahead(int32_t finished, int32_t acknowledged) {
    return ((finished - acknowledged) % kCounter_Values + kCounter_Values) % kCounter_Values;
}
int32_t Next(int32_t cycle) { return (cycle + 1) % kCounter_Values; }

// By machine, what a counter restart found, for as long as 3269 stays where it was: the reports
// are looked at again only when 3268 moves.
struct Restart {
    int32_t Acknowledged = -1;
    int32_t Finished = -1;
    std::optional<int32_t> First;  // the number to fetch first
    QList<int32_t> Unsure;         // numbers the reports cannot tell about
    bool Told = false;
};
std::map<int16_t, Restart> restarts;
// By machine: the numbers below 3268 a counter restart passed over, skipped on the way up to it.
std::map<int16_t, QList<int32_t>> passed_over;

enum class Seen_As { New, Old, Unsure, Absent, Unreadable, Share_Unreachable };

// How a report's date compares with the newest cycle stored: new after it; with the machine's
// clock set back (3268's own new report no later), nothing dated tells.
Seen_As Classify(int16_t machine, int32_t cycle, bool clock_set_back) {
    const QD_Report_Seen seen = Look_At_QD_Report(machine, cycle);
    switch (seen.Look) {
        case QD_Report_Look::Absent: return Seen_As::Absent;
        case QD_Report_Look::Unreadable: return Seen_As::Unreadable;
        case QD_Report_Look::Share_Unreachable: return Seen_As::Share_Unreachable;
        case QD_Report_Look::Cut: return Seen_As::Unsure;
        case QD_Report_Look::Held: return Seen_As::Old;
        case QD_Report_Look::Readable: break;
    }
    const auto newest = QD_Newest_Stored_Start(machine);
    if (!newest) return Seen_As::New;
    const auto start = QD_Report_Start(seen.Cycle);
    if (!start || clock_set_back) return Seen_As::Unsure;
    return *start > *newest ? Seen_As::New : Seen_As::Old;
}

// 3268's own report, readable, not held and no later than the newest cycle stored: the machine's
// clock is behind, and no date of its reports tells new from old.
bool Clock_Set_Back(int16_t machine, int32_t finished) {
    const auto newest = QD_Newest_Stored_Start(machine);
    if (!newest) return false;
    const QD_Report_Seen seen = Look_At_QD_Report(machine, finished);
    if (seen.Look != QD_Report_Look::Readable) return false;
    const auto start = QD_Report_Start(seen.Cycle);
    return !start || *start <= *newest;
}

QD_Fetch After_Counter_Restart(int16_t machine, int32_t finished, int32_t acknowledged) {
    Restart& restart = restarts[machine];
    if (restart.Acknowledged != acknowledged) {
        restart = Restart{};
        restart.Acknowledged = acknowledged;
    }
    if (restart.Finished == finished) return {restart.Unsure.isEmpty() ? restart.First : std::nullopt, {}};
    const QString& name = Sterilizers[machine].Name;
    const QString counters =
        name + QStringLiteral(": the cycle counter went back (register 3268 %1, register 3269 %2)").arg(finished).arg(acknowledged);
    // A counter set back to 0 with no report of a cycle 0: the machine has run nothing since.
    if (finished == 0 && Ahead(finished, acknowledged) > kMax_Cycles_Ahead &&
        Look_At_QD_Report(machine, 0).Look == QD_Report_Look::Absent) {
        restart.Finished = finished;
        restart.First.reset();
        TraceLog_Always(counters + QStringLiteral("; cycle 0 passed over (no report on the share)"));
        return {};
    }
    const bool clock_set_back = Clock_Set_Back(machine, finished);
    QList<int32_t> news, unsure, missing, old;
    int32_t cycle = finished;
    for (int scanned = 0; scanned < kMax_Scanned; ++scanned) {
        // Below 0 lies the count before the restart; at 3269 the cycles dealt with.
        if (cycle == 0 || (cycle - 1 + kCounter_Values) % kCounter_Values == acknowledged) break;
        cycle = (cycle - 1 + kCounter_Values) % kCounter_Values;
        switch (Classify(machine, cycle, clock_set_back)) {
            case Seen_As::Unreadable:
                TraceLog(name + QStringLiteral(": the report of cycle %1 cannot be read; the counters are looked at "
                                               "again at the next poll").arg(cycle));
                return {};
            // Nothing is passed over unseen: 3268's own import waits for the share, and asks.
            case Seen_As::Share_Unreachable: return {finished, {}};
            case Seen_As::New: news.prepend(cycle); break;
            case Seen_As::Unsure: unsure.prepend(cycle); break;
            case Seen_As::Old: old.prepend(cycle); break;
            case Seen_As::Absent: missing.prepend(cycle); break;
        }
    }
    restart.Finished = finished;
    restart.Unsure = unsure;
    if (!unsure.isEmpty()) {
        if (!restart.Told) {
            restart.Told = true;
            Tell_Operator(Get_Text(648).arg(name, QString::number(finished), QString::number(acknowledged),
                                            QD_Cycle_Numbers_Text(unsure)),
                          Icon_Exclamation);
        }
        return {};
    }
    restart.First = news.isEmpty() ? finished : news.first();
    // Only the numbers above the first fetched are skipped on the way: those below it are behind 3269.
    QList<int32_t>& skipped = passed_over[machine];
    skipped.clear();
    for (const int32_t number : missing + old)
        if (Ahead(number, *restart.First) < Ahead(finished, *restart.First)) skipped.append(number);
    const auto numbers = [](const QList<int32_t>& list) {
        return (list.size() == 1 ? QStringLiteral("cycle ") : QStringLiteral("cycles ")) + QD_Cycle_Numbers_Text(list);
    };
    QString record = counters;
    if (!missing.isEmpty()) record += QStringLiteral("; ") + numbers(missing) + QStringLiteral(" passed over (no report on the share)");
    if (!old.isEmpty())
        record += QStringLiteral("; ") + numbers(old) +
                  QStringLiteral(" passed over (the report of a cycle stored already, or an older one)");
    TraceLog_Always(record + QStringLiteral("; downloaded from cycle %1 on").arg(*restart.First));
    return {restart.First, {}};
}

// The next cycle on the way up to 3268, past the numbers a counter restart passed over.
int32_t Next_Not_Passed_Over(int16_t machine, int32_t finished, int32_t acknowledged) {
    int32_t next = Next(acknowledged);
    const auto found = passed_over.find(machine);
    if (found == passed_over.end()) return next;
    while (next != finished && found->second.contains(next)) next = Next(next);
    if (next == finished) passed_over.erase(found);
    return next;
}

// The pending cycles a request for 3268 passes over.
QList<int32_t> Pending_Before(int16_t machine, int32_t finished, int32_t acknowledged) {
    QList<int32_t> pending;
    const int32_t ahead = Ahead(finished, acknowledged);
    if (ahead >= 2 && ahead <= kMax_Cycles_Ahead) {
        for (int32_t cycle = Next(acknowledged); cycle != finished; cycle = Next(cycle)) pending.append(cycle);
        return pending;
    }
    const auto found = restarts.find(machine);
    if (found != restarts.end() && found->second.Acknowledged == acknowledged) pending = found->second.Unsure;
    pending.removeAll(finished);
    return pending;
}

}  // namespace

QD_Fetch QD_Cycle_To_Fetch(int16_t machine, int32_t finished, int32_t acknowledged, bool requested) {
    if (requested) return {finished, Pending_Before(machine, finished, acknowledged)};
    const int32_t ahead = Ahead(finished, acknowledged);
    if (ahead == 0) return {};
    if (finished > acknowledged && ahead <= kMax_Cycles_Ahead)
        return {Next_Not_Passed_Over(machine, finished, acknowledged), {}};
    // Below 3269 by a short way: a wrap when the next cycle's report is a new one.
    if (finished < acknowledged && ahead <= kMax_Cycles_Ahead) {
        const Seen_As next = Classify(machine, Next(acknowledged), false);
        if (next == Seen_As::New || next == Seen_As::Unreadable || next == Seen_As::Share_Unreachable)
            return {Next(acknowledged), {}};
    }
    return After_Counter_Restart(machine, finished, acknowledged);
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

void Reset_QD_Fetch_Rule() {
    restarts.clear();
    passed_over.clear();
}
