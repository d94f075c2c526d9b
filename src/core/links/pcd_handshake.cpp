#include "core/links/pcd_handshake.h"

#include <algorithm>
#include <array>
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
#include "core/links/pcd_flag_memory.h"
#include "core/links/pcd_rewrite_wait.h"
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

// How a finished cycle the controller was told about ended.
constexpr char kEnd_Stored[] = "stored";
constexpr char kEnd_Stored_Already[] = "stored already";
constexpr char kEnd_Unsaved[] = "kept in UNSAVED";
constexpr char kEnd_Given_Up[] = "given up";
constexpr char kEnd_Empty[] = "empty store";
constexpr char kEnd_No_Code[] = "no work-order code";

// The buffer holds the whole record whose header it starts with.
bool Buffer_Holds(const PCD_Record_Header& header) {
    return PCD_Download_Buffer.size() >= static_cast<size_t>(PCD_Record_Header::kValues) &&
           std::equal(header.Values.begin(), header.Values.end(), PCD_Download_Buffer.begin());
}

// What is known of one finished flag: the record it was last handled for, and its wait over a
// record it was raised over with no proof that it is the offer already dealt with (the record is
// not acknowledged; its header is read again at the stale pace, and once the flag has stayed
// raised over it for the bound the record is read whole and decided).
struct Flag_State {
    std::optional<PCD_Flag_Record> Record;
    // Recalled dealt with but its reset never sent: the controller cannot have gone on, until
    // its flag is seen clear.
    bool Reset_Never_Begun = false;
    // The last write of its record that reached the disk said "handled".
    bool Disk_Says_Handled = false;
    // Read clear in step by this run since its last reset, whatever is recorded.
    bool Clear_Seen_This_Run = false;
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
    std::array<Flag_State, 2> Flags;  // F902, F903
    int Starved_Polls = 0;
    // The work order whose acceptance was shown: a reset of F901 that did not take shows nothing again.
    QString Accepted_Shown;
};
std::map<int16_t, PCD_Machine_State> machines;

Settable_Clock retry_clock;

Flag_State& Flag_Of(PCD_Machine_State& state, int16_t flag) {
    return state.Flags[static_cast<size_t>(PCD_Flag_Slot(flag))];
}

int16_t Other_Flag(int16_t flag) {
    return flag == kHandshake_Flag_Finished_Ok ? kHandshake_Flag_Finished_Failed : kHandshake_Flag_Finished_Ok;
}

QString Memory_Key(int16_t machine) {
    return Machine_Memory_Key(true, machine, QString::number(Sterilizers[machine].Station_Address));
}

PCD_Machine_State& State_Of(int16_t machine) {
    PCD_Machine_State& state = machines[machine];
    if (state.Recalled) return state;
    state.Recalled = true;
    const auto records = Recall_PCD_Flag_Records(Memory_Key(machine));
    for (size_t slot = 0; slot < records.size(); ++slot) {
        Flag_State& flag_state = state.Flags[slot];
        flag_state.Record = records[slot];
        flag_state.Reset_Never_Begun = flag_state.Record && flag_state.Record->Has(kPCD_Phase_Handled);
        flag_state.Disk_Says_Handled = flag_state.Reset_Never_Begun;
    }
    return state;
}

bool Nothing_Recorded(const PCD_Machine_State& state) { return !state.Flags[0].Record && !state.Flags[1].Record; }

// The record handled last under either flag gets the next number.
int64_t Next_Order(const PCD_Machine_State& state) {
    int64_t order = 0;
    for (const Flag_State& flag_state : state.Flags)
        if (flag_state.Record) order = std::max(order, flag_state.Record->Order);
    return order + 1;
}

// The last record read whole from the machine under either flag: the controller keeps one record.
const PCD_Record_Marks* Previous_Record(const PCD_Machine_State& state) {
    const PCD_Flag_Record* latest = nullptr;
    for (const Flag_State& flag_state : state.Flags)
        if (flag_state.Record && flag_state.Record->Marks && (!latest || flag_state.Record->Order > latest->Order))
            latest = &*flag_state.Record;
    return latest ? &*latest->Marks : nullptr;
}

// The record either flag was handled for that has `header`: the flag's own first, unless it is
// only being stored (the archive then tells whether it is); the other flag's in any phase.
const PCD_Flag_Record* Naming(PCD_Machine_State& state, int16_t flag, const PCD_Record_Header& header) {
    const auto& own = Flag_Of(state, flag).Record;
    if (own && own->Header == header && !own->Has(kPCD_Phase_Storing)) return &*own;
    const auto& other = Flag_Of(state, Other_Flag(flag)).Record;
    if (other && other->Header == header) return &*other;
    return nullptr;
}

