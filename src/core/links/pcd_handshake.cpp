#include "core/links/pcd_handshake.h"

#include <map>
#include <optional>

#include "core/archive/download_result.h"
#include "core/archive/pcd_download.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/handshake_resets.h"
#include "core/links/link_state.h"
#include "core/links/machine_memory.h"
#include "core/links/pcd_channel.h"
#include "core/links/polling_window.h"
#include "core/links/repeat_window.h"
#include "core/settings/machine_tables.h"
#include "platform/saia_driver.h"

namespace {

// A stale record is read again at most this often; a blank record met with nothing recorded
// waits as long once.
constexpr qint64 kStale_Retry_Ms = 60'000;
// Polls in a row without a trustworthy download, or over a stale record, before the operator is told.
constexpr int kStarved_Polls_Told = 5;
constexpr double kStarved_Text = 690;
constexpr double kStale_Text = 694;
constexpr double kNo_Work_Order_Text = 694.5;

// The fact kept across restarts: the record last acknowledged, how its cycle ended, and how far
// its acknowledgement got.
constexpr char kAcknowledged_Fact[] = "PCD acknowledged record";
constexpr char kPhase_Handled[] = "handled";          // dealt with; its reset not yet begun
constexpr char kPhase_Reset_Begun[] = "reset begun";  // the reset is being written
constexpr char kPhase_Answered[] = "reset answered";
constexpr char kPhase_Unanswered[] = "reset not answered";

// How a finished cycle the controller was told about ended.
constexpr char kEnd_Stored[] = "stored";
constexpr char kEnd_Stored_Already[] = "stored already";
constexpr char kEnd_Unsaved[] = "kept in UNSAVED";
constexpr char kEnd_Given_Up[] = "given up";
constexpr char kEnd_Empty[] = "empty store";
constexpr char kEnd_No_Code[] = "no work-order code";

struct Acknowledged_Record {
    PCD_Record_Header Header;
    QString End;
    QString Phase;
    int16_t Flag = 0;
};

// What the polls have learnt of one machine's finished cycles.
struct PCD_Machine_State {
    bool Wants_Clear = true;  // a clear reading of the finished flags would tell something
    bool Recalled = false;
    std::optional<Acknowledged_Record> Acknowledged;
    Repeat_Window Window;  // closed at each start: a restart may hide a cycle
    // Recalled dealt with but its reset never begun: the controller cannot have gone on, until
    // its flags are seen clear.
    bool Reset_Never_Begun = false;
    // Found stale: its flag raised over the acknowledged record with no proof that it is that
    // offer repeated. Until a cycle is acknowledged again, the record is read at most once a
    // minute and whole twice.
    bool Stale = false;
    std::optional<qint64> Next_Read_At;
    int Stale_Polls = 0;
    bool Stale_Told = false;
    // Nothing recorded: a blank record waits once before it is given up.
    std::optional<qint64> Blank_Wait_Until;
    int Starved_Polls = 0;
};
std::map<int16_t, PCD_Machine_State> machines;

Settable_Clock retry_clock;

QString Memory_Key(int16_t machine) {
    return Machine_Memory_Key(true, machine, QString::number(Sterilizers[machine].Station_Address));
}

PCD_Machine_State& State_Of(int16_t machine) {
    PCD_Machine_State& state = machines[machine];
    if (state.Recalled) return state;
    state.Recalled = true;
    const QStringList fields = Recall_Machine_Fact(Memory_Key(machine), QLatin1String(kAcknowledged_Fact)).split(u';');
    if (fields.size() != 4) return state;
    const auto header = PCD_Record_Header::From_Memory_Text(fields[0]);
    if (!header) return state;
    state.Acknowledged = Acknowledged_Record{*header, fields[1], fields[2], static_cast<int16_t>(fields[3].toInt())};
    state.Reset_Never_Begun = fields[2] == QLatin1String(kPhase_Handled);
    return state;
}

// Put on disk before the program acts on it, so that a restart finds it.
void Record_Phase(int16_t machine, const char* phase) {
    PCD_Machine_State& state = State_Of(machine);
    Acknowledged_Record& record = *state.Acknowledged;
    record.Phase = QLatin1String(phase);
    Remember_Machine_Fact(Memory_Key(machine), QLatin1String(kAcknowledged_Fact),
                          QStringList{record.Header.Memory_Text(), record.End, record.Phase,
                                      QString::number(record.Flag)}
                              .join(u';'));
}

// Tells the controller that the record's cycle is dealt with; true when it answered.
bool Acknowledge(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    Record_Phase(machine, kPhase_Reset_Begun);
    state.Reset_Never_Begun = false;
    state.Window.Reset_Begun(retry_clock.Now_Ms());
    const bool answered = Reset_PCD_Flag(flag, machine) == 0;
    Record_Phase(machine, answered ? kPhase_Answered : kPhase_Unanswered);
    return answered;
}

// No wait over a stale or blank record any more.
void End_Waits(PCD_Machine_State& state) {
    state.Stale = false;
    state.Next_Read_At.reset();
    state.Stale_Polls = 0;
    state.Stale_Told = false;
    state.Blank_Wait_Until.reset();
}

// The record's cycle is dealt with (`end`): on record first, then acknowledged.
bool Handled(int16_t machine, int16_t flag, const PCD_Record_Header& header, const char* end) {
    PCD_Machine_State& state = State_Of(machine);
    state.Acknowledged = Acknowledged_Record{header, QLatin1String(end), {}, flag};
    End_Waits(state);
    Record_Phase(machine, kPhase_Handled);
    return Acknowledge(machine, flag);
}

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

// One more poll over the stale record; the operator is told once.
void Stale_Poll(int16_t machine) {
    PCD_Machine_State& state = State_Of(machine);
    if (++state.Stale_Polls < kStarved_Polls_Told || state.Stale_Told || !state.Acknowledged) return;
    state.Stale_Told = true;
    Tell_Operator(Get_Text(kStale_Text).arg(Sterilizers[machine].Name, state.Acknowledged->Header.Start_Text()),
                  Icon_Exclamation);
}

// With the station packed: a read made on a line that stayed in step, or nothing.
template <typename Read>
auto Read_In_Step(int16_t machine, Read read) -> decltype(read()) {
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const Pcd_Line_Mark mark = Pcd_Mark_Line(PCD_Channel);
    auto value = read();
    if (!value || !Pcd_Line_In_Step_Since(mark)) return std::nullopt;
    return value;
}

void Serve_Notice(int16_t machine, int16_t flag, double title) {
    const Polling_Timer_Pause pause;
    Reset_PCD_Flag(flag, machine);
    Show_Work_Order_Notice(title, Sterilizers[machine].Codice_Commessa, Sterilizers[machine].Name);
}

// The flag raised again over the record last acknowledged: the same offer while its reset is not
// known to have taken (every poll since it was begun read the flag raised, in step and soon, or a
// stop came before it was begun); else a cycle of the controller whose record it has not written
// yet, or one whose state nobody knows, which is never acknowledged on a guess.
bool Repeated(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    const Acknowledged_Record& record = *state.Acknowledged;
    // Another finished flag over the same record is another cycle's.
    if (record.Flag != flag) return false;
    if (!state.Reset_Never_Begun && !state.Window.Is_Repeat(retry_clock.Now_Ms())) return false;
    const Sterilizer_Record& s = Sterilizers[machine];
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name,
                                  Offered_Cycle(record.Header.Code(), flag)};
    TraceLog(s.Name + QStringLiteral(": cycle of ") + record.Header.Start_Text() + QStringLiteral(" (") + record.End +
             QStringLiteral(") offered again: its reset did not take; only its acknowledgement is repeated"));
    const Polling_Timer_Pause pause;
    const bool answered = Acknowledge(machine, flag);
    if (record.End == QLatin1String(kEnd_Given_Up)) Record_Given_Up(handing, answered);
    Not_Starved(machine);
    return true;
}

