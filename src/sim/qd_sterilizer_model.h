#pragma once
// A network-attached sterilizer: holding registers 3201 to 3325 over Modbus TCP, unit 1; its
// pressures, live and in its reports, are absolute (the others' are gauge). Register
// 3268 counts the cycles the machine has finished; the host writes the number of each cycle it has
// dealt with into 3269, the only register it may write. Any other register is refused. When given a
// folder, the machine leaves there the report and sample files of every cycle it finishes, before
// it counts the cycle in 3268.

#include <array>
#include <functional>
#include <vector>

#include "sim/qd_reports.h"
#include "sim/qd_truth.h"
#include "sim/sterilizer_cycle.h"

inline constexpr int kQD_Sim_First_Register = 3201;
inline constexpr int kQD_Sim_Register_Count = 125;
inline constexpr int kQD_Finished_Register = 3268;
inline constexpr int kQD_Acknowledged_Register = 3269;
inline constexpr int kQD_Unit = 1;

// How one cycle's files and count come out, in seconds after the cycle ends.
struct QD_Sim_Cycle_Plan {
    int Count_Delay = 0;    // 3268 counts it this late
    int Report_Delay = 0;   // its files come this late
    int Samples_Delay = 0;  // its sample file this long after its report; below 0 never
    int Cut_Seconds = 0;    // its report stands cut short this long first; below 0 for good
    bool No_Report = false; // its report never comes
};

// The sterilizing temperature of program `program` of the simulated network-attached sterilizer:
// its second program is for rubber at 121 degrees C, every other one at 134.
inline int QD_Sim_Program_Temperature(int program) { return program == 2 ? 121 : 134; }
// The name the simulated network-attached sterilizer gives program `program`.
inline QString QD_Sim_Program_Name(int program) {
    return QStringLiteral("PROGRAM %1 %2C").arg(program).arg(QD_Sim_Program_Temperature(program));
}

class QD_Sterilizer_Model final : public Sim_Machine {
public:
    QD_Sterilizer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing,
                        QString ip_address);

    QString Kind_Name() const override { return QStringLiteral("network-attached sterilizer"); }
    QString Link_Name() const override { return ip_address_; }
    const QString& IP_Address() const { return ip_address_; }

    // Function 3 and function 16 requests of unit `unit`, by register number.
    Sim_Answer Read_Registers(int32_t unit, int32_t first_register, int32_t count);
    Sim_Answer Write_Registers(int32_t unit, int32_t first_register, const std::vector<int32_t>& values);

    const Sterilizer_Cycle& Last_Cycle() const { return last_cycle_; }
    // Its counters go on at least after cycle `cycle_number` (one already in the host's archive), so
    // that no cycle it runs takes the number, and so the file, of one archived before. Set before
    // it runs.
    void Count_On_After(int32_t cycle_number);
    // The folder of this computer where the reports go (its share), and how they are named; an
    // empty folder keeps them to the machine.
    void Publish_Reports(const QString& folder, const QD_Sim_Layout& layout);
    // A machine that counts a cycle before its reports are on the share: they come `seconds` later
    // (until then the share holds nothing, or an earlier cycle's reports, under the number).
    void Publish_Reports_Late(int seconds) { report_delay_ = seconds; }
    // A machine that writes a cycle's reports first and counts it in 3268 `seconds` later.
    void Count_Late(int seconds) { count_delay_ = seconds; }
    // The next `count` writes of 3269 are answered as done and lost, as by a controller restarting.
    void Lose_Acknowledgements(int count) { lost_acknowledgements_ = count; }
    // Each cycle's plan, asked for as it ends (by its number); unset, the delays above.
    void Plan_Cycles(std::function<QD_Sim_Cycle_Plan(uint16_t number)> plan) { plan_ = std::move(plan); }
    // Called with each write of 3269 the host makes, before it takes effect (`taken` false) and
    // after (true): a test stops the program there.
    std::function<void(uint16_t value, bool taken)> Host_Write_Hook;
    // What the machine really did.
    QD_Truth& Truth() { return truth_; }
    const QD_Truth& Truth() const { return truth_; }
    // The machine's clock, in seconds since the epoch: the time of everything in its truth.
    int64_t Second() const { return Clock_Time().toSecsSinceEpoch(); }
    // The name a cycle's report or sample file takes on the share.
    QString Report_Name(int number) const;
    QString Samples_Name(int number) const;

    // A register number, such as "3269".
    std::optional<Sim_Address> Parse_Address(const QString& text) const override;
    std::optional<int32_t> Peek(const Sim_Address& where) const override;
    bool Poke(const Sim_Address& where, int32_t value) override;

protected:
    // The host makes the code from register 3201 and the factory number; the machine knows the number.
    QString Make_Code(int work_order) const override {
        return QStringLiteral("%1").arg(work_order % 65536, 5, 10, QChar(u'0'));
    }
    void On_Refused() override {}
    void On_Accepted() override;
    void On_Second() override;
    void On_Finished(bool ok) override;
    // The host acknowledges by cycle number; the machine never waits for it.
    bool Waiting_For_Host() const override { return false; }
    bool Acknowledged_By_Write() const override { return true; }

private:
    QString Program_Name() const { return QD_Sim_Program_Name(Order().Program); }
    uint16_t& Register(int number) { return registers_[static_cast<size_t>(number - kQD_Sim_First_Register)]; }
    void Put(int number, int64_t value) { Register(number) = static_cast<uint16_t>(value); }
    void Put_Text(int first_register, int register_count, const QString& text);
    void Publish_Due();
    void Publish_File(const QString& name, const QByteArray& bytes, const QString& holds);

    QString ip_address_;
    QString report_folder_;
    QD_Sim_Layout report_layout_;
    std::array<uint16_t, kQD_Sim_Register_Count> registers_{};
    Sterilizer_Cycle running_;
    Sterilizer_Cycle last_cycle_;
    int report_delay_ = 0;
    int lost_acknowledgements_ = 0;
    int count_delay_ = 0;
    struct Late_Count {
        QDateTime Due;
        uint16_t Number = 0;
        QString Key;
    };
    std::vector<Late_Count> late_counts_;
    struct Late_File {
        QDateTime Due;
        QString Name;
        QByteArray Bytes;
        QString Holds;
    };
    std::vector<Late_File> late_files_;
    std::function<QD_Sim_Cycle_Plan(uint16_t)> plan_;
    QD_Truth truth_;
};

// A report's identity as the host's archive records it: "DDMMYY hhmmss" of its start.
QString QD_Sim_Key(const QD_Sim_Cycle& cycle);
