#include "core/links/pcd_handshake.h"

#include <map>
#include <optional>
#include <vector>

#include "core/archive/download_result.h"
#include "core/archive/pcd_download.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/handshake_resets.h"
#include "core/links/link_state.h"
#include "core/links/pcd_channel.h"
#include "core/links/polling_window.h"
#include "core/settings/machine_tables.h"
#include "platform/saia_driver.h"

namespace {

// A stale record is read again at most this often.
constexpr qint64 kStale_Retry_Ms = 60'000;
// Polls in a row without a trustworthy download before the operator is told.
constexpr int kStarved_Polls_Told = 5;
constexpr double kStarved_Text = 690;

// What the polls have learnt of one machine's finished cycles.
struct PCD_Machine_State {
    bool Wants_Clear = true;  // a clear reading of the finished flags would tell something
    bool Seen_Clear = false;  // the finished flags were seen clear since Stored was stored
    std::vector<int32_t> Stored;  // the record last stored or found stored
    std::optional<qint64> Stale_Retry_At;
    int Starved_Polls = 0;
};
std::map<int16_t, PCD_Machine_State> machines;

Settable_Clock retry_clock;

// One more poll in a row in which the machine's finished cycle could not be trusted or taken.
void Starved(int16_t machine) {
    if (++machines[machine].Starved_Polls != kStarved_Polls_Told) return;
    const QString& name = Sterilizers[machine].Name;
    TraceLog(name + QStringLiteral(": a finished cycle offered, not downloaded in %1 polls in a row").arg(kStarved_Polls_Told));
    const Polling_Timer_Pause pause;
    Show_Message(Get_Text(kStarved_Text) + QStringLiteral("\r\n") + Get_Text(402) + QStringLiteral(": ") + name,
                 Icon_Exclamation);
}

void Not_Starved(int16_t machine) { machines[machine].Starved_Polls = 0; }

// The work-order code of the machine's record, read on a line that stayed in step.
std::optional<QString> Read_Record_Code(int16_t machine) {
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
    const auto code = Read_PCD_Record_Code();
    if (!code || !Pcd_Line_In_Step_Since(mark)) return std::nullopt;
    return code;
}

void Serve_Notice(int16_t machine, int16_t flag, double title) {
    const Polling_Timer_Pause pause;
    Reset_PCD_Flag(flag, machine);
    Show_Work_Order_Notice(title, Sterilizers[machine].Codice_Commessa, Sterilizers[machine].Name);
}

// False when the serving must end here (no work-order code). `reads_known`: the poll's flag reads
// succeeded on a line in step.
bool Serve_Finished_Cycle(int16_t machine, int16_t flag, bool cycle_ok, bool flag_raised, bool reads_known) {
    Sterilizer_Record& s = Sterilizers[machine];
    PCD_Machine_State& state = machines[machine];
    s.Download_Ok_Request = false;
    s.Download_Failed_Request = false;
    state.Wants_Clear = true;
    const auto keep_request = [&] {
        if (!flag_raised) (cycle_ok ? s.Download_Ok_Request : s.Download_Failed_Request) = true;
    };
    if (flag_raised && state.Stale_Retry_At && retry_clock.Now_Ms() < *state.Stale_Retry_At) {
        Starved(machine);
        return true;
    }
    // The record names the work order it was run under: the live code may already be the next
    // load's, or blank.
    const auto record_code = Read_Record_Code(machine);
    if (!record_code) {
        keep_request();
        Starved(machine);
        return true;
    }
    const QString live = s.Codice_Commessa;
    const QString code = record_code->isEmpty() ? live : *record_code;
    if (code.isEmpty()) {
        Not_Starved(machine);
        Show_Empty_Code_Notice();
        Reset_PCD_Flag(flag, machine);
        return false;
    }

    Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, Offered_Cycle(code, flag), reads_known};
    handing.Operator_Request = !flag_raised;
    int result = -1;
    bool stale = false;
    const Polling_Timer_Pause pause;
    const Hand_Over_End end = Hand_Over_Finished_Cycle(handing, [&] {
        result = Download_PCD_Cycle(machine, {cycle_ok, code, state.Stored.empty() ? nullptr : &state.Stored});
        // Seen clear and raised again over a record already stored: the controller has not yet
        // written the new cycle's record, and acknowledging would lose that cycle.
        stale = result == Download_Already_Stored && flag_raised && state.Seen_Clear;
        return stale ? int{Download_Out_Of_Step} : result;
    });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: the flag stays raised, or the operator's request stays pending.
        keep_request();
        if (stale) {
            state.Stale_Retry_At = retry_clock.Now_Ms() + kStale_Retry_Ms;
            TraceLog(s.Name + QStringLiteral(": its record is the cycle stored already; read again in a minute"));
        }
        if (stale || result == Download_Out_Of_Step)
            Starved(machine);
        else if (result >= 0)
            Not_Starved(machine);
        return true;
    }
    if (code != live)
        TraceLog_Always(s.Name + QStringLiteral(": the finished cycle's record names work order '%1', the live code reads "
                                                "'%2': the cycle is dealt with under '%1'")
                                     .arg(code, live));
    // Stored, given up or stored already, the cycle is dealt with: the controller may go on. Only a
    // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
    const bool reset = Reset_PCD_Flag(flag, machine) == 0;
    if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset);
    if (end == Hand_Over_End::Archived) Auto_Print_PCD_Cycle(code);
    if (result == Download_Stored || result == Download_Already_Stored) {
        state.Stored = PCD_Download_Buffer;
        state.Seen_Clear = false;
    }
    state.Stale_Retry_At.reset();
    Not_Starved(machine);
    return true;
}

// The poll read the finished flags clear on a line in step: nothing is offered by the flags.
void Flags_Seen_Clear(int16_t machine) {
    PCD_Machine_State& state = machines[machine];
    state.Wants_Clear = false;
    state.Seen_Clear = true;
    state.Stale_Retry_At.reset();
    Not_Starved(machine);
}

}  // namespace

void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags, PCD_Flag_Evidence evidence) {
    const Sterilizer_Record& s = Sterilizers[machine];
    const bool finished = flags.Finished_Ok || flags.Finished_Failed;
    if (evidence == PCD_Flag_Evidence::Unconfirmed) Starved(machine);
    if (evidence == PCD_Flag_Evidence::Known && !finished) {
        Flags_Seen_Clear(machine);
        if (!s.Download_Ok_Request && !s.Download_Failed_Request)
            Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
    }
    if (flags.Accepted) Serve_Notice(machine, kHandshake_Flag_Accepted, 343);
    const bool known = evidence == PCD_Flag_Evidence::Known;
    if ((flags.Finished_Ok || s.Download_Ok_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Ok, true, flags.Finished_Ok, known))
        return;
    if ((flags.Finished_Failed || s.Download_Failed_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Failed, false, flags.Finished_Failed, known))
        return;
    if (flags.Refused) Serve_Notice(machine, kHandshake_Flag_Refused, 344);
}

bool PCD_Wants_Clear_Flags(int16_t machine) {
    const auto found = machines.find(machine);
    return found == machines.end() || found->second.Wants_Clear;
}

void Set_PCD_Handshake_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }

void Reset_PCD_Handshakes() {
    machines.clear();
    retry_clock.Set(nullptr);
}
