#include "core/links/qd_handshake.h"

#include <array>
#include <map>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_import.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/trace_log.h"
#include "core/common/texts.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/link_state.h"
#include "core/links/modbus_registers.h"
#include "core/links/polling_window.h"
#include "core/links/qd_cycle_memory.h"
#include "core/links/qd_fetch_rule.h"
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

// By machine: the cycle the operator gave up after waiting for its report, while its
// acknowledgement has failed: offered again, it is only acknowledged again.
std::map<int16_t, int32_t> given_up_unacknowledged;
// By machine: the last cycle whose request the operator agreed to, while it waits to be stored.
std::map<int16_t, int32_t> requests_agreed;

// By machine: the cycle whose waiting cycles the operator was told about.
std::map<int16_t, int32_t> waiting_told;

// The operator chose to wait on for `cycle`'s report: the cycles counted after it are named once.
void Tell_Waiting_Behind(int16_t machine, int32_t cycle, int32_t finished) {
    if (const auto told = waiting_told.find(machine); told != waiting_told.end() && told->second == cycle) return;
    waiting_told[machine] = cycle;
    if (cycle == finished) return;
    QList<int32_t> behind;
    for (int32_t later = (cycle + 1) % 65536; behind.size() < 1000 && later != (finished + 1) % 65536;
         later = (later + 1) % 65536)
        behind.append(later);
    if (behind.size() >= 1000) return;  // 3268 went back below it: nothing counted waits behind it
    Tell_Operator(Get_Text(698).arg(Sterilizers[machine].Name, QD_Cycle_Numbers_Text(behind), QString::number(cycle)),
                  Icon_Exclamation);
}

const QString kRequest_Topic = QStringLiteral("request for the last cycle");

// Whether the operator agreed to the machine's request for its last cycle `cycle`, which passes
// over `passed_over`. Asked once, without holding the polls: the request waits for the answer,
// which counts at a later poll only while it answers the very question this poll would ask (the
// same cycle, the same cycles passed over); No drops the request.
bool Request_Agreed(int16_t machine, int32_t cycle, const QList<int32_t>& passed_over) {
    Sterilizer_Record& s = Sterilizers[machine];
    const QString question = Get_Text(649).arg(s.Name, QString::number(cycle), QD_Cycle_Numbers_Text(passed_over));
    const auto answer = Take_Machine_Answer(QD_Question_Machine(machine), kRequest_Topic);
    if (answer && answer->Text == question && answer->Choice != kNot_Answered) {
        if (answer->Choice != 0)
            TraceLog_Always(s.Name + QStringLiteral(": the request for the last cycle, %1, dropped by the operator").arg(cycle));
        return answer->Choice == 0;
    }
    s.Download_Ok_Request = true;
    Ask_Machine_Question({QD_Question_Machine(machine), kRequest_Topic, question, Yes_No_Choices(), Icon_Question, 0});
    return false;
}

}  // namespace

int Acknowledge_QD_Cycle(int16_t machine, int32_t cycle) {
    const std::array<int16_t, 1> value{Unsigned_To_Register(cycle)};
    std::array<uint8_t, 2> bytes{};
    Registers_To_Bytes(value, bytes, 1);
    int32_t error = _mbusMaster_writeMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_Ack_Register, bytes, 1);
    const Asking_About_Cycle asking(Sterilizers[machine].Name, Cycle_Number_Line(cycle));
    while (error != Link_Ok) {
        const bool again =
            Ask_About_Cycle(Get_Text(384.5).replace(QLatin1String("%s"), QString::number(kQD_Ack_Register)), Icon_Critical);
        Lift_Link_Silences();  // the operator has seen the failure: what follows is a new attempt
        if (!again) return 1;
        // A connection the machine dropped (or one left in doubt by a late answer) carries nothing more.
        const bool connection_lost =
            error == Link_Error_Dropped || error == Link_Error_Time_Out || error == Link_Error_Not_Open;
        error = connection_lost ? Connect_QD_Sterilizer(Sterilizers[machine]) : Link_Ok;
        if (error == Link_Ok)
            error = _mbusMaster_writeMultipleRegisters(Modbus_Protocol, kQD_Slave, kQD_Ack_Register, bytes, 1);
    }
    return 0;
}

void Reset_QD_Handshakes() {
    given_up_unacknowledged.clear();
    requests_agreed.clear();
    waiting_told.clear();
}

