#include "core/links/hand_over.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "core/archive/download_result.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "platform/link_silence.h"

namespace {
constexpr char kLine_End[] = "\r\n";
constexpr int kCritical_Style = 16;
// A cycle left on its machine after link faults is tried again at most this often.
constexpr qint64 kSilent_Retry_Ms = 60'000;

qint64 (*clock_now)() = nullptr;

qint64 Now_Ms() {
    if (clock_now) return clock_now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A cycle its machine goes on offering, by machine: each machine offers one at a time.
struct Waiting_Cycle {
    QString Offered;
    // Neither the archive nor UNSAVED took it: tried again once either takes a test write.
    std::optional<Unstored_Download> Unstored;
    // Else the link failed and the operator kept it on the machine: tried again silently.
    qint64 Last_Try_Ms = 0;
};
std::map<std::pair<Machine_Family, int16_t>, Waiting_Cycle> waiting_cycles;

QString Trace_Prefix(const Handing_Machine& machine, const Unstored_Download& download) {
    return machine.Name + QStringLiteral(": cycle of '") + download.Code + QStringLiteral("': ");
}

QString Offered_Trace(const Handing_Machine& machine) {
    return machine.Name + QStringLiteral(": cycle '") + machine.Offered + QStringLiteral("': ");
}

// One download, asked about after each failure until it ends otherwise or the operator answers No.
int Download_With_Retry(const std::function<int()>& download, int result) {
    while (result == Download_Failed || result == Download_Link_Fault) {
        const bool again = Ask_Yes_No(Get_Text(245) + u' ' + Get_Text(244), Icon_Exclamation, false);
        // The operator's answer is a real attempt either way: a retry calls the machine again, and a
        // cycle given up is still reset (or acknowledged) on it, so that it is not handed over again.
        Lift_Link_Silences();
        if (!again) return result;
        result = download();
    }
    return result;
}

// The operator has answered No after a link fault: the machine keeps the cycle unless the operator
// gives it up for good. Yes, the answer a hasty click gives, keeps it.
bool Give_Up_For_Good() {
    const bool wait = Ask_Yes_No(Get_Text(647) + QLatin1String(kLine_End) + Get_Text(647.5), Icon_Exclamation, false);
    Lift_Link_Silences();
    return !wait;
}

}  // namespace

void Show_Work_Order_Notice(double title, const QString& code, const QString& machine_name) {
    Show_Message(Get_Text(title) + QLatin1String(kLine_End) + Get_Text(132) + QStringLiteral(": ") + code +
                     QLatin1String(kLine_End) + Get_Text(402) + QStringLiteral(": ") + machine_name,
                 Icon_Information);
}

void Show_Empty_Code_Notice() {
    Show_Message(Get_Text(242) + QLatin1String(kLine_End) + Get_Text(132) + QStringLiteral(": ''"), kCritical_Style);
}

QString Offered_Cycle(const QString& code, int event) { return code + QStringLiteral(" event ") + QString::number(event); }

Hand_Over_End Hand_Over_Finished_Cycle(const Handing_Machine& machine, const std::function<int()>& download) {
    const auto key = std::make_pair(machine.Family, machine.Index);
    std::optional<int> first_result;  // of a silent retry
    bool again = false;
    if (const auto found = waiting_cycles.find(key); found != waiting_cycles.end()) {
        Waiting_Cycle& waiting = found->second;
        if (waiting.Offered != machine.Offered) {
            TraceLog(Offered_Trace(machine) + QStringLiteral("offered instead of '") + waiting.Offered +
                     QStringLiteral("'; handed over as usual"));
            waiting_cycles.erase(found);
        } else if (waiting.Unstored) {
            QString taken_by;
            if (!Takes_Writes_Again(*waiting.Unstored, taken_by)) return Hand_Over_End::Kept_Offered;
            TraceLog(Trace_Prefix(machine, *waiting.Unstored) + QStringLiteral("'") + taken_by +
                     QStringLiteral("' takes writes again; downloading the cycle again"));
            waiting_cycles.erase(found);
            again = true;
        } else {
            const qint64 now = Now_Ms();
            if (!machine.Reads_Succeeded || now - waiting.Last_Try_Ms < kSilent_Retry_Ms)
                return Hand_Over_End::Kept_Offered;
            waiting.Last_Try_Ms = now;
            const int result = [&] {
                const Quiet_Link_Faults quiet;
                return download();
            }();
            if (result == Download_Link_Fault || result == Download_Out_Of_Step) return Hand_Over_End::Kept_Offered;
            TraceLog(Offered_Trace(machine) + QStringLiteral("the link answers again; downloaded again"));
            waiting_cycles.erase(key);
            first_result = result;
            again = true;
        }
    }

    Refused_Download_Keeper keeper;
    const int result = Download_With_Retry(download, first_result ? *first_result : download());
    switch (result) {
        case Download_Stored:
            if (again) TraceLog(machine.Name + QStringLiteral(": the cycle downloaded again is in the archive"));
            return Hand_Over_End::Archived;
        case Download_Already_Stored:
            TraceLog(Offered_Trace(machine) + QStringLiteral("stored already; only its acknowledgement is repeated"));
            return Hand_Over_End::Given_Up;
        case Download_Nothing_Stored:
            TraceLog(Offered_Trace(machine) + QStringLiteral("the machine's store is empty; nothing stored"));
            return Hand_Over_End::Given_Up;
        case Download_Out_Of_Step: return Hand_Over_End::Kept_Offered;
        case Download_Link_Fault:
            if (!Give_Up_For_Good()) {
                waiting_cycles[key] = Waiting_Cycle{machine.Offered, std::nullopt, Now_Ms()};
                TraceLog(Offered_Trace(machine) +
                         QStringLiteral("left on the machine after link faults; downloaded once the link answers"));
                return Hand_Over_End::Kept_Offered;
            }
            TraceLog(Offered_Trace(machine) + QStringLiteral("given up for good by the operator after link faults"));
            break;
        default: break;
    }
    const auto not_kept = keeper.Save_Kept_Download();
    if (!not_kept) return Hand_Over_End::Given_Up;
    waiting_cycles[key] = Waiting_Cycle{machine.Offered, *not_kept, 0};
    TraceLog(Trace_Prefix(machine, *not_kept) +
             QStringLiteral("left offered by the machine; later polls test writes of %1 bytes").arg(not_kept->Bytes));
    return Hand_Over_End::Kept_Offered;
}

void Record_Given_Up(const Handing_Machine& machine, bool reset_done) {
    TraceLog_Always(Offered_Trace(machine) + (reset_done ? QStringLiteral("given up for good; acknowledged to the machine")
                                                         : QStringLiteral("given up for good; the cycle stays on the machine")));
}

void Forget_Offered_Cycle(Machine_Family family, int16_t index) {
    const auto found = waiting_cycles.find(std::make_pair(family, index));
    if (found == waiting_cycles.end()) return;
    TraceLog(QStringLiteral("cycle '") + found->second.Offered +
             QStringLiteral("' no longer offered by its machine; no longer waited for"));
    waiting_cycles.erase(found);
}

void Set_Hand_Over_Clock(qint64 (*now_ms)()) { clock_now = now_ms; }

void Reset_Hand_Overs() {
    waiting_cycles.clear();
    clock_now = nullptr;
}
