/*
 * Runs the work-order cycle every simulated machine shares on the simulated clock. Update steps
 * one whole second at a time, and each Step moves the Idle, Running, Holding states and then calls
 * On_Second. The kind's hooks (On_Refused, On_Accepted, On_Finished, Waiting_For_Host) keep its
 * own memory in step. Work orders get their number, code, operator, program, refusal and failure
 * here. Planned call faults become the answer a link gives, and events wait in a bounded list for
 * Take_Events.
 */
#include "sim/sim_machine.h"

#include <algorithm>
#include <cmath>

#include "platform/link_errors.h"

namespace {

// A single step of the clock covers at most a day; a longer jump only moves the clock.
constexpr int64_t kMax_Catch_Up_Seconds = 86400;

// Every seventh work order of a run is refused, so a demo shows every event.
constexpr int kRefuse_Every = 7;

}  // namespace

void Operator_For(int work_order, QString& first_name, QString& surname) {
    static const char* const kFirst[] = {"MARIO", "ANNA", "LUCA", "SARA"};
    static const char* const kLast[] = {"ROSSI", "BIANCHI", "VERDI", "NERI"};
    // The operator follows the work order in turns of four: order 6 gives index 2, LUCA VERDI; a
    // negative order falls back to the first.
    const int i = work_order >= 0 ? work_order % 4 : 0;
    first_name = QString::fromLatin1(kFirst[i]);
    surname = QString::fromLatin1(kLast[i]);
}

QDateTime Default_Calendar_Origin() { return QDateTime(QDate(2024, 3, 15), QTime(8, 0, 0), Qt::UTC); }

Sim_Machine::Sim_Machine(QString id, QString name, int number, bool handshake, const Machine_Timing& timing)
    : id_(std::move(id)),
      name_(std::move(name)),
      number_(number),
      handshake_(handshake),
      timing_(timing),
      calendar_origin_(Default_Calendar_Origin()),
      first_second_(std::min<int64_t>(static_cast<int64_t>(std::floor(timing.First_Start)), 0)),
      second_(first_second_ - 1),
      next_order_at_(timing.First_Start) {
    // One below the first work order (at least 1), because the first Idle step adds one.
    order_.Number = std::max(timing.First_Work_Order, 1) - 1;
}

// Before any second has run, second_ is below first_second_, so the clock shows the first second.
QDateTime Sim_Machine::Clock_Time() const { return calendar_origin_.addSecs(std::max(second_, first_second_)); }

QString Sim_Machine::Make_Code(int work_order) const {
    // With ward work orders and machine number 3, order 7 gives "C0300007" and order 9, a multiple
    // of three, gives "ZZ0300009".
    const bool ward = timing_.Ward_Work_Orders && work_order % 3 != 0;
    return QLatin1String(ward ? "C" : "ZZ") + QStringLiteral("%1%2").arg(number_ % 100, 2, 10, QChar(u'0')).arg(work_order % 100000, 5, 10, QChar(u'0'));
}

void Sim_Machine::Update(double now) {
    // now_ never goes back, and an earlier or same-second time runs nothing.
    now_ = std::max(now_, now);
    const auto target = static_cast<int64_t>(std::floor(now));
    if (target <= second_) return;
    int64_t from = second_ + 1;
    // A jump from 0 to 100000 runs only seconds 13600 to 100000.
    if (target - from > kMax_Catch_Up_Seconds) from = target - kMax_Catch_Up_Seconds;
    for (int64_t s = from; s <= target; ++s) {
        second_ = s;
        Step(s);
    }
}

