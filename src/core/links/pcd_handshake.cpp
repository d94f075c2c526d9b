#include "core/links/pcd_handshake.h"

#include <QCryptographicHash>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/archive/archive_writer.h"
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

// A stale record's header is read again at most this often; whether it was rewritten whole is
// decided once its flag has stayed raised over it this long. A blank record met with nothing
// recorded waits as long once.
constexpr qint64 kStale_Retry_Ms = 60'000;
constexpr qint64 kStale_Bound_Ms = kPCD_Stale_Bound_Ms;
// Polls in a row without a trustworthy download before the operator is told.
constexpr int kStarved_Polls_Told = 5;
constexpr double kStarved_Text = 690;
constexpr double kStale_Text = 694;
constexpr double kNo_Work_Order_Text = 694.5;

// The fact kept across restarts: the record last acknowledged (or being stored), how its cycle
// ended, how far its acknowledgement got, its flag, what it was read as (its count, -1 unknown, and
// a digest of its values when it was read whole) and whether its flag was read clear since.
constexpr char kAcknowledged_Fact[] = "PCD acknowledged record";
constexpr char kPhase_Storing[] = "being stored";     // named before its store began; not acknowledged
constexpr char kPhase_Handled[] = "handled";          // dealt with; its reset not yet sent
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
    int32_t Count = -1;
    QString Digest;
    bool Clear_Seen = false;

    QString Memory_Text() const {
        return QStringList{Header.Memory_Text(), End,     Phase, QString::number(Flag), QString::number(Count),
                           Digest,               Clear_Seen ? QStringLiteral("1") : QStringLiteral("0")}
            .join(u';');
    }
    // Also the shorter text of earlier versions, which kept neither the count nor the digest.
    static std::optional<Acknowledged_Record> From_Memory_Text(const QString& text) {
        const QStringList fields = text.split(u';');
        if (fields.size() != 4 && fields.size() != 7) return std::nullopt;
        const auto header = PCD_Record_Header::From_Memory_Text(fields[0]);
        if (!header) return std::nullopt;
        Acknowledged_Record record{*header, fields[1], fields[2], static_cast<int16_t>(fields[3].toInt()), -1, {}, false};
        if (fields.size() == 7) {
            bool ok = false;
            record.Count = fields[4].toInt(&ok);
            if (!ok) record.Count = -1;
            record.Digest = fields[5];
            record.Clear_Seen = fields[6] == u'1';
        }
        return record;
    }
};

// What tells two reads of a whole record apart.
QString Digest_Of(const std::vector<int32_t>& values) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const int32_t value : values) {
        const auto bits = static_cast<uint32_t>(value);
        const char bytes[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                               static_cast<char>(bits >> 8), static_cast<char>(bits)};
        hash.addData(QByteArrayView(bytes, 4));
    }
    return QString::fromLatin1(hash.result().toHex().left(32));
}

// The buffer holds the whole record whose header it starts with.
bool Buffer_Holds(const PCD_Record_Header& header) {
    return PCD_Download_Buffer.size() >= static_cast<size_t>(PCD_Record_Header::kValues) &&
           std::equal(header.Values.begin(), header.Values.end(), PCD_Download_Buffer.begin());
}

// One finished flag's wait over a record it was raised over with no proof that it is the offer
// already dealt with: the record is not acknowledged; its header is read again at the stale pace,
// and once the flag has stayed raised over it for the bound the record is read whole and decided.
struct Flag_State {
    Repeat_Window Window;  // closed at each start: a restart may hide a cycle
    std::optional<PCD_Record_Header> Stale_Over;
    qint64 Stale_Since = 0;  // the first raised read over that record, or the last decision
    std::optional<qint64> Next_Read_At;
    bool Stale_Told = false;
    // Nothing recorded: a blank record waits once before it is given up.
    std::optional<qint64> Blank_Wait_Until;
};

// What the polls have learnt of one machine's finished cycles.
struct PCD_Machine_State {
    bool Wants_Clear = true;  // a clear reading of the finished flags would tell something
    bool Recalled = false;
    std::optional<Acknowledged_Record> Acknowledged;
    // Recalled dealt with but its reset never sent: the controller cannot have gone on, until
    // its flag is seen clear.
    bool Reset_Never_Begun = false;
    Flag_State Ok_Flag;      // F902
    Flag_State Failed_Flag;  // F903
    int Starved_Polls = 0;
};
std::map<int16_t, PCD_Machine_State> machines;

