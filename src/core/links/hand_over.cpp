#include "core/links/hand_over.h"

#include "core/archive/unsaved_cycles.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "platform/link_silence.h"

namespace {
constexpr char kLine_End[] = "\r\n";
constexpr int kCritical_Style = 16;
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

bool Download_Finished_Cycle(const std::function<int()>& download) {
    Refused_Download_Keeper keeper;
    if (Download_With_Retry(download)) return true;
    keeper.Save_Kept_Download();
    return false;
}

bool Has_File_To_Print(bool downloaded, Archive_Kind kind, const QString& code) {
    return downloaded || Find_Archive_File(kind, code).has_value();
}