// Puts the flag's record on disk, before the program acts on it, so that a restart finds it.
bool Write_Record(int16_t machine, int16_t flag) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    const bool written = Remember_PCD_Flag_Record(Memory_Key(machine), flag, *flag_state.Record);
    if (written) flag_state.Disk_Says_Handled = flag_state.Record->Has(kPCD_Phase_Handled);
    return written;
}

void Record_Phase(int16_t machine, int16_t flag, const char* phase) {
    Flag_Of(State_Of(machine), flag).Record->Phase = QLatin1String(phase);
    Write_Record(machine, flag);
}

struct Reset_Written {
    bool Sent = false;
    bool Answered = false;
};

// Tells the controller that the flag's record's cycle is dealt with. The record and "reset begun"
// go to disk in one write first; when that write fails over a disk that says "handled", no reset is
// sent: after a restart, "handled" would take a later offer for this one. A reset of which no byte
// left leaves the record handled, as before it was begun.
Reset_Written Acknowledge(int16_t machine, int16_t flag) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    PCD_Flag_Record& record = *flag_state.Record;
    record.Phase = QLatin1String(kPCD_Phase_Reset_Begun);
    if (!Write_Record(machine, flag) && flag_state.Disk_Says_Handled) {
        // Tried again at the next poll, as a reset never begun.
        record.Phase = QLatin1String(kPCD_Phase_Handled);
        flag_state.Reset_Never_Begun = true;
        TraceLog(Sterilizers[machine].Name + QStringLiteral(": F%1 not reset: the memory could not record that its "
                                                            "reset begins").arg(flag));
        return {};
    }
    flag_state.Reset_Never_Begun = false;
    flag_state.Clear_Seen_This_Run = false;
    flag_state.Window.Reset_Begun(retry_clock.Now_Ms());
    switch (Write_PCD_Reset(flag, machine)) {
        case PCD_Reset_Outcome::Answered: Record_Phase(machine, flag, kPCD_Phase_Answered); return {true, true};
        case PCD_Reset_Outcome::Not_Answered: Record_Phase(machine, flag, kPCD_Phase_Unanswered); break;
        case PCD_Reset_Outcome::Not_Sent:
            Record_Phase(machine, flag, kPCD_Phase_Handled);
            flag_state.Reset_Never_Begun = true;
            flag_state.Window.Reset_Not_Answered();
            return {};
    }
    flag_state.Window.Reset_Not_Answered();
    return {true, false};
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
    Flag_State& flag_state = Flag_Of(state, flag);
    const int32_t count = static_cast<int32_t>(PCD_Download_Buffer.size());
    const QString digest = PCD_Values_Digest(PCD_Download_Buffer);
    if (flag_state.Record && flag_state.Record->Has(kPCD_Phase_Storing) && flag_state.Record->Header == header &&
        flag_state.Record->Digest == digest)
        return;
    flag_state.Record = PCD_Flag_Record{header, QString(), QLatin1String(kPCD_Phase_Storing), count, digest, false,
                                        Next_Order(state), PCD_Record_Marks::Of(PCD_Download_Buffer)};
    flag_state.Reset_Never_Begun = false;
    Write_Record(machine, flag);
}

