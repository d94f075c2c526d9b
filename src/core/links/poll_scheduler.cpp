#include "core/links/poll_scheduler.h"

#include <algorithm>

#include "core/common/operator_notices.h"
#include "core/common/stop_asked.h"
#include "core/links/link_busy.h"
#include "core/links/link_state.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/polling_window.h"
#include "core/links/qd_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"

int16_t Current_Sterilizer = 0;
int16_t Current_Washer = 0;

namespace {

constexpr int16_t kFirst_Unpolled_Number = 100;
int poll_depth = 0;

int16_t Configured(int16_t count) { return static_cast<int16_t>(std::clamp<int>(count, 0, kMax_Machines)); }

void Clear_Lamp(Machine_Family family) {
    Active_Polling_Window().Set_Lamp_Text(family, QString());
    Active_Polling_Window().Set_Lamp_Picture(family, Lamp_Picture::None);
}

void Show_Connecting(Machine_Family family) {
    Active_Polling_Window().Set_Lamp_Text(family, QLatin1String(kConnecting_Text));
}

void Poll_Next_Sterilizer() {
    const int16_t i = Next_Candidate(Current_Sterilizer, Configured(Sterilizer_Count), [](int k) {
        return Sterilizers[k].Number < kFirst_Unpolled_Number && Sterilizers[k].Enabled;
    });
    if (i == 0) {
        Clear_Lamp(Machine_Family::Sterilizers);
        return;
    }
    // The turn is taken before the poll runs, so a nested step goes on with the next machine.
    Current_Sterilizer = i;
    switch (Sterilizers[i].Kind) {
        case Kind_PCD: Poll_PCD_Sterilizer(i); break;
        case Kind_Hakko:
            if (Panel_Link_Busy) break;  // the turn is spent
            Show_Connecting(Machine_Family::Sterilizers);
            Poll_Hakko_Sterilizer(i);
            break;
        case Kind_QD:
            Show_Connecting(Machine_Family::Sterilizers);
            Poll_QD_Sterilizer(i);
            break;
        default: break;
    }
}

void Poll_Next_Washer() {
    const int16_t i = Next_Candidate(Current_Washer, Configured(Washer_Count), [](int k) { return Washers[k].Enabled; });
    if (i == 0) {
        Clear_Lamp(Machine_Family::Washers);
        return;
    }
    Current_Washer = i;
    if (Panel_Link_Busy) return;  // the turn is spent
    Show_Connecting(Machine_Family::Washers);
    Poll_Hakko_Washer(i);
}

}  // namespace

void Poll_Next_Machines() {
    // The program is on its way out: no machine's turn starts that would hold it.
    if (Stop_Asked()) return;
    ++poll_depth;
    if (Sterilizer_Family_Link_Up()) Poll_Next_Sterilizer();
    if (Washer_Family_Link_Up()) Poll_Next_Washer();
    --poll_depth;
    // A step nested in a box of another poll leaves the notices to that poll's end: never inside one.
    if (poll_depth == 0) Show_Operator_Notices();
}

void Reset_Poll_Scheduler() {
    poll_depth = 0;
    Current_Sterilizer = 0;
    Current_Washer = 0;
}