void Serve_QD_Handshake(int16_t machine, std::span<const int16_t> registers) {
    Sterilizer_Record& s = Sterilizers[machine];
    const int32_t finished = Counter(registers, kQD_Finished_Register);
    const int32_t acknowledged = Counter(registers, kQD_Ack_Register);
    Note_QD_Acknowledged_Read(machine, acknowledged);
    // While a question about this machine stands open its cycles wait for the answer in their place,
    // and its request with them: nothing is fetched or acknowledged.
    if (Machine_Question_Open(QD_Question_Machine(machine))) return;
    const bool requested = s.Download_Ok_Request;
    // A request fetches the last finished cycle again; older ones still pending are acknowledged with it.
    s.Download_Ok_Request = false;
    const QD_Fetch fetch = QD_Cycle_To_Fetch(machine, finished, acknowledged, requested);
    if (!fetch.Cycle) {
        Forget_Offered_Cycle(Machine_Family::Sterilizers, machine);
        return;
    }
    const int32_t cycle = *fetch.Cycle;

    const Polling_Timer_Pause pause;
    // The cycle number tells one offered cycle from the next: a waiting one gives way to it.
    const Handing_Machine handing{Machine_Family::Sterilizers, machine, s.Name, QStringLiteral("cycle %1").arg(cycle),
                                  true, requested, Cycle_Number_Line(cycle)};
    if (const auto given_up = given_up_unacknowledged.find(machine); given_up != given_up_unacknowledged.end()) {
        const bool again = given_up->second == cycle && !requested;
        given_up_unacknowledged.erase(given_up);
        if (again) {
            const bool acknowledged_now = Acknowledge_QD_Cycle(machine, cycle) == 0;
            if (acknowledged_now) Note_QD_Cycle_Written(machine, cycle);
            if (acknowledged_now) Record_Given_Up(handing, true);
            else given_up_unacknowledged[machine] = cycle;
            return;
        }
    }
    // Asked once: a request agreed to that waits for its cycle's report is not asked again.
    const auto agreed = requests_agreed.find(machine);
    const bool asked = requested && agreed != requests_agreed.end() && agreed->second == cycle;
    requests_agreed.erase(machine);
    if (fetch.Passed_Over.isEmpty() || asked) {
        Drop_Machine_Question(QD_Question_Machine(machine), kRequest_Topic);
    } else if (!Request_Agreed(machine, cycle, fetch.Passed_Over)) {
        return;
    }
    QString file_base_name;
    QD_Import_Hooks hooks;
    // The operator's request for the cycle stored last meets it stored already, and is told so.
    hooks.Offered_Again = [machine, requested](const QD_Cycle_Identity& read) {
        return requested ? Is_QD_Cycle_Stored_Last(machine, read) : QD_Offered_Again_Now(machine, read);
    };
    if (!requested) {
        hooks.Offered_After_Wait = [machine](const QD_Cycle_Identity& read) {
            return QD_Offered_Again_After_Wait(machine, read);
        };
        hooks.Left_From_Before = [machine](const QD_Cycle_Identity& read) {
            return QD_Report_Left_From_Before(machine, read);
        };
    }
    hooks.Before_Store = [machine](const QD_Cycle_Identity& read) { Remember_QD_Storing(machine, read); };
    const Hand_Over_End end = Hand_Over_Finished_Cycle(
        handing, [&] { return Download_QD_Cycle(machine, cycle, file_base_name, &hooks); });
    if (end == Hand_Over_End::Kept_Offered) {
        // Stored nowhere: 3269 stays as it is, so the machine offers the cycle again.
        s.Download_Ok_Request = requested;
        if (requested) requests_agreed[machine] = cycle;
        if (hooks.Waited_On_By_Operator) Tell_Waiting_Behind(machine, cycle, finished);
        return;
    }
    // What became of each number is recorded before 3269 is written past it.
    const bool given_up = end == Hand_Over_End::Given_Up_For_Good || hooks.Given_Up_By_Operator;
    QList<QD_Recorded_Cycle> dealt_with;
    for (const int32_t passed : fetch.Passed_Over) dealt_with.append({passed, {}, {}, QD_Cycle_End::Given_Up});
    dealt_with.append({cycle, hooks.Read.Start_Date, hooks.Read.Start_Time,
                       given_up ? QD_Cycle_End::Given_Up : QD_Cycle_End::Stored});
    Record_QD_Cycles(machine, dealt_with);
    // A cycle given up is acknowledged all the same: the machine and the host both pass over it.
    const bool acknowledged_now = Acknowledge_QD_Cycle(machine, cycle) == 0;
    if (acknowledged_now) Note_QD_Cycle_Written(machine, cycle);
    if (end == Hand_Over_End::Given_Up_For_Good || hooks.Given_Up_By_Operator) Record_Given_Up(handing, acknowledged_now);
    if (hooks.Given_Up_By_Operator && !acknowledged_now) given_up_unacknowledged[machine] = cycle;
    if (!fetch.Passed_Over.isEmpty())
        TraceLog_Always(s.Name + QStringLiteral(": cycles %1 given up by the operator's request for the last cycle, %2; ")
                                     .arg(QD_Cycle_Numbers_Text(fetch.Passed_Over))
                                     .arg(cycle) +
                        (acknowledged_now ? QStringLiteral("acknowledged to the machine, stored nowhere")
                                          : QStringLiteral("the acknowledgement failed")));
    if (end != Hand_Over_End::Archived) return;
    if (const auto path = Archive_File_Path(Archive_Kind::QD_Cycle, file_base_name)) Auto_Print_QD_Cycle(*path);
}