// The record's cycle is dealt with (`end`): on record first, with what it was read as
// (`count` when known and the record was not read whole), then acknowledged.
Reset_Written Handled(int16_t machine, int16_t flag, const PCD_Record_Header& header, const char* end,
                      int32_t count = -1, bool read_whole = false) {
    PCD_Machine_State& state = State_Of(machine);
    PCD_Flag_Record record{header, QLatin1String(end), {}, count, {}, false, Next_Order(state), std::nullopt};
    if (read_whole && Buffer_Holds(header)) {
        record.Count = static_cast<int32_t>(PCD_Download_Buffer.size());
        record.Digest = PCD_Values_Digest(PCD_Download_Buffer);
        record.Marks = PCD_Record_Marks::Of(PCD_Download_Buffer);
    } else if (const PCD_Record_Marks* previous = Previous_Record(state)) {
        // Not read whole: the last record that was stays the one a rewrite is told by.
        record.Marks = *previous;
    }
    Flag_State& flag_state = Flag_Of(state, flag);
    flag_state.Record = record;
    End_Waits(flag_state);
    PCD_Rewrite_Ended(machine);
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

// The accepted or refused notice, then the flag's reset. An accepted work order is shown once: a
// reset of F901 that did not take brings no second box for it.
void Serve_Notice(int16_t machine, int16_t flag, double title) {
    const Polling_Timer_Pause pause;
    Reset_PCD_Flag(flag, machine);
    const Sterilizer_Record& s = Sterilizers[machine];
    if (flag == kHandshake_Flag_Accepted) {
        QString& shown = State_Of(machine).Accepted_Shown;
        if (!s.Codice_Commessa.isEmpty() && shown == s.Codice_Commessa) {
            TraceLog(s.Name + QStringLiteral(": F901 raised again for work order '%1', shown already: only its reset "
                                             "is repeated")
                                  .arg(s.Codice_Commessa));
            return;
        }
        shown = s.Codice_Commessa;
    }
    Show_Work_Order_Notice(title, s.Codice_Commessa, s.Name);
}

// The flag's own record's reset written again: its flag still offers that record, whatever record
// now stands. `always`: logged whatever Debug says.
void Acknowledge_Again(int16_t machine, int16_t flag, const QString& why, bool always = false) {
    PCD_Machine_State& state = State_Of(machine);
    const PCD_Flag_Record record = *Flag_Of(state, flag).Record;
    const Sterilizer_Record& s = Sterilizers[machine];
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name,
                                  Offered_Cycle(record.Header.Code(), flag)};
    End_Waits(Flag_Of(state, flag));
    const Polling_Timer_Pause pause;
    const Reset_Written reset = Acknowledge(machine, flag);
    const QString line = s.Name + QStringLiteral(": F%1, cycle of ").arg(flag) + record.Header.Start_Text() +
                         QStringLiteral(" (") + record.End + QStringLiteral(") offered again: ") + why +
                         QStringLiteral("; only its acknowledgement is repeated");
    if (reset.Sent) always ? TraceLog_Always(line) : TraceLog(line);
    if (record.End == QLatin1String(kEnd_Given_Up)) Record_Given_Up(handing, reset.Answered);
    Not_Starved(machine);
}

// The flag raised again over its own record: the same offer while its reset is not known to have
// taken (every poll since it was begun read the flag raised, in step and soon, or told nothing
// after a reset without an answer, or a stop came before any byte of it left).
bool Repeated(int16_t machine, int16_t flag, const PCD_Record_Header& header) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    if (!flag_state.Record || flag_state.Record->Header != header || flag_state.Record->Has(kPCD_Phase_Storing))
        return false;
    if (!flag_state.Reset_Never_Begun && !flag_state.Window.Is_Repeat(retry_clock.Now_Ms())) return false;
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

// How a record reads against what was recorded of it: its count, and its values whole. A record
// that holds values and of which no digest was kept is unproven: its header alone proves nothing.
enum class Reading { Same, Otherwise, Unproven, Not_Read };

Reading Reads_As_Recorded(int16_t machine, const PCD_Flag_Record& record) {
    const auto count = Read_In_Step(machine, [] { return Read_PCD_Record_Count(); });
    if (!count) return Reading::Not_Read;
    if (record.Count >= 0 && *count != record.Count) return Reading::Otherwise;
    if (*count == 0 && record.Count == 0) return Reading::Same;
    if (record.Digest.isEmpty()) return Reading::Unproven;
    const auto read = Read_In_Step(machine, [&]() -> std::optional<bool> {
        if (!Read_PCD_Record(*count, nullptr)) return std::nullopt;
        return true;
    });
    if (!read) return Reading::Not_Read;
    return PCD_Values_Digest(PCD_Download_Buffer) == record.Digest ? Reading::Same : Reading::Otherwise;
}