Settable_Clock retry_clock;

Flag_State& Flag_Of(PCD_Machine_State& state, int16_t flag) {
    return flag == kHandshake_Flag_Finished_Failed ? state.Failed_Flag : state.Ok_Flag;
}

QString Memory_Key(int16_t machine) {
    return Machine_Memory_Key(true, machine, QString::number(Sterilizers[machine].Station_Address));
}

PCD_Machine_State& State_Of(int16_t machine) {
    PCD_Machine_State& state = machines[machine];
    if (state.Recalled) return state;
    state.Recalled = true;
    state.Acknowledged =
        Acknowledged_Record::From_Memory_Text(Recall_Machine_Fact(Memory_Key(machine), QLatin1String(kAcknowledged_Fact)));
    state.Reset_Never_Begun = state.Acknowledged && state.Acknowledged->Phase == QLatin1String(kPhase_Handled);
    return state;
}

// Put on disk before the program acts on it, so that a restart finds it.
void Record_Phase(int16_t machine, const char* phase) {
    PCD_Machine_State& state = State_Of(machine);
    Acknowledged_Record& record = *state.Acknowledged;
    record.Phase = QLatin1String(phase);
    Remember_Machine_Fact(Memory_Key(machine), QLatin1String(kAcknowledged_Fact), record.Memory_Text());
}

// Tells the controller that the record's cycle is dealt with; true when it answered. A reset of
// which no byte left leaves the record handled, as before it was begun.
bool Acknowledge(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    Flag_State& flag_state = Flag_Of(state, flag);
    Record_Phase(machine, kPhase_Reset_Begun);
    state.Reset_Never_Begun = false;
    flag_state.Window.Reset_Begun(retry_clock.Now_Ms());
    switch (Write_PCD_Reset(flag, machine)) {
        case PCD_Reset_Outcome::Answered: Record_Phase(machine, kPhase_Answered); return true;
        case PCD_Reset_Outcome::Not_Answered: Record_Phase(machine, kPhase_Unanswered); break;
        case PCD_Reset_Outcome::Not_Sent:
            Record_Phase(machine, kPhase_Handled);
            state.Reset_Never_Begun = true;
            break;
    }
    flag_state.Window.Reset_Not_Answered();
    return false;
}

// No wait of the flag over a stale or blank record any more.
void End_Waits(Flag_State& flag_state) {
    flag_state.Stale_Over.reset();
    flag_state.Next_Read_At.reset();
    flag_state.Stale_Told = false;
    flag_state.Blank_Wait_Until.reset();
}

// The record about to be stored, named before anything is written.
void Name_Record_Being_Stored(int16_t machine, int16_t flag) {
    if (PCD_Download_Buffer.size() < static_cast<size_t>(PCD_Record_Header::kValues)) return;
    PCD_Record_Header header;
    std::copy_n(PCD_Download_Buffer.begin(), PCD_Record_Header::kValues, header.Values.begin());
    PCD_Machine_State& state = State_Of(machine);
    const int32_t count = static_cast<int32_t>(PCD_Download_Buffer.size());
    const QString digest = Digest_Of(PCD_Download_Buffer);
    if (state.Acknowledged && state.Acknowledged->Phase == QLatin1String(kPhase_Storing) &&
        state.Acknowledged->Header == header && state.Acknowledged->Digest == digest && state.Acknowledged->Flag == flag)
        return;
    state.Acknowledged = Acknowledged_Record{header, QString(), {}, flag, count, digest, false};
    state.Reset_Never_Begun = false;
    Record_Phase(machine, kPhase_Storing);
}

// The record's cycle is dealt with (`end`): on record first, with what it was read as
// (`count` when known and the record was not read whole), then acknowledged.
bool Handled(int16_t machine, int16_t flag, const PCD_Record_Header& header, const char* end, int32_t count = -1,
             bool read_whole = false) {
    PCD_Machine_State& state = State_Of(machine);
    Acknowledged_Record record{header, QLatin1String(end), {}, flag, count, {}, false};
    if (read_whole && Buffer_Holds(header)) {
        record.Count = static_cast<int32_t>(PCD_Download_Buffer.size());
        record.Digest = Digest_Of(PCD_Download_Buffer);
    }
    state.Acknowledged = record;
    End_Waits(Flag_Of(state, flag));
    Record_Phase(machine, kPhase_Handled);
    return Acknowledge(machine, flag);
}

