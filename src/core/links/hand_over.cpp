#include "core/links/hand_over.h"

#include <map>
#include <utility>

#include "core/archive/unsaved_cycles.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "platform/link_silence.h"

namespace {
constexpr char kLine_End[] = "\r\n";
constexpr int kCritical_Style = 16;

// The cycles that neither the archive nor UNSAVED took, by machine: each machine offers one at a time.
std::map<std::pair<Machine_Family, int16_t>, Unstored_Download> unstored;

QString Trace_Prefix(const Handing_Machine& machine, const Unstored_Download& download) {
    return machine.Name + QStringLiteral(": cycle of '") + download.Code + QStringLiteral("': ");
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

bool Download_With_Retry(const std::function<int()>& download) {
    while (download() != 0) {
        const bool again = Ask_Yes_No(Get_Text(245) + u' ' + Get_Text(244), Icon_Exclamation, false);
        // The operator's answer is a real attempt either way: a retry calls the machine again, and a
        // cycle given up is still reset (or acknowledged) on it, so that it is not handed over again.
        Lift_Link_Silences();
        if (!again) return false;
    }
    return true;
}

Hand_Over_End Hand_Over_Finished_Cycle(const Handing_Machine& machine, const std::function<int()>& download,
                                       const std::function<void()>& before_download) {
    const auto key = std::make_pair(machine.Family, machine.Index);
    const auto waiting = unstored.find(key);
    const bool again = waiting != unstored.end();
    if (again) {
        QString taken_by;
        if (!Takes_Writes_Again(waiting->second, taken_by)) return Hand_Over_End::Kept_Offered;
        TraceLog(Trace_Prefix(machine, waiting->second) + QStringLiteral("'") + taken_by +
                 QStringLiteral("' takes writes again; downloading the cycle again"));
        unstored.erase(waiting);
    }
    if (before_download) before_download();
    Refused_Download_Keeper keeper;
    if (Download_With_Retry(download)) {
        if (again) TraceLog(machine.Name + QStringLiteral(": the cycle downloaded again is in the archive"));
        return Hand_Over_End::Archived;
    }
    const auto not_kept = keeper.Save_Kept_Download();
    if (!not_kept) return Hand_Over_End::Given_Up;
    unstored[key] = *not_kept;
    TraceLog(Trace_Prefix(machine, *not_kept) +
             QStringLiteral("left offered by the machine; later polls test writes of %1 bytes").arg(not_kept->Bytes));
    return Hand_Over_End::Kept_Offered;
}

void Reset_Hand_Overs() { unstored.clear(); }