// The flag has stayed raised for the bound over a record that is one a flag was handled for
// (read the same, or stored already as the archive says). Never read clear since its own reset,
// the flag still offers its own cycle: reset again. Else it is left raised and told once.
void Decide_At_Bound(int16_t machine, int16_t flag, const PCD_Record_Header& header) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    const auto& own = flag_state.Record;
    if (own && !own->Clear_Seen && !flag_state.Clear_Seen_This_Run && !own->Has(kPCD_Phase_Storing)) {
        Acknowledge_Again(machine, flag,
                          QStringLiteral("raised ten minutes, not read clear since its reset: a repeat of its own "
                                         "cycle"),
                          true);
        return;
    }
    const qint64 now = retry_clock.Now_Ms();
    if (!flag_state.Stale_Told) {
        flag_state.Stale_Told = true;
        Tell_Operator(Get_Text(kStale_Text).arg(Sterilizers[machine].Name, QStringLiteral("F%1").arg(flag),
                                                header.Start_Text()),
                      Icon_Exclamation);
    }
    flag_state.Stale_Over = header;
    flag_state.Stale_Since = now;
    Pace(flag_state, now);
}

enum class Stale_End { Waiting, Decided, Different_Record };

// The flag raised over a record a flag was handled for, with no proof that it is its own offer
// repeated: a cycle of the controller whose record it has not written yet, or one nobody can tell.
// Decided from the record itself once the flag has stayed raised over it for the bound; a record
// that reads otherwise, or that no digest proves, is downloaded (the archive tells whether it is
// stored already).
Stale_End Stale(int16_t machine, int16_t flag, const PCD_Record_Header& header, const PCD_Flag_Record& naming) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    if (!Wait_Bound_Reached(machine, flag, header, QStringLiteral("dealt with already")))
        return Stale_End::Waiting;
    const Reading reading = Reads_As_Recorded(machine, naming);
    if (reading == Reading::Not_Read) {
        flag_state.Next_Read_At = retry_clock.Now_Ms() + kStale_Retry_Ms;
        return Stale_End::Waiting;
    }
    if (reading != Reading::Same) {
        TraceLog(Sterilizers[machine].Name + QStringLiteral(": the record started ") + header.Start_Text() +
                 (reading == Reading::Otherwise
                      ? QStringLiteral(" reads otherwise than the one dealt with: a new cycle, downloaded")
                      : QStringLiteral(" was dealt with unread: downloaded, the archive tells whether it is stored")));
        return Stale_End::Different_Record;
    }
    Decide_At_Bound(machine, flag, header);
    return Stale_End::Decided;
}