// Not acknowledged, read again at most once a minute; the operator is told after a few polls.
void Stale(int16_t machine) {
    PCD_Machine_State& state = State_Of(machine);
    if (!state.Stale)
        TraceLog(Sterilizers[machine].Name + QStringLiteral(": finished flag raised again over the cycle of ") +
                 state.Acknowledged->Header.Start_Text() +
                 QStringLiteral(", dealt with already: stale; not acknowledged, read again in a minute"));
    state.Stale = true;
    state.Next_Read_At = retry_clock.Now_Ms() + kStale_Retry_Ms;
    Not_Starved(machine);
    Stale_Poll(machine);
}

// A record that holds no work-order code is a cycle run without a work order, whatever the live
// code shows: it is not archived, and the controller is told it was dealt with.
void No_Work_Order(int16_t machine, int16_t flag, const PCD_Record_Header& header) {
    const Sterilizer_Record& s = Sterilizers[machine];
    Not_Starved(machine);
    Tell_Operator(Get_Text(kNo_Work_Order_Text).arg(s.Name, s.Codice_Commessa), Icon_Exclamation);
    const Polling_Timer_Pause pause;
    if (!Handled(machine, flag, header, kEnd_No_Code))
        TraceLog_Always(s.Name + QStringLiteral(": the acknowledgement of the cycle without a work order failed; "
                                                "it is tried again while the flag stays raised"));
}

const char* End_Of(Hand_Over_End end, int result) {
    switch (end) {
        case Hand_Over_End::Archived: return kEnd_Stored;
        case Hand_Over_End::Given_Up_For_Good: return kEnd_Given_Up;
        default: break;
    }
    if (result == Download_Already_Stored) return kEnd_Stored_Already;
    if (result == Download_Nothing_Stored) return kEnd_Empty;
    return kEnd_Unsaved;
}