// One more poll in a row in which the machine's finished cycle could not be trusted or taken.
void Starved(int16_t machine) {
    if (++machines[machine].Starved_Polls != kStarved_Polls_Told) return;
    // Told between polls: a box here would hold every machine until somebody clicks.
    Tell_Operator(Get_Text(kStarved_Text) + QStringLiteral("\r\n") + Get_Text(402) + QStringLiteral(": ") +
                      Sterilizers[machine].Name,
                  Icon_Exclamation);
}

void Not_Starved(int16_t machine) { machines[machine].Starved_Polls = 0; }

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

// The acknowledged record's reset written again: its flag still offers that record.
void Acknowledge_Again(int16_t machine, int16_t flag, const QString& why) {
    PCD_Machine_State& state = State_Of(machine);
    const Acknowledged_Record record = *state.Acknowledged;
    const Sterilizer_Record& s = Sterilizers[machine];
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name,
                                  Offered_Cycle(record.Header.Code(), flag)};
    TraceLog(s.Name + QStringLiteral(": cycle of ") + record.Header.Start_Text() + QStringLiteral(" (") + record.End +
             QStringLiteral(") offered again: ") + why + QStringLiteral("; only its acknowledgement is repeated"));
    End_Waits(Flag_Of(state, flag));
    const Polling_Timer_Pause pause;
    const bool answered = Acknowledge(machine, flag);
    if (record.End == QLatin1String(kEnd_Given_Up)) Record_Given_Up(handing, answered);
    Not_Starved(machine);
}

// The flag raised again over the record last acknowledged: the same offer while its reset is not
// known to have taken (every poll since it was begun read the flag raised, in step and soon, or
// told nothing after a reset without an answer, or a stop came before any byte of it left).
bool Repeated(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    // Another finished flag over the same record is another cycle's.
    if (state.Acknowledged->Flag != flag) return false;
    if (!state.Reset_Never_Begun && !Flag_Of(state, flag).Window.Is_Repeat(retry_clock.Now_Ms())) return false;
    Acknowledge_Again(machine, flag, QStringLiteral("its reset did not take"));
    return true;
}

// The next header read of a waiting flag: at the stale pace, and no later than its bound.
void Pace(Flag_State& flag_state, qint64 now) {
    flag_state.Next_Read_At = std::min(now + kStale_Retry_Ms, std::max(now, flag_state.Stale_Since + kStale_Bound_Ms));
}

// Starts, or goes on with, the flag's wait over `header`; true once the bound is reached.
bool Wait_Bound_Reached(int16_t machine, int16_t flag, const PCD_Record_Header& header, const QString& why) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    const qint64 now = retry_clock.Now_Ms();
    if (flag_state.Stale_Over != header) {
        End_Waits(flag_state);
        flag_state.Stale_Over = header;
        flag_state.Stale_Since = now;
        TraceLog(Sterilizers[machine].Name + QStringLiteral(": finished flag F%1 raised over the cycle of ").arg(flag) +
                 header.Start_Text() + QStringLiteral(", ") + why +
                 QStringLiteral(": stale; not acknowledged, its header read again each minute and the record read "
                                "whole in ten minutes"));
    }
    Not_Starved(machine);
    if (now - flag_state.Stale_Since >= kStale_Bound_Ms) return true;
    Pace(flag_state, now);
    return false;
}

// Whether the record reads as it was recorded when it was handled: its count, and its values
// whole where they were kept; nothing when a read failed or the line went out of step.
std::optional<bool> Reads_As_Recorded(int16_t machine, const Acknowledged_Record& record) {
    const auto count = Read_In_Step(machine, [] { return Read_PCD_Record_Count(); });
    if (!count) return std::nullopt;
    if (record.Count >= 0 && *count != record.Count) return false;
    if (record.Digest.isEmpty() || *count == 0) return true;
    const auto read = Read_In_Step(machine, [&]() -> std::optional<bool> {
        if (!Read_PCD_Record(*count, nullptr)) return std::nullopt;
        return true;
    });
    if (!read) return std::nullopt;
    return Digest_Of(PCD_Download_Buffer) == record.Digest;
}

enum class Stale_End { Waiting, Acknowledged, Different_Record };

