#include "core/links/qd_handshake.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_import.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/stop_asked.h"
#include "core/common/trace_log.h"
#include "core/common/texts.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/link_state.h"
#include "core/links/modbus_registers.h"
#include "core/links/polling_window.h"
#include "core/links/qd_cycle_state.h"
#include "core/links/qd_decision.h"
#include "core/links/qd_poll.h"
#include "core/settings/machine_tables.h"
#include "platform/link_silence.h"
#include "platform/modbus_master.h"

namespace {

constexpr int kQD_Finished_Register = 3268;

int32_t Counter(std::span<const int16_t> registers, int number) {
    const auto at = static_cast<size_t>(number - kQD_First_Register);
    return at < registers.size() ? Register_To_Unsigned(registers[at]) : 0;
}

// The operator chose to wait on for `cycle`'s report: the cycles counted after it are named once.
void Tell_Waiting_Behind(int16_t machine, QD_Cycle_State& state, int32_t cycle, int32_t finished) {
    if (state.Waiting_Told == cycle) return;
    state.Waiting_Told = cycle;
    if (cycle == finished) return;
    QList<int32_t> behind;
    for (int32_t later = QD_Next(cycle); behind.size() < kQD_Max_Cycles_Ahead && later != QD_Next(finished);
         later = QD_Next(later))
        behind.append(later);
    if (behind.size() >= kQD_Max_Cycles_Ahead) return;  // 3268 went back below it: nothing counted waits behind it
    Tell_Operator(Get_Text(698).arg(Sterilizers[machine].Name, QD_Cycle_Numbers_Text(behind), QString::number(cycle)),
                  Icon_Exclamation);
}

const QString kRequest_Topic = QStringLiteral("request for the last cycle");

QString Numbers_Field(const QList<int32_t>& numbers) {
    QStringList texts;
    for (const int32_t number : numbers) texts << QString::number(number);
    return texts.join(u',');
}

// Whether the operator agreed to the machine's request for its last cycle `cycle`, which passes
// over `passed_over`. Asked once, without holding the polls: the request waits for the answer,
// which counts at a later poll only while it answers the very question this poll would ask (the
// same cycle, the same cycles passed over); No drops the request.
bool Request_Agreed(int16_t machine, const QD_Cycle_State& state, int32_t cycle, const QList<int32_t>& passed_over) {
    Sterilizer_Record& s = Sterilizers[machine];
    const QString question = Get_Text(649).arg(s.Name, QString::number(cycle), QD_Cycle_Numbers_Text(passed_over));
    const auto answer = Take_Machine_Answer(QD_Question_Machine(machine), kRequest_Topic);
    if (answer && answer->Text == question && answer->Choice != kNot_Answered) {
        if (answer->Choice != 0)
            TraceLog_Always(s.Name + QStringLiteral(": the request for the last cycle, %1, dropped by the operator").arg(cycle));
        return answer->Choice == 0;
    }
    s.Download_Ok_Request = true;
    Machine_Question asked{QD_Question_Machine(machine), kRequest_Topic, question, Yes_No_Choices(), Icon_Question, 0, {}};
    asked.Fields[kField_Cycles] = Numbers_Field(QList<int32_t>{cycle} + passed_over);
    asked.Fields[kField_Gives_Up] = Numbers_Field(passed_over);
    // Numbers the machine counted before its counter went back are named as such.
    if (std::any_of(passed_over.begin(), passed_over.end(), [&state](int32_t n) { return QD_Counted_Before(state, n); }))
        asked.Fields[kField_Counted_Before] = QStringLiteral("1");
    Ask_Machine_Question(asked);
    return false;
}

// Writes `cycle` into register 3269 of the connected machine, once; true when it took.
bool Write_3269(int32_t cycle) {
    const std::array<int16_t, 1> value{Unsigned_To_Register(cycle)};
    std::array<uint8_t, 2> bytes{};
    Registers_To_Bytes(value, bytes, 1);
    return _mbusMaster_writeMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_Ack_Register, bytes, 1) == Link_Ok;
}