// False when the serving must end here (no work-order code). `reads_known`: the poll's flag reads
// succeeded on a line in step.
bool Serve_Finished_Cycle(int16_t machine, int16_t flag, bool cycle_ok, bool flag_raised, bool reads_known) {
    Sterilizer_Record& s = Sterilizers[machine];
    PCD_Machine_State& state = State_Of(machine);
    const bool operator_asked = s.Download_Ok_Request || s.Download_Failed_Request;
    s.Download_Ok_Request = false;
    s.Download_Failed_Request = false;
    state.Wants_Clear = true;
    const auto keep_request = [&] {
        if (!flag_raised) (cycle_ok ? s.Download_Ok_Request : s.Download_Failed_Request) = true;
    };
    // Only the flag waits out a stale record: the operator's request ends the wait.
    const bool flag_only = flag_raised && !operator_asked;
    const qint64 now = retry_clock.Now_Ms();
    if (flag_only && state.Next_Read_At && now < *state.Next_Read_At) {
        Stale_Poll(machine);
        return true;
    }
    const auto header = Read_In_Step(machine, [] { return Read_PCD_Record_Header(); });
    if (!header) {
        keep_request();
        Starved(machine);
        return true;
    }
    if (flag_only && state.Acknowledged && state.Acknowledged->Header == *header) {
        if (!Repeated(machine, flag)) Stale(machine);
        return true;
    }
    const QString code = header->Code();
    // Nothing recorded of this machine: a blank record may be one given up before the restart
    // whose flag rose again before the controller wrote its next record.
    if (flag_only && !state.Acknowledged && code.isEmpty()) {
        if (!state.Blank_Wait_Until) {
            state.Blank_Wait_Until = now + kStale_Retry_Ms;
            TraceLog(s.Name + QStringLiteral(": finished flag raised over a record without a work-order code and "
                                             "nothing recorded of this machine: read again in a minute"));
            return true;
        }
        if (now < *state.Blank_Wait_Until) return true;
    }
    if (code.isEmpty()) {
        // Given up unread only on two reads that agree: a header may be half written.
        const auto count = Read_In_Step(machine, [&] { return Read_PCD_Record_Count_Twice(*header); });
        if (!count) {
            keep_request();
            Starved(machine);
            return true;
        }
        if (*count > 0) {
            No_Work_Order(machine, flag, *header);
            return false;
        }
    }

    Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, Offered_Cycle(code, flag), reads_known};
    handing.Operator_Request = operator_asked;
    int result = -1;
    const bool read_twice = state.Stale;
    const Polling_Timer_Pause pause;
    const Hand_Over_End end = Hand_Over_Finished_Cycle(handing, [&] {
        PCD_Download_Request request{cycle_ok, code};
        request.Header = &*header;
        request.Read_Twice = read_twice;
        result = Download_PCD_Cycle(machine, request);
        return result;
    });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: the flag stays raised, or the operator's request stays pending.
        keep_request();
        // A record the controller may be writing is read again at the stale pace.
        if (state.Stale) state.Next_Read_At = now + kStale_Retry_Ms;
        if (result == Download_Out_Of_Step)
            Starved(machine);
        else if (result >= 0)
            Not_Starved(machine);
        return true;
    }
    const QString live = s.Codice_Commessa;
    if (!code.isEmpty() && code != live)
        TraceLog_Always(s.Name + QStringLiteral(": the finished cycle's record names work order '%1', the live code reads "
                                                "'%2': the cycle is dealt with under '%1'")
                                     .arg(code, live));
    // Stored, given up or stored already, the cycle is dealt with: the controller may go on. Only a
    // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
    const bool reset = Handled(machine, flag, *header, End_Of(end, result));
    if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset);
    if (end == Hand_Over_End::Archived) Auto_Print_PCD_Cycle(code);
    Not_Starved(machine);
    return true;
}

// The poll read the finished flags clear on a line in step: nothing is offered by the flags.
void Flags_Seen_Clear(int16_t machine) {
    PCD_Machine_State& state = State_Of(machine);
    state.Wants_Clear = false;
    state.Window.Broken();
    state.Reset_Never_Begun = false;
    End_Waits(state);
    Not_Starved(machine);
}

}  // namespace

void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags, PCD_Flag_Evidence evidence) {
    const Sterilizer_Record& s = Sterilizers[machine];
    PCD_Machine_State& state = State_Of(machine);
    const bool finished = flags.Finished_Ok || flags.Finished_Failed;
    if (evidence == PCD_Flag_Evidence::Known && finished)
        state.Window.Raised_Read(retry_clock.Now_Ms());
    else
        state.Window.Broken();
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

void PCD_Flags_Not_Read(int16_t machine) { State_Of(machine).Window.Broken(); }

bool PCD_Wants_Clear_Flags(int16_t machine) {
    const auto found = machines.find(machine);
    return found == machines.end() || found->second.Wants_Clear;
}

void Set_PCD_Handshake_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }

void Reset_PCD_Handshakes() {
    machines.clear();
    retry_clock.Set(nullptr);
}