// The flag raised over the record last acknowledged, with no proof that it is that offer repeated:
// a cycle of the controller whose record it has not written yet, or one nobody can tell. Decided
// from the record itself once the flag has stayed raised over it for the bound.
Stale_End Stale(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    Flag_State& flag_state = Flag_Of(state, flag);
    const Acknowledged_Record record = *state.Acknowledged;
    if (!Wait_Bound_Reached(machine, flag, record.Header, QStringLiteral("dealt with already")))
        return Stale_End::Waiting;
    const auto same = Reads_As_Recorded(machine, record);
    const qint64 now = retry_clock.Now_Ms();
    if (!same) {
        flag_state.Next_Read_At = now + kStale_Retry_Ms;
        return Stale_End::Waiting;
    }
    const QString& name = Sterilizers[machine].Name;
    if (!*same) {
        TraceLog(name + QStringLiteral(": the record started ") + record.Header.Start_Text() +
                 QStringLiteral(" reads otherwise than the one dealt with: a new cycle, downloaded"));
        return Stale_End::Different_Record;
    }
    // Never read clear since its reset (a reset lost, a stop in the store or the reset, a memory
    // lost): the flag still offers that record.
    if (flag == record.Flag && !record.Clear_Seen) {
        Acknowledge_Again(machine, flag, QStringLiteral("raised ten minutes over a record that reads the same, its "
                                                        "flag not read clear since its reset"));
        return Stale_End::Acknowledged;
    }
    if (!flag_state.Stale_Told) {
        flag_state.Stale_Told = true;
        Tell_Operator(Get_Text(kStale_Text).arg(name, record.Header.Start_Text()), Icon_Exclamation);
    }
    flag_state.Stale_Since = now;
    Pace(flag_state, now);
    return Stale_End::Waiting;
}

// A record that holds no work-order code is a cycle run without a work order, whatever the live
// code shows: it is not archived, and the controller is told it was dealt with.
void No_Work_Order(int16_t machine, int16_t flag, const PCD_Record_Header& header, int32_t count) {
    const Sterilizer_Record& s = Sterilizers[machine];
    Not_Starved(machine);
    Tell_Operator(Get_Text(kNo_Work_Order_Text).arg(s.Name, s.Codice_Commessa), Icon_Exclamation);
    const Polling_Timer_Pause pause;
    if (!Handled(machine, flag, header, kEnd_No_Code, count))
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
    Flag_State& flag_state = Flag_Of(state, flag);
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
    if (flag_only && flag_state.Next_Read_At && now < *flag_state.Next_Read_At) return true;
    const auto header = Read_In_Step(machine, [] { return Read_PCD_Record_Header(); });
    if (!header) {
        keep_request();
        Starved(machine);
        return true;
    }
    // Whether the memory names this record as the machine's last: only then is the archive's copy
    // of it proof that this flag offers it again.
    const bool named = state.Acknowledged && state.Acknowledged->Header == *header;
    bool bound_reached = false;
    if (flag_only && named && state.Acknowledged->Phase != QLatin1String(kPhase_Storing)) {
        if (Repeated(machine, flag)) return true;
        if (Stale(machine, flag) != Stale_End::Different_Record) return true;
    } else if (flag_only && flag_state.Stale_Over == *header) {
        // Found in the archive, named nowhere: after the bound its copy there is the proof.
        bound_reached = Wait_Bound_Reached(machine, flag, *header, QStringLiteral("stored already"));
        if (!bound_reached) return true;
    }
    const QString code = header->Code();
    // Nothing recorded of this machine: a blank record may be one given up before the restart
    // whose flag rose again before the controller wrote its next record.
    if (flag_only && !state.Acknowledged && code.isEmpty()) {
        if (!flag_state.Blank_Wait_Until) {
            flag_state.Blank_Wait_Until = now + kStale_Bound_Ms;
            TraceLog(s.Name + QStringLiteral(": finished flag raised over a record without a work-order code and "
                                             "nothing recorded of this machine: read again in ten minutes"));
            return true;
        }
        if (now < *flag_state.Blank_Wait_Until) return true;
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
            No_Work_Order(machine, flag, *header, *count);
            return false;
        }
    }

    Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, Offered_Cycle(code, flag), reads_known};
    handing.Operator_Request = operator_asked;
    handing.Acknowledges_Stored_Already = !(flag_only && !named && !bound_reached);
    handing.Cycle_Line = Work_Order_Line(code);
    int result = -1;
    // A record met while the flag waited may be the controller's next one being written.
    const bool read_twice = flag_state.Stale_Over.has_value();
    const Polling_Timer_Pause pause;
    const Store_Intent_Scope intent([machine, flag] { Name_Record_Being_Stored(machine, flag); });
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
        if (flag_state.Stale_Over) flag_state.Next_Read_At = now + kStale_Retry_Ms;
        if (result == Download_Out_Of_Step)
            Starved(machine);
        else if (result >= 0)
            Not_Starved(machine);
        return true;
    }
    if (!handing.Acknowledges_Stored_Already && result == Download_Already_Stored) {
        // In the archive, but not this machine's last record as far as the memory knows (nothing
        // recorded, unreadable, another record): the flag may offer a cycle not yet written.
        Wait_Bound_Reached(machine, flag, *header, QStringLiteral("stored already, not recorded as acknowledged"));
        return true;
    }
    const QString live = s.Codice_Commessa;
    if (!code.isEmpty() && code != live)
        TraceLog_Always(s.Name + QStringLiteral(": the finished cycle's record names work order '%1', the live code reads "
                                                "'%2': the cycle is dealt with under '%1'")
                                     .arg(code, live));
    // Stored, given up or stored already, the cycle is dealt with: the controller may go on. Only a
    // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
    const bool read_whole = result != Download_Link_Fault && result != Download_Out_Of_Step;
    const bool reset = Handled(machine, flag, *header, End_Of(end, result),
                               result == Download_Nothing_Stored ? 0 : -1, read_whole);
    if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset);
    if (end == Hand_Over_End::Archived) Auto_Print_PCD_Cycle(code);
    Not_Starved(machine);
    return true;
}