// Asked again after a No this long while the write still fails.
constexpr qint64 kUnwritten_Asked_Again_Ms = 10 * 60 * 1000;

QString Unwritten_Topic(int32_t cycle) { return QStringLiteral("acknowledgement of cycle %1").arg(cycle); }

// The cycle's acknowledgement failed: the machine's question about it, which holds no poll. Yes goes
// on trying without asking again; No asks again in ten minutes while the write still fails.
// `finished`: 3268 as this poll read it, which may have gone back below the cycle.
void Ask_About_Unwritten(int16_t machine, QD_Cycle_State& state, int32_t finished) {
    const int32_t cycle = *state.Unwritten;
    const QString who = QD_Question_Machine(machine);
    const qint64 now = QD_Import_Clock_Ms();
    if (const auto answer = Take_Machine_Answer(who, Unwritten_Topic(cycle))) {
        state.Unwritten_Declined = answer->Choice != 0;
        state.Unwritten_Asked_Ms = now;
    }
    if (state.Unwritten_Asked_Ms &&
        (!state.Unwritten_Declined || now - *state.Unwritten_Asked_Ms < kUnwritten_Asked_Again_Ms))
        return;
    Machine_Question question{who, Unwritten_Topic(cycle),
                              Get_Text(695).arg(Sterilizers[machine].Name, QString::number(cycle),
                                                  QString::number(kQD_Ack_Register)),
                              Yes_No_Choices(), Icon_Critical, 0, {}};
    question.Fields[kField_Cycles] = QString::number(cycle);
    if (QD_Counted_Before(state, cycle, finished)) question.Fields[kField_Counted_Before] = QStringLiteral("1");
    if (Ask_Machine_Question(question)) {
        state.Unwritten_Asked_Ms = now;
        state.Unwritten_Declined = false;
    }
}

// Writes `cycle` into 3269 after it was dealt with, unless 3269 was read holding it at this poll; a
// failed write is kept, tried again at each poll and asked about. True when 3269 holds it.
bool Write_Acknowledgement(int16_t machine, QD_Cycle_State& state, int32_t cycle, int32_t read, int32_t finished) {
    if (read == cycle || Write_3269(cycle)) {
        QD_Note_Written(state, cycle);
        if (state.Unwritten) Drop_Machine_Question(QD_Question_Machine(machine), Unwritten_Topic(*state.Unwritten));
        state.Unwritten.reset();
        state.Unwritten_Asked_Ms.reset();
        state.Unwritten_Declined = false;
        return true;
    }
    if (state.Unwritten != cycle) {
        // A later cycle's write failing too: what the operator answered for the earlier one stands.
        if (state.Unwritten) {
            Drop_Machine_Question(QD_Question_Machine(machine), Unwritten_Topic(*state.Unwritten));
        } else {
            state.Unwritten_Asked_Ms.reset();
            state.Unwritten_Declined = false;
        }
        state.Unwritten = cycle;
    }
    Ask_About_Unwritten(machine, state, finished);
    return false;
}

// What the share holds under `cycle`, for the decision.
QD_Look_Result Look_For_Decision(int16_t machine, int32_t cycle) {
    const QD_Report_Seen seen = Look_At_QD_Report(machine, cycle);
    QD_Look_Result look{cycle, seen.Look, seen.Cycle, false};
    if (seen.Look == QD_Report_Look::Readable)
        for (const auto& path : {Archive_File_Path(Archive_Kind::QD_Cycle, seen.Cycle.Base_Name),
                                 Unsaved_File_Path(Archive_Kind::QD_Cycle, seen.Cycle.Base_Name)})
            if (path && QFileInfo(*path).isFile()) look.File_There = true;
    return look;
}

