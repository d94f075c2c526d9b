#pragma once
// What every simulated machine shares: a name and place in the settings, the faults it is told to
// show, and the work-order cycle it runs on a clock. A machine takes a work order after an idle
// pause, accepts or refuses it, runs the cycle, reports it finished OK or failed, and, when its
// handshake is on, waits until the host has reset the finished event before the next work order.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/faults.h"

// Work orders are numbered with five digits in their codes and network-attached sterilizers count
// cycles in one 16-bit register: a first work order up to this leaves room for thousands more.
inline constexpr int kMax_First_Work_Order = 60000;

struct Machine_Timing {
    // Seconds to the first work order; below zero the machine took it before the plant came up and
    // is that far into its cycle (with every second of it recorded) when the plant starts.
    double First_Start = 10;
    double Cycle_Seconds = 180;  // a whole cycle, from the accepted work order to its end
    double Idle_Seconds = 30;    // from the end of a cycle (or a refusal) to the next work order
    // Sterilizer work orders come from the ward's software ("C" codes, whose files it creates) with
    // every third cycle started at the machine without one ("ZZ"); otherwise every code is "ZZ".
    bool Ward_Work_Orders = false;
    // The number of the machine's first work order: a plant started again goes on numbering where
    // the one before left off, so no cycle goes into the file of an earlier one.
    int First_Work_Order = 1;
    // Every this many cycles of a machine, one fails (its alarm comes up on the plateau).
    int Fail_Every = 5;
};

struct Work_Order {
    int Number = 0;  // the machine's work orders counted from 1
    QString Code;
    QString First_Name;
    QString Surname;
    int Program = 0;
    bool Refused = false;
    bool Fails = false;  // the cycle will end failed
};

enum class Cycle_State { Idle, Running, Holding };

// The answer of a machine to one request from a link.
struct Sim_Answer {
    Delivery How = Delivery::Now;
    int32_t Status = 0;  // 0 done, else a Link_Error
    std::vector<int32_t> Values;
};

class Sim_Machine {
public:
    Sim_Machine(QString id, QString name, int number, bool handshake, const Machine_Timing& timing);
    virtual ~Sim_Machine() = default;
    Sim_Machine(const Sim_Machine&) = delete;
    Sim_Machine& operator=(const Sim_Machine&) = delete;

    // "S1".. for sterilizers and "W1".. for washers, by their place in the settings.
    const QString& Id() const { return id_; }
    const QString& Name() const { return name_; }
    int Number() const { return number_; }
    virtual QString Kind_Name() const = 0;
    // Where the machine is reached: "COM2 station 5", "127.0.0.21", ...
    virtual QString Link_Name() const = 0;

    Fault_Plan& Faults() { return faults_; }

    // Runs the machine up to `now` (seconds), one simulated second at a time.
    void Update(double now);
    // The plant's clock at the last Update, to the fraction of a second.
    double Now() const { return now_; }
    Cycle_State State() const { return state_; }
    const Work_Order& Order() const { return order_; }
    int Finished_Cycles() const { return finished_cycles_; }
    // Seconds into the running cycle and seconds left (0 when idle).
    double Elapsed() const;
    double Remaining() const;
    // 0 to 1 through the running cycle.
    double Fraction() const;
    const Machine_Timing& Timing() const { return timing_; }
    bool Handshake() const { return handshake_; }

    // The factory number the machine reports in its cycle records (the settings' one).
    const QString& Factory_Number() const { return factory_number_; }
    void Set_Factory_Number(const QString& factory_number) { factory_number_ = factory_number; }

    // The date and time the machine's own clock shows at simulated second 0; by default a fixed
    // day, so that tests see the same records every time (the demo sets the wall clock's).
    void Set_Calendar_Origin(const QDateTime& origin) { calendar_origin_ = origin; }
    // The machine's clock at the second last run.
    QDateTime Clock_Time() const;

    // Memory by address (control commands and tests); parsing follows the machine's kind.
    virtual std::optional<Sim_Address> Parse_Address(const QString& text) const = 0;
    virtual std::optional<int32_t> Peek(const Sim_Address& where) const = 0;
    virtual bool Poke(const Sim_Address& where, int32_t value) = 0;
    // One line about the machine's state, for the console and the control socket.
    QString Describe() const;
    // What happened since the last call (work orders, cycle ends, the host's resets), oldest first.
    QStringList Take_Events();

protected:
    virtual void On_Refused() = 0;
    virtual void On_Accepted() = 0;
    virtual void On_Second() = 0;  // every simulated second: live values into memory
    virtual void On_Finished(bool ok) = 0;
    // True while the finished cycle's event has not been reset by the host.
    virtual bool Waiting_For_Host() const = 0;
    // True when the host acknowledges by writing a cycle number, which the model logs itself, rather
    // than by resetting the event the machine waits on.
    virtual bool Acknowledged_By_Write() const { return false; }
    virtual QString Make_Code(int work_order) const;

    // Applies the call faults to one request: nothing (serve it), or the answer to give instead.
    std::optional<Sim_Answer> Fault_For_Call(bool write);
    // Notes what happened, for Take_Events.
    void Log(const QString& event);
    // The value a read gives at this place: a pending corruption once, else `value`.
    int32_t Read_Value(const Sim_Address& where, int32_t value) {
        return faults_.Take_Corruption(where).value_or(value);
    }

private:
    void Step(int64_t second);

    QString id_;
    QString name_;
    int number_ = 0;
    bool handshake_ = false;
    Machine_Timing timing_;
    Fault_Plan faults_;
    QString factory_number_;
    QDateTime calendar_origin_;
    Cycle_State state_ = Cycle_State::Idle;
    Work_Order order_;
    int64_t first_second_ = 0;  // the first simulated second run
    int64_t second_ = -1;       // the last simulated second run
    double now_ = 0;
    double next_order_at_ = 0;
    double started_at_ = 0;
    int finished_cycles_ = 0;
    QStringList events_;
};

// The fixed day the machines' clocks start from unless told otherwise: 15 March 2024, 08:00:00
// (kept in UTC so that no daylight-saving change ever shifts it).
QDateTime Default_Calendar_Origin();

// The operators the simulated machines take turns with.
void Operator_For(int work_order, QString& first_name, QString& surname);