// The poll read `flag` clear on a line in step: nothing is offered by it, and a record it was
// reset for has been seen taken.
void Flag_Seen_Clear(int16_t machine, int16_t flag) {
    PCD_Machine_State& state = State_Of(machine);
    Flag_State& flag_state = Flag_Of(state, flag);
    flag_state.Window.Broken();
    End_Waits(flag_state);
    if (!state.Acknowledged || state.Acknowledged->Flag != flag) return;
    state.Reset_Never_Begun = false;
    Acknowledged_Record& record = *state.Acknowledged;
    if (record.Clear_Seen || record.Phase == QLatin1String(kPhase_Storing)) return;
    record.Clear_Seen = true;
    Remember_Machine_Fact(Memory_Key(machine), QLatin1String(kAcknowledged_Fact), record.Memory_Text());
}

}  // namespace

void Serve_PCD_Handshake(int16_t machine, const PCD_Handshake_Flags& flags, PCD_Flag_Evidence evidence) {
    const Sterilizer_Record& s = Sterilizers[machine];
    PCD_Machine_State& state = State_Of(machine);
    const bool known = evidence == PCD_Flag_Evidence::Known;
    const qint64 now = retry_clock.Now_Ms();
    for (const int16_t flag : {kHandshake_Flag_Finished_Ok, kHandshake_Flag_Finished_Failed}) {
        const bool raised = flag == kHandshake_Flag_Finished_Ok ? flags.Finished_Ok : flags.Finished_Failed;
        if (!known)
            Flag_Of(state, flag).Window.Unknown_Read();
        else if (raised)
            Flag_Of(state, flag).Window.Raised_Read(now);
        else
            Flag_Seen_Clear(machine, flag);
    }
    if (evidence == PCD_Flag_Evidence::Unconfirmed) Starved(machine);
    if (known && !flags.Finished_Ok && !flags.Finished_Failed) {
        state.Wants_Clear = false;
        Not_Starved(machine);
        if (!s.Download_Ok_Request && !s.Download_Failed_Request)
            Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
    }
    if (flags.Accepted) Serve_Notice(machine, kHandshake_Flag_Accepted, 343);
    if ((flags.Finished_Ok || s.Download_Ok_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Ok, true, flags.Finished_Ok, known))
        return;
    if ((flags.Finished_Failed || s.Download_Failed_Request) &&
        !Serve_Finished_Cycle(machine, kHandshake_Flag_Finished_Failed, false, flags.Finished_Failed, known))
        return;
    if (flags.Refused) Serve_Notice(machine, kHandshake_Flag_Refused, 344);
}

void PCD_Flags_Not_Read(int16_t machine) {
    PCD_Machine_State& state = State_Of(machine);
    state.Ok_Flag.Window.Unknown_Read();
    state.Failed_Flag.Window.Unknown_Read();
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
