#include "core/links/pcd_handshake.h"

#include "core/archive/pcd_download.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/handshake_resets.h"
#include "core/links/polling_window.h"
#include "core/settings/machine_tables.h"

namespace {

void Serve_Notice(int16_t machine, int16_t flag, double title) {
    const Polling_Timer_Pause pause;
    Reset_PCD_Flag(flag, machine);
    Show_Work_Order_Notice(title, Sterilizers[machine].Codice_Commessa, Sterilizers[machine].Name);
}

// False when the serving must end here (no work-order code).
bool Serve_Finished_Cycle(int16_t machine, int16_t flag, bool cycle_ok, bool flag_raised) {
    Sterilizer_Record& s = Sterilizers[machine];
    s.Download_Ok_Request = false;
    s.Download_Failed_Request = false;
    const QString code = s.Codice_Commessa;
    if (code.isEmpty()) {
        Reset_PCD_Flag(flag, machine);
        return false;
    }
    const Polling_Timer_Pause pause;
    const Hand_Over_End end =
        Hand_Over_Finished_Cycle({Machine_Family::Sterilizers, machine, s.Name, Offered_Cycle(code, flag)},
                                 [machine, cycle_ok] { return Download_PCD_Cycle(machine, cycle_ok); });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: the flag stays raised, or the operator's request stays pending.
        if (!flag_raised) (cycle_ok ? s.Download_Ok_Request : s.Download_Failed_Request) = true;
        return true;
    }
    // Stored, given up or stored already, the cycle is dealt with: the controller may go on. Only a
    // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
    Reset_PCD_Flag(flag, machine);
    if (end == Hand_Over_End::Archived) Auto_Print_PCD_Cycle(code);
    return true;
}

}  // namespace

void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags) {
    const Sterilizer_Record& s = Sterilizers[machine];
    if (!flags.Finished_Ok && !flags.Finished_Failed && !s.Download_Ok_Request && !s.Download_Failed_Request)
        Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
    if (flags.Accepted) Serve_Notice(machine, kHandshake_Flag_Accepted, 343);
    if ((flags.Finished_Ok || s.Download_Ok_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Ok, true, flags.Finished_Ok))
        return;
    if ((flags.Finished_Failed || s.Download_Failed_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Failed, false, flags.Finished_Failed))
        return;
    if (flags.Refused) Serve_Notice(machine, kHandshake_Flag_Refused, 344);
}
