#include "core/links/hand_over.h"

#include <map>
#include <optional>
#include <utility>

#include "core/archive/download_result.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "platform/link_silence.h"

namespace {
constexpr char kLine_End[] = "\r\n";
constexpr int kCritical_Style = 16;
// A cycle the operator has answered for is tried again at most this often.
constexpr qint64 kSilent_Retry_Ms = 60'000;

Settable_Clock retry_clock;

QString Offered_Trace(const Handing_Machine& machine) {
    return machine.Name + QStringLiteral(": cycle '") + machine.Offered + QStringLiteral("': ");
}

// One download, asked about after each failure until it ends otherwise or the operator answers No.
int Download_With_Retry(const std::function<int()>& download, int result) {
    while (result == Download_Failed || result == Download_Link_Fault) {
        const bool again = Ask_About_Cycle(Get_Text(245) + u' ' + Get_Text(244), Icon_Exclamation);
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
    const bool wait = Ask_About_Cycle(Get_Text(647) + QLatin1String(kLine_End) + Get_Text(647.5), Icon_Exclamation);
    Lift_Link_Silences();
    return !wait;
}

// The one owner of the cycles that machines go on offering after the operator answered for them;
// each machine offers one cycle at a time.
class Offered_Cycles {
public:
    Hand_Over_End Hand_Over(const Handing_Machine& machine, const std::function<int()>& download);
    void Record_Given_Up(const Handing_Machine& machine, bool reset_done, bool unwritten);
    void Forget(Machine_Family family, int16_t index);
    void Clear() { cycles_.clear(); }

private:
    using Key = std::pair<Machine_Family, int16_t>;
    struct Cycle {
        QString Offered;
        bool Given_Up = false;        // else tried again silently
        qint64 Last_Try_Ms = 0;
        QString Give_Up_Reason;
        bool Left_On_Machine_Recorded = false;
        bool Refusal_Told = false;  // the operator knows that neither folder takes it
    };
    static Key Key_Of(const Handing_Machine& machine) { return {machine.Family, machine.Index}; }
    Hand_Over_End First_Hand_Over(const Handing_Machine& machine, const std::function<int()>& download);
    Hand_Over_End Wait_Silently(const Handing_Machine& machine, const QString& why, bool refusal_told = false);
    Hand_Over_End Give_Up(const Handing_Machine& machine, const QString& reason);

    std::map<Key, Cycle> cycles_;
};

Offered_Cycles offered_cycles;

// The ends that a first try and a silent one share: stored, or nothing to store.
std::optional<Hand_Over_End> Stored_End(const Handing_Machine& machine, int result) {
    switch (result) {
        case Download_Stored: return Hand_Over_End::Archived;
        case Download_Already_Stored:
            if (machine.Acknowledges_Stored_Already)
                TraceLog(Offered_Trace(machine) + QStringLiteral("stored already; only its acknowledgement is repeated"));
            return Hand_Over_End::Given_Up;
        case Download_Nothing_Stored:
            // Acknowledged with nothing stored anywhere: on record whatever Debug says.
            TraceLog_Always(Offered_Trace(machine) + QStringLiteral("the machine's store is empty; acknowledged, stored nowhere"));
            return Hand_Over_End::Given_Up;
        // The give-up is put on record by Record_Given_Up, once the machine has been told.
        case Download_Given_Up: return Hand_Over_End::Given_Up_For_Good;
        default: return std::nullopt;
    }
}

// A try nobody sees: every question is answered No, so that what the archive refuses is kept
// in UNSAVED when it takes the cycle. Where it went is told all the same (Save_Kept_Download); that
// neither folder takes it is told once per cycle (`refusal_told`).
Hand_Over_End Silent_Try(const Handing_Machine& machine, const std::function<int()>& download, bool& refusal_told) {
    const Quiet_Prompts quiet;
    Refused_Download_Keeper keeper;
    const int result = download();
    if (result == Download_Stored)
        TraceLog(Offered_Trace(machine) + QStringLiteral("tried again silently; in the archive now"));
    if (const auto end = Stored_End(machine, result)) return *end;
    if (result == Download_Failed && keeper.Holds_Download()) {
        if (!keeper.Save_Kept_Download(refusal_told)) return Hand_Over_End::Given_Up;
        refusal_told = true;
    }
    return Hand_Over_End::Kept_Offered;
}

Hand_Over_End Offered_Cycles::Hand_Over(const Handing_Machine& machine, const std::function<int()>& download) {
    const Asking_About_Cycle asking(machine.Name, machine.Cycle_Line);
    const Key key = Key_Of(machine);
    const auto found = cycles_.find(key);
    if (found == cycles_.end()) return First_Hand_Over(machine, download);
    Cycle& cycle = found->second;
    if (cycle.Offered != machine.Offered) {
        TraceLog(Offered_Trace(machine) + QStringLiteral("offered instead of '") + cycle.Offered +
                 QStringLiteral("'; handed over as usual"));
        cycles_.erase(found);
        return First_Hand_Over(machine, download);
    }
    // Offered again because its acknowledgement failed: only that is tried again.
    if (cycle.Given_Up) return Hand_Over_End::Given_Up_For_Good;
    const qint64 now = retry_clock.Now_Ms();
    if (!machine.Reads_Succeeded || now - cycle.Last_Try_Ms < kSilent_Retry_Ms) return Hand_Over_End::Kept_Offered;
    cycle.Last_Try_Ms = now;
    const Hand_Over_End end = Silent_Try(machine, download, cycle.Refusal_Told);
    if (end != Hand_Over_End::Kept_Offered) cycles_.erase(key);
    return end;
}

Hand_Over_End Offered_Cycles::First_Hand_Over(const Handing_Machine& machine,
                                              const std::function<int()>& download) {
    // Built before the first download, so that whatever the archive refuses on any try is kept.
    Refused_Download_Keeper keeper;
    const int result = Download_With_Retry(download, download());
    if (const auto end = Stored_End(machine, result)) {
        if (result == Download_Already_Stored && machine.Operator_Request)
            Show_Message(Get_Text(646) + QLatin1String(kLine_End) + Get_Text(402) + QStringLiteral(": ") + machine.Name,
                         Icon_Information);
        return *end;
    }
    switch (result) {
        case Download_Out_Of_Step: return Hand_Over_End::Kept_Offered;
        case Download_Link_Fault:
            if (!Give_Up_For_Good())
                return Wait_Silently(machine, QStringLiteral("left on the machine after link faults"));
            // A try the archive refused before the link failed is kept as any refused download.
            if (!keeper.Holds_Download())
                return Give_Up(machine, QStringLiteral("given up for good by the operator after link faults"));
            break;
        default:
            if (!keeper.Holds_Download())
                return Give_Up(machine, QStringLiteral("given up by the operator: the machine could not deliver it"));
            break;
    }
    if (!keeper.Save_Kept_Download()) return Hand_Over_End::Given_Up;
    return Wait_Silently(machine, QStringLiteral("refused by the archive and by UNSAVED; left offered by the machine"),
                         true);
}

Hand_Over_End Offered_Cycles::Wait_Silently(const Handing_Machine& machine, const QString& why, bool refusal_told) {
    cycles_[Key_Of(machine)] = Cycle{machine.Offered, false, retry_clock.Now_Ms(), {}, false, refusal_told};
    TraceLog(Offered_Trace(machine) + why + QStringLiteral("; tried again silently, at most once a minute"));
    return Hand_Over_End::Kept_Offered;
}

Hand_Over_End Offered_Cycles::Give_Up(const Handing_Machine& machine, const QString& reason) {
    cycles_[Key_Of(machine)] = Cycle{machine.Offered, true, 0, reason, false, false};
    return Hand_Over_End::Given_Up_For_Good;
}

void Offered_Cycles::Record_Given_Up(const Handing_Machine& machine, bool reset_done, bool unwritten) {
    const auto found = cycles_.find(Key_Of(machine));
    const bool known = found != cycles_.end() && found->second.Given_Up && found->second.Offered == machine.Offered;
    const QString reason = known ? found->second.Give_Up_Reason : QStringLiteral("given up for good by the operator");
    if (reset_done) {
        TraceLog_Always(Offered_Trace(machine) + reason +
                        (unwritten ? QStringLiteral("; stored nowhere, its acknowledgement not written")
                                   : QStringLiteral("; acknowledged to the machine, stored nowhere")));
        if (known) cycles_.erase(found);
        return;
    }
    if (known && found->second.Left_On_Machine_Recorded) return;
    TraceLog_Always(Offered_Trace(machine) + reason +
                    QStringLiteral("; its acknowledgement failed: the cycle stays on the machine"));
    if (known) found->second.Left_On_Machine_Recorded = true;
}

void Offered_Cycles::Forget(Machine_Family family, int16_t index) {
    const auto found = cycles_.find(std::make_pair(family, index));
    if (found == cycles_.end()) return;
    TraceLog(QStringLiteral("cycle '") + found->second.Offered +
             QStringLiteral("' no longer offered by its machine; no longer waited for"));
    cycles_.erase(found);
}

}  // namespace

void Show_Work_Order_Notice(double title, const QString& code, const QString& machine_name) {
    Show_Message(Get_Text(title) + QLatin1String(kLine_End) + Get_Text(132) + QStringLiteral(": ") + code +
                     QLatin1String(kLine_End) + Get_Text(402) + QStringLiteral(": ") + machine_name,
                 Icon_Information);
}

namespace {
QString Empty_Code_Text() { return Get_Text(242) + QLatin1String(kLine_End) + Get_Text(132) + QStringLiteral(": ''"); }
}  // namespace

void Show_Empty_Code_Notice() { Show_Message(Empty_Code_Text(), kCritical_Style); }

void Tell_Empty_Code_Event(const QString& machine_name) {
    Tell_Operator(Empty_Code_Text() + QLatin1String(kLine_End) + Get_Text(402) + QStringLiteral(": ") + machine_name,
                  Icon_Critical);
}

QString Offered_Cycle(const QString& code, int event) { return code + QStringLiteral(" event ") + QString::number(event); }

Hand_Over_End Hand_Over_Finished_Cycle(const Handing_Machine& machine, const std::function<int()>& download) {
    return offered_cycles.Hand_Over(machine, download);
}

void Record_Given_Up(const Handing_Machine& machine, bool reset_done, bool unwritten) {
    offered_cycles.Record_Given_Up(machine, reset_done, unwritten);
}

void Forget_Offered_Cycle(Machine_Family family, int16_t index) { offered_cycles.Forget(family, index); }

void Set_Hand_Over_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }

qint64 Hand_Over_Clock_Ms() { return retry_clock.Now_Ms(); }

void Reset_Hand_Overs() {
    offered_cycles.Clear();
    retry_clock.Set(nullptr);
}