// Decides this poll's step, making the looks it asks for within the bound, and takes its state:
// what a restart needs is on disk before the step reaches the machine or the archive.
QD_Decision Decide(int16_t machine, int32_t finished, int32_t acknowledged, bool requested) {
    QD_Cycle_State& state = QD_State(machine);
    QD_Poll_Reading reading;
    reading.Name = Sterilizers[machine].Name;
    reading.Finished = finished;
    reading.Acknowledged = acknowledged;
    reading.Requested = requested;
    reading.Now_Ms = QD_Import_Clock_Ms();
    reading.Wall_S = Wall_Clock_Ms() / 1000;
    QD_Decision decision = Decide_QD_Step(state, reading);
    // A stop ends the looks between two reads; a look the stop cut short proves nothing, and the
    // state stays as it was, as after a kill before this poll.
    while (decision.Step == QD_Step_Kind::Look && reading.Looks.size() <= kQD_Most_Looks && !Stop_Asked()) {
        reading.Looks.append(Look_For_Decision(machine, decision.Cycle));
        if (Stop_Asked()) break;
        decision = Decide_QD_Step(state, reading);
    }
    if (decision.Step == QD_Step_Kind::Look) {
        QD_Decision nothing;
        nothing.State = state;
        return nothing;
    }
    state = decision.State;
    Save_QD_State(machine);
    for (const QString& line : decision.Trace_Lines) TraceLog(line);
    for (const QString& line : decision.Log_Lines) TraceLog_Always(line);
    for (const QString& notice : decision.Notices) Tell_Operator(notice, Icon_Exclamation);
    return decision;
}

}  // namespace

void Reset_QD_Handshakes() { Reset_QD_States(); }