// A record that holds no work-order code is a cycle run without a work order, whatever the live
// code shows: it is not archived, and the controller is told it was dealt with.
void No_Work_Order(int16_t machine, int16_t flag, const PCD_Record_Header& header, int32_t count) {
    const Sterilizer_Record& s = Sterilizers[machine];
    Not_Starved(machine);
    Tell_Operator(Get_Text(kNo_Work_Order_Text).arg(s.Name, s.Codice_Commessa), Icon_Exclamation);
    const Polling_Timer_Pause pause;
    if (!Handled(machine, flag, header, kEnd_No_Code, count).Answered)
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
    // A record that does not show one cycle waits for its next whole read: its ends only meanwhile.
    if (flag_only && PCD_Rewrite_Waits(machine, now)) {
        const auto ends = Read_In_Step(machine, [] { return Read_PCD_Record_Ends(); });
        if (!ends) {
            Starved(machine);
            return true;
        }
        if (PCD_Rewrite_Ends_Unchanged(machine, *ends)) {
            Not_Starved(machine);
            return true;
        }
    }
    const auto header = Read_In_Step(machine, [] { return Read_PCD_Record_Header(); });
    if (!header) {
        keep_request();
        Starved(machine);
        return true;
    }
    // A record that either flag was handled for: only its read at the bound tells whether this
    // flag offers it, or the archive's copy of it where nothing else proves it.
    const PCD_Flag_Record* naming = Naming(state, flag, *header);
    const bool own_being_stored = flag_state.Record && flag_state.Record->Header == *header && !naming;
    bool bound_reached = false;
    if (flag_only && naming) {
        if (Repeated(machine, flag, *header)) return true;
        if (Stale(machine, flag, *header, *naming) != Stale_End::Different_Record) return true;
        bound_reached = true;
    } else if (flag_only && flag_state.Stale_Over == *header) {
        // Found in the archive, named nowhere: after the bound its copy there is the proof.
        bound_reached = Wait_Bound_Reached(machine, flag, *header, QStringLiteral("stored already"));
        if (!bound_reached) return true;
    }
    const QString code = header->Code();
    // Nothing recorded of this machine: a blank record may be one given up before the restart
    // whose flag rose again before the controller wrote its next record.
    if (flag_only && Nothing_Recorded(state) && code.isEmpty()) {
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
    // Only where the record stored already is reset below does the log say its acknowledgement is repeated.
    handing.Acknowledges_Stored_Already =
        !flag_only || (!naming && (bound_reached ? !flag_state.Clear_Seen_This_Run : own_being_stored));
    handing.Cycle_Line = Work_Order_Line(code);
    int result = -1;
    bool dates_unproven = false;
    // A record met while the flag waited, or after one that did not show one cycle, may be the
    // controller's next one being written.
    const bool read_twice = flag_state.Stale_Over.has_value() || PCD_Rewrite_Under_Way(machine);
    const Polling_Timer_Pause pause;
    const Store_Intent_Scope intent([machine, flag] { Name_Record_Being_Stored(machine, flag); });
    const Hand_Over_End end = Hand_Over_Finished_Cycle(handing, [&] {
        PCD_Download_Request request{cycle_ok, code};
        request.Header = &*header;
        request.Read_Twice = read_twice;
        request.Proven_As_It_Reads = PCD_Rewrite_Proof(machine, now);
        request.Operator_Asked = operator_asked;
        request.Dates_Unproven = &dates_unproven;
        result = Download_PCD_Cycle(machine, request);
        return result;
    });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: the flag stays raised, or the operator's request stays pending.
        keep_request();
        if (dates_unproven) {
            // Its wait is no poll without a trustworthy download.
            PCD_Rewrite_Met(machine, flag, Previous_Record(state), now);
            Not_Starved(machine);
            return true;
        }
        // A record the controller may be writing is read again at the stale pace.
        if (flag_state.Stale_Over) flag_state.Next_Read_At = now + kStale_Retry_Ms;
        if (result == Download_Out_Of_Step)
            Starved(machine);
        else if (result >= 0)
            Not_Starved(machine);
        return true;
    }
    if (flag_only && result == Download_Already_Stored) {
        if (naming) {
            // Read at the bound with nothing that proves it otherwise: the record a flag was handled for.
            Decide_At_Bound(machine, flag, *header);
            return true;
        }
        if (!bound_reached && !own_being_stored) {
            // In the archive, but named by neither flag's record (nothing recorded, unreadable,
            // another record): the flag may offer a cycle not yet written.
            Wait_Bound_Reached(machine, flag, *header,
                               QStringLiteral("stored already, not recorded as acknowledged"));
            return true;
        }
        if (bound_reached && flag_state.Clear_Seen_This_Run) {
            // This run saw the flag clear since its last reset: a cycle not yet written.
            Decide_At_Bound(machine, flag, *header);
            return true;
        }
    }
    const QString live = s.Codice_Commessa;
    if (!code.isEmpty() && code != live)
        TraceLog_Always(s.Name + QStringLiteral(": the finished cycle's record names work order '%1', the live code reads "
                                                "'%2': the cycle is dealt with under '%1'")
                                     .arg(code, live));
    // Stored, given up or stored already, the cycle is dealt with: the controller may go on. Only a
    // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
    const bool read_whole = result != Download_Link_Fault && result != Download_Out_Of_Step;
    const Reset_Written reset = Handled(machine, flag, *header, End_Of(end, result),
                                        result == Download_Nothing_Stored ? 0 : -1, read_whole);
    if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset.Answered);
    if (end == Hand_Over_End::Archived) Auto_Print_PCD_Cycle(code);
    Not_Starved(machine);
    return true;
}

// The poll read `flag` clear on a line in step: nothing is offered by it, and a record it was
// reset for has been seen taken.
void Flag_Seen_Clear(int16_t machine, int16_t flag) {
    Flag_State& flag_state = Flag_Of(State_Of(machine), flag);
    flag_state.Window.Broken();
    End_Waits(flag_state);
    flag_state.Clear_Seen_This_Run = true;
    flag_state.Reset_Never_Begun = false;
    auto& record = flag_state.Record;
    if (!record || record->Clear_Seen || record->Has(kPCD_Phase_Storing)) return;
    record->Clear_Seen = true;
    Write_Record(machine, flag);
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
    for (Flag_State& flag_state : State_Of(machine).Flags) flag_state.Window.Unknown_Read();
}

bool PCD_Wants_Clear_Flags(int16_t machine) {
    const auto found = machines.find(machine);
    return found == machines.end() || found->second.Wants_Clear;
}

void Set_PCD_Handshake_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }

void Reset_PCD_Handshakes() {
    machines.clear();
    Reset_PCD_Rewrite_Waits();
    retry_clock.Set(nullptr);
}