void Sim_Machine::Step(int64_t second) {
    const auto t = static_cast<double>(second);
    switch (state_) {
        case Cycle_State::Idle:
            if (t >= next_order_at_) {
                Work_Order next;
                next.Number = order_.Number + 1;
                next.Code = Make_Code(next.Number);
                Operator_For(next.Number, next.First_Name, next.Surname);
                // Programs take turns 1 to 3: order 4 gives program 2.
                next.Program = 1 + next.Number % 3;
                // Counted from the run's first work order, which is never refused: it is the one the
                // demo shows finishing in its first minute.
                next.Refused = (next.Number - timing_.First_Work_Order + 1) % kRefuse_Every == 0;
                // Failure counts finished cycles, not work orders: with Fail_Every 5 the fifth,
                // tenth, ... cycle to finish fails, and a refused order never fails.
                next.Fails = !next.Refused && (finished_cycles_ + 1) % timing_.Fail_Every == 0;
                order_ = next;
                if (order_.Refused) {
                    Log(QStringLiteral("work order %1 refused").arg(order_.Code));
                    On_Refused();
                    // A refusal stays Idle and waits the idle pause before the next order.
                    next_order_at_ = t + timing_.Idle_Seconds;
                } else {
                    state_ = Cycle_State::Running;
                    started_at_ = t;
                    Log(QStringLiteral("work order %1 accepted, program %2, operator %3 %4")
                            .arg(order_.Code, QString::number(order_.Program), order_.First_Name, order_.Surname));
                    On_Accepted();
                }
            }
            break;
        case Cycle_State::Running:
            // The cycle ends at the first whole second at least Cycle_Seconds after its start.
            if (t - started_at_ >= timing_.Cycle_Seconds) {
                ++finished_cycles_;
                state_ = Cycle_State::Holding;
                Log(QStringLiteral("cycle of %1 finished %2")
                        .arg(order_.Code, order_.Fails ? QStringLiteral("FAILED") : QStringLiteral("OK")));
                On_Finished(!order_.Fails);
            }
            break;
        case Cycle_State::Holding:
            // Without a handshake, or while the model does not wait, Holding lasts a single step,
            // and the idle pause counts from that second.
            if (!handshake_ || !Waiting_For_Host()) {
                if (handshake_ && !Acknowledged_By_Write()) Log(QStringLiteral("the host has reset the finished event"));
                state_ = Cycle_State::Idle;
                next_order_at_ = t + timing_.Idle_Seconds;
            }
            break;
    }
    // Called after the state changes, so the model's live values see the new state.
    On_Second();
}

double Sim_Machine::Elapsed() const {
    if (state_ != Cycle_State::Running) return 0;
    // Clamped so a long step or a zero-length cycle never gives more than Cycle_Seconds or less
    // than 0.
    return std::clamp(static_cast<double>(second_) - started_at_, 0.0, timing_.Cycle_Seconds);
}

double Sim_Machine::Remaining() const { return state_ == Cycle_State::Running ? timing_.Cycle_Seconds - Elapsed() : 0; }

double Sim_Machine::Fraction() const {
    // A zero-length cycle gives 0 rather than dividing by zero.
    return state_ == Cycle_State::Running && timing_.Cycle_Seconds > 0 ? Elapsed() / timing_.Cycle_Seconds : 0;
}

std::optional<Sim_Answer> Sim_Machine::Fault_For_Call(bool write) {
    // Each call takes the next planned fault. Fail gives a refused status delivered now, and every
    // other kind keeps status 0 and changes only how the answer is delivered.
    const auto fault = faults_.Next_Call(write);
    if (!fault) return std::nullopt;
    Sim_Answer answer;
    switch (*fault) {
        case Call_Fault_Kind::Fail: answer.Status = Link_Error_Refused; break;
        case Call_Fault_Kind::Late: answer.How = Delivery::Late; break;
        case Call_Fault_Kind::Drop: answer.How = Delivery::Drop; break;
        case Call_Fault_Kind::Silent: answer.How = Delivery::Silent; break;
        case Call_Fault_Kind::Garbage: answer.How = Delivery::Garbage; break;
        case Call_Fault_Kind::Bad_Crc: answer.How = Delivery::Bad_Crc; break;
        case Call_Fault_Kind::Near_Late: answer.How = Delivery::Near; break;
        case Call_Fault_Kind::Noise_Late: answer.How = Delivery::Noise_Then_Late; break;
        case Call_Fault_Kind::Bad_Crc_Late: answer.How = Delivery::Bad_Crc_Then_Late; break;
        case Call_Fault_Kind::Held: answer.How = Delivery::Held; break;
    }
    return answer;
}

void Sim_Machine::Log(const QString& event) {
    // Nobody may be reading the events (tests); the newest ones are the ones worth keeping.
    constexpr qsizetype kKept = 100;
    // At 100 events the oldest is dropped, so the list never grows past 100.
    if (events_.size() == kKept) events_.removeFirst();
    events_ << event;
}

QStringList Sim_Machine::Take_Events() {
    QStringList taken;
    // The swap leaves the kept events empty for the next call.
    taken.swap(events_);
    return taken;
}

QString Sim_Machine::Describe() const {
    const char* state = state_ == Cycle_State::Idle ? "idle" : state_ == Cycle_State::Running ? "running" : "holding";
    return QStringLiteral("%1 %2 (%3, %4): %5, work order %6 %7, %8 cycles finished")
        .arg(id_, name_, Kind_Name(), Link_Name(), QString::fromLatin1(state), QString::number(order_.Number),
             order_.Code.isEmpty() ? QStringLiteral("-") : order_.Code, QString::number(finished_cycles_));
}