void Serve_QD_Handshake(int16_t machine, std::span<const int16_t> registers) {
    Sterilizer_Record& s = Sterilizers[machine];
    const int32_t finished = Counter(registers, kQD_Finished_Register);
    const int32_t acknowledged = Counter(registers, kQD_Ack_Register);
    QD_Cycle_State& state = QD_State(machine);
    QD_Note_Acknowledged_Read(state, acknowledged);
    // A cycle dealt with whose acknowledgement failed: its write is tried again, the cycle not fetched
    // again. While the write still fails and no question stands, the cycles after it are fetched as
    // if 3269 held it: a later number written acknowledges it too.
    const QString who = QD_Question_Machine(machine);
    const bool only_wait_asked = state.Wait.Cycle >= 0 && Machine_Question_Open(who, QD_Wait_Topic(state.Wait.Cycle));
    int32_t dealt_to = acknowledged;
    // 3268 gone back below the number whose write failed: that write would now pass the new count's
    // cycles under it. Its cycle is stored or given up already; only its acknowledgement is dropped.
    if (const auto unwritten = state.Unwritten;
        unwritten && QD_Ahead(*unwritten, finished) >= 1 && QD_Ahead(*unwritten, finished) <= kQD_Max_Cycles_Ahead) {
        Drop_Machine_Question(who, Unwritten_Topic(*unwritten));
        TraceLog_Always(s.Name + QStringLiteral(": register 3268 went back to %1 below cycle %2, whose write into "
                                                "register 3269 failed: that write is dropped")
                                     .arg(finished)
                                     .arg(*unwritten));
        if (state.Given_Up_Unacknowledged == *unwritten) state.Given_Up_Unacknowledged.reset();
        state.Unwritten.reset();
        state.Unwritten_Asked_Ms.reset();
        state.Unwritten_Declined = false;
        Save_QD_State(machine);
    }
    if (const auto unwritten = state.Unwritten) {
        const Polling_Timer_Pause pause;
        if (!Write_Acknowledgement(machine, state, *unwritten, acknowledged, finished)) {
            // Only while the machine counts on from it, 3269 not past it.
            const int32_t ahead = QD_Ahead(finished, *unwritten);
            if (state.Given_Up_Unacknowledged == *unwritten || Machine_Question_Open(who, Unwritten_Topic(*unwritten)) ||
                (Machine_Question_Open(who) && !only_wait_asked) || ahead == 0 || ahead > kQD_Max_Cycles_Ahead ||
                !QD_At_Or_Below(acknowledged, *unwritten) || state.Restarted)
                return;
            dealt_to = *unwritten;
        } else {
            if (state.Given_Up_Unacknowledged == *unwritten) {
                state.Given_Up_Unacknowledged.reset();
                Record_Given_Up({Machine_Family::Sterilizers, machine, s.Name, QStringLiteral("cycle %1").arg(*unwritten),
                                 true, false, Cycle_Number_Line(*unwritten)},
                                true);
            }
            return;
        }
    }
    // While a question about this machine stands open its cycles wait for the answer in their place,
    // and its request with them: nothing is fetched or acknowledged. The question that ends a wait for
    // a report is the exception: the report is read on, and once it is readable the question closes.
    // A request waits for that question's end: it stays standing while the report is read on.
    if (Machine_Question_Open(who) && !only_wait_asked) {
        QD_Note_Counted(state, finished, acknowledged);
        Save_QD_State(machine);
        return;
    }
    bool requested = s.Download_Ok_Request && !only_wait_asked;
    // A request fetches the last finished cycle again; older ones still pending are acknowledged with it.
    if (requested) s.Download_Ok_Request = false;
    const QD_Decision fetch = Decide(machine, finished, dealt_to, requested);
    // Behind a cycle fetched without writing 3269 the request stands for a later poll.
    if (fetch.Request_Waits) {
        s.Download_Ok_Request = true;
        requested = false;
    }
    // Behind an unwritten number only the cycles after it are fetched.
    if (dealt_to != acknowledged && (fetch.Step != QD_Step_Kind::Fetch || fetch.Counted_Before || fetch.Keep_3269 ||
                                     QD_Ahead(fetch.Cycle, dealt_to) == 0 ||
                                     QD_Ahead(fetch.Cycle, dealt_to) > kQD_Max_Cycles_Ahead))
        return;
    if (fetch.Step == QD_Step_Kind::Acknowledge) {
        const Polling_Timer_Pause pause;
        Write_Acknowledgement(machine, state, fetch.Cycle, acknowledged, finished);
        Save_QD_State(machine);
        return;
    }
    if (fetch.Step != QD_Step_Kind::Fetch) {
        Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
        return;
    }
    const int32_t cycle = fetch.Cycle;

    const Polling_Timer_Pause pause;
    // The cycle number tells one offered cycle from the next: a waiting one gives way to it.
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, QStringLiteral("cycle %1").arg(cycle),
                                  true, requested, Cycle_Number_Line(cycle)};
    // Asked once: a request agreed to that waits for its cycle's report is not asked again.
    const bool asked = requested && state.Request_Agreed == cycle;
    state.Request_Agreed.reset();
    if (fetch.Passed_Over.isEmpty() || asked) {
        Drop_Machine_Question(QD_Question_Machine(machine), kRequest_Topic);
    } else if (!Request_Agreed(machine, state, cycle, fetch.Passed_Over)) {
        return;
    }
    QString file_base_name;
    QD_Import_Hooks hooks;
    // The operator's request for the cycle stored last meets it stored already, and is told so.
    hooks.Offered_Again = [&state, requested](const QD_Cycle_Identity& read) {
        return requested ? QD_Is_Stored_Last(state, read) : QD_Offered_Again_Now(state, read);
    };
    if (!requested) {
        hooks.Offered_After_Wait = [&state](const QD_Cycle_Identity& read) {
            return QD_Offered_Again_After_Wait(state, read, QD_Import_Clock_Ms());
        };
        hooks.Standing = [&state](const QD_Cycle_Identity& read) {
            return QD_Take_Standing(state, read, QD_Import_Clock_Ms(), Wall_Clock_Ms() / 1000);
        };
    }
    hooks.Wait = &state.Wait;
    hooks.Share_Told_Wall_S = &state.Share_Told_Wall_S;
    hooks.Missing_Told = &state.Missing_Told;
    hooks.Counted_Before = fetch.Counted_Before || QD_Counted_Before(state, cycle);
    // Known before the cycle is first written anywhere: a stop after the store leaves it only to acknowledge.
    hooks.Before_Store = [machine, &state](const QD_Cycle_Identity& read) {
        state.Last_Stored = QD_Recorded_Cycle{read.Cycle, QD_Identity_Key(read.Start_Date, read.Start_Time),
                                              QD_Cycle_End::Stored};
        state.Last_Stored_Base_Name = QD_Kept_Name(read.Base_Name);
        state.Last_Stored_Read_Back = false;
        Save_QD_State(machine);
    };
    const Hand_Over_End end = Hand_Over_Finished_Cycle(
        handing, [&] { return Download_QD_Cycle(machine, cycle, file_base_name, &hooks); });
    // The share answered this import: a later outage is a new one, told again.
    if (!state.Wait.Share_Away_Since_Ms) state.Share_Told_Wall_S.reset();
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: 3269 stays as it is, so the machine offers the cycle again.
        s.Download_Ok_Request = s.Download_Ok_Request || requested;
        if (requested) state.Request_Agreed = cycle;
        if (hooks.Waited_On_By_Operator) Tell_Waiting_Behind(machine, state, cycle, finished);
        Save_QD_State(machine);
        return;
    }
    // What became of each number is recorded before 3269 is written past it.
    const bool given_up = end == Hand_Over_End::Given_Up_For_Good || hooks.Given_Up_By_Operator;
    QList<QD_Recorded_Cycle> dealt_with;
    for (const int32_t passed : fetch.Passed_Over) dealt_with.append({passed, {}, QD_Cycle_End::Given_Up});
    dealt_with.append({cycle,
                       hooks.Read.Base_Name.isEmpty() ? QString()
                                                      : QD_Identity_Key(hooks.Read.Start_Date, hooks.Read.Start_Time),
                       given_up ? QD_Cycle_End::Given_Up : QD_Cycle_End::Stored});
    QD_Record(state, dealt_with);
    // Given up now: the search after a restart does not fetch them again, should the write be lost
    // (a cycle stored is offered again, and acknowledged).
    for (const QD_Recorded_Cycle& dealt : dealt_with)
        if (dealt.End == QD_Cycle_End::Given_Up) state.Restart.News.removeAll(dealt.Cycle);
    Save_QD_State(machine);
    // A cycle given up is acknowledged all the same: the machine and the host both pass over it.
    // (Counted before the counter went back, or fetched ahead of lower numbers: 3269 is left as it is.)
    const bool unwritten = fetch.Counted_Before || fetch.Keep_3269;
    const bool acknowledged_now =
        unwritten || Write_Acknowledgement(machine, state, cycle, requested ? -1 : acknowledged, finished);
    if (end == Hand_Over_End::Given_Up_For_Good || hooks.Given_Up_By_Operator)
        Record_Given_Up(handing, acknowledged_now, unwritten);
    if (hooks.Given_Up_By_Operator && !acknowledged_now) state.Given_Up_Unacknowledged = cycle;
    Save_QD_State(machine);
    if (!fetch.Passed_Over.isEmpty())
        TraceLog_Always(s.Name + QStringLiteral(": cycles %1 given up by the operator's request for the last cycle, %2; ")
                                     .arg(QD_Cycle_Numbers_Text(fetch.Passed_Over))
                                     .arg(cycle) +
                        (acknowledged_now ? QStringLiteral("acknowledged to the machine, stored nowhere")
                                          : QStringLiteral("the acknowledgement failed")));
    if (end != Hand_Over_End::Archived) return;
    if (const auto path = Archive_File_Path(Archive_Kind::QD_Cycle, file_base_name)) Auto_Print_QD_Cycle(*path);
}
