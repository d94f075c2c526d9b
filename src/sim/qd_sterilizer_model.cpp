/*
 * Simulates a network-attached sterilizer as a block of 16-bit registers read and written over
 * Modbus-style calls. Each second, On_Second publishes files and counts whose time has come, then
 * refreshes the live values. On_Finished turns the recorded cycle into report and sample XML,
 * queues the files in late_files_ by due time, and either bumps the finished-cycle register at
 * once or queues the count in late_counts_. The host reads the finished register and acknowledges
 * by writing the acknowledged register. truth_ records every read, write, count, file and direct
 * change.
 */
#include "sim/qd_sterilizer_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/archive/qd_cycle_file.h"
#include "core/common/code_page.h"
#include "platform/link_errors.h"

namespace {

// 64-bit arithmetic keeps first + count from overflowing. A count of 0 fails, and a range ending
// on the last register gives first + count equal to the limit exactly.
bool Registers_Exist(int64_t first, int64_t count) {
    return count >= 1 && first >= kQD_Sim_First_Register &&
           first + count <= kQD_Sim_First_Register + kQD_Sim_Register_Count;
}

Sim_Answer Refused() {
    Sim_Answer answer;
    answer.Status = Link_Error_Refused;
    return answer;
}

constexpr double kMillibar_Per_Bar = 1000.0;

// The machine measures its pressures against vacuum, not against the air.
double Absolute_Millibar(double gauge_bar) { return std::round(Absolute_Pressure(gauge_bar) * kMillibar_Per_Bar); }
constexpr int kEvent_Change_Of_Phase = 3;
constexpr int kEvent_Timing_Ended = 8;
constexpr int kEvent_Alarm = 9;
constexpr int kLow_Temperature_Alarm = 1;
constexpr int kFailed_Result = 1;

QString Phase_Group(int phase) {
    static const char* const kGroups[] = {"WAI", "PRE", "PRE", "STE", "DRY", "END"};
    return QString::fromLatin1(phase >= 0 && phase <= 5 ? kGroups[phase] : "???");
}

// Command, Alarm and Alarm_Text stay at zero or empty for the caller to set. F0 is kept to one
// decimal, so 12.34 becomes 12.3.
QD_Sim_Event Event_Of(const QDateTime& time, int id, const Sterilizer_Live& live, double f0) {
    QD_Sim_Event event;
    event.Time = time;
    event.Event_ID = id;
    event.Phase_Group = Phase_Group(live.Phase);
    event.Phase = live.Phase;
    event.TE22 = live.Chamber_Temp;
    event.PT11 = Absolute_Millibar(live.Chamber_Pressure);
    event.Fo_Control = std::round(f0 * 10) / 10;  // as the controller shows it
    return event;
}

// The reports of a cycle the machine has run: a sample a second, an event at each change of phase
// and when the alarm comes up, and the end of the timing with the F0 the cycle reached.
QD_Sim_Cycle Reported_Cycle(const Sterilizer_Cycle& cycle, const QString& serial, int32_t number,
                            const QString& program_name) {
    // Samples are one second apart, so sample n is stamped Start + n seconds.
    QD_Sim_Cycle report;
    report.Serial = serial;
    report.Cycle_Number = number;
    report.Program_Number = cycle.Order.Program;
    report.Program = program_name;
    report.Start = cycle.Start;
    report.End = cycle.End;
    report.Operator = cycle.Order.First_Name + u' ' + cycle.Order.Surname;
    report.Result = cycle.Ok ? 0 : kFailed_Result;
    int phase = -1;
    bool alarm = false;
    double f0 = 0;
    for (size_t n = 0; n < cycle.Samples.size(); ++n) {
        const Sterilizer_Live& live = cycle.Samples[n];
        const QDateTime time = cycle.Start.addSecs(static_cast<qint64>(n));
        // Each one-second sample adds 10^((T − 121.1)/10)/60 minutes of F0: at 121.1 °C that is
        // 1/60, at 131.1 °C it is 10/60. Ster_Temp ends as the highest setpoint seen.
        f0 += std::pow(10.0, (live.Chamber_Temp - 121.1) / 10.0) / 60.0;
        report.Ster_Temp = std::max(report.Ster_Temp, live.Chamber_Temp_Set);
        // phase starts at -1, so the first sample always yields a change-of-phase event.
        if (live.Phase != phase) report.Events.append(Event_Of(time, kEvent_Change_Of_Phase, live, f0));
        // Only a rising alarm makes an event: an alarm held over many samples gives one, and one
        // that clears and comes back gives another.
        if (live.Alarm && !alarm) {
            QD_Sim_Event event = Event_Of(time, kEvent_Alarm, live, f0);
            event.Alarm = kLow_Temperature_Alarm;
            event.Alarm_Text = QStringLiteral("LOW TEMPERATURE");
            report.Events.append(event);
        }
        phase = live.Phase;
        alarm = live.Alarm;
        report.Samples.append({time, live.Chamber_Temp, Absolute_Millibar(live.Chamber_Pressure), live.Recorder_Temp,
                               Absolute_Millibar(live.Recorder_Pressure)});
    }
    // With no samples, the closing event carries a default live state and an F0 of 0.
    const Sterilizer_Live last = cycle.Samples.empty() ? Sterilizer_Live{} : cycle.Samples.back();
    report.Events.append(Event_Of(cycle.End, kEvent_Timing_Ended, last, f0));
    return report;
}

}  // namespace

// counted = max(First_Work_Order, 1) − 1, so a first work order of 40 gives 39 and the next
// finished cycle is 40; 0 or 1 gives 0. Both counters start equal, so nothing waits for
// acknowledgement. On_Second fills the registers before the first call.
QD_Sterilizer_Model::QD_Sterilizer_Model(QString id, QString name, int number, bool handshake,
                                         const Machine_Timing& timing, QString ip_address)
    : Sim_Machine(std::move(id), std::move(name), number, handshake, timing), ip_address_(std::move(ip_address)) {
    // A machine keeps its cycle counters when it is switched off: they go on from the work orders
    // of a plant run before.
    const auto counted = static_cast<uint16_t>(std::max(timing.First_Work_Order, 1) - 1);
    Register(kQD_Finished_Register) = counted;
    Register(kQD_Acknowledged_Register) = counted;
    On_Second();
}

// Faults come before the unit and range checks. Each value passes through Read_Value with its
// register's stored contents.
Sim_Answer QD_Sterilizer_Model::Read_Registers(int32_t unit, int32_t first_register, int32_t count) {
    if (auto fault = Fault_For_Call(false)) return *fault;
    if (unit != kQD_Unit || !Registers_Exist(first_register, count)) return Refused();
    Sim_Answer answer;
    for (int32_t r = first_register; r < first_register + count; ++r)
        answer.Values.push_back(static_cast<uint16_t>(Read_Value({0, r}, Register(r))));
    // The read range [first, first + count) covers the acknowledged register, so truth_ records
    // both counters as the host saw them.
    if (first_register <= kQD_Acknowledged_Register && first_register + count > kQD_Acknowledged_Register)
        truth_.Read(Second(), Register(kQD_Finished_Register), Register(kQD_Acknowledged_Register));
    return answer;
}

// Only a single-register write to the acknowledged register is accepted. The hook hears of every
// such attempt before faults with false, and again with true once it is applied. truth_ records
// each attempt, marked false when the register was left unchanged.
Sim_Answer QD_Sterilizer_Model::Write_Registers(int32_t unit, int32_t first_register,
                                                const std::vector<int32_t>& values) {
    const bool ack = first_register == kQD_Acknowledged_Register && values.size() == 1;
    const auto value = ack ? static_cast<uint16_t>(values[0]) : uint16_t{0};
    if (ack && Host_Write_Hook) Host_Write_Hook(value, false);
    if (auto fault = Fault_For_Call(true)) {
        if (ack) truth_.Write(Second(), value, false);
        return *fault;
    }
    if (unit != kQD_Unit || !ack || Faults().Refuses_Writes()) {
        if (ack) truth_.Write(Second(), value, false);
        return Refused();
    }
    // A lost acknowledgement answers success but leaves the register as it was, so the host's next
    // read still shows the old value. Each loss uses up one of the count.
    if (lost_acknowledgements_ > 0) {
        --lost_acknowledgements_;
        truth_.Write(Second(), value, false);
        Log(QStringLiteral("the host's write of 3269 (%1) is lost").arg(values[0]));
        return Sim_Answer{};
    }
    Register(kQD_Acknowledged_Register) = value;
    truth_.Write(Second(), value, true);
    Log(QStringLiteral("the host has reset the finished event"));
    if (Host_Write_Hook) Host_Write_Hook(value, true);
    return Sim_Answer{};
}

// The address is a decimal register number; the unit is always 0.
std::optional<Sim_Address> QD_Sterilizer_Model::Parse_Address(const QString& text) const {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || !Registers_Exist(number, 1)) return std::nullopt;
    return Sim_Address{0, number};
}

std::optional<int32_t> QD_Sterilizer_Model::Peek(const Sim_Address& where) const {
    if (where.Unit != 0 || !Registers_Exist(where.Address, 1)) return std::nullopt;
    return registers_[static_cast<size_t>(where.Address - kQD_Sim_First_Register)];
}

// Before the finished counter is set directly, queued counts are applied in order so each is
// recorded; the poked value then overwrites them. Old and new values are recorded for changes to
// either counter only.
bool QD_Sterilizer_Model::Poke(const Sim_Address& where, int32_t value) {
    if (where.Unit != 0 || !Registers_Exist(where.Address, 1)) return false;
    // Cycles ended and not counted yet are counted before the counter is set anew.
    if (where.Address == kQD_Finished_Register)
        for (const Late_Count& late : std::exchange(late_counts_, {})) {
            Register(kQD_Finished_Register) = late.Number;
            truth_.Count(late.Number, late.Key, Second());
        }
    if (where.Address == kQD_Finished_Register || where.Address == kQD_Acknowledged_Register)
        truth_.Change(Second(), where.Address, Register(where.Address), static_cast<uint16_t>(value));
    Register(where.Address) = static_cast<uint16_t>(value);
    return true;
}

// Never lowers the counter, and keeps the cycle number within uint16. A register at 10 with cycle
// 7 stays 10; cycle 70000 gives 65535. Both counters are set equal.
void QD_Sterilizer_Model::Count_On_After(int32_t cycle_number) {
    const auto counted = static_cast<uint16_t>(
        std::max<int32_t>(Register(kQD_Finished_Register), std::clamp<int32_t>(cycle_number, 0, 65535)));
    Register(kQD_Finished_Register) = counted;
    Register(kQD_Acknowledged_Register) = counted;
}

// An empty folder turns off file writing, since On_Finished checks for it. The layout decides the
// file names and the encoding.
void QD_Sterilizer_Model::Publish_Reports(const QString& folder, const QD_Sim_Layout& layout) {
    report_folder_ = folder;
    report_layout_ = layout;
}

void QD_Sterilizer_Model::On_Accepted() { running_ = Begin_Sterilizer_Cycle(Order(), Clock_Time()); }

// The new number follows the last queued count if any, otherwise the register. As a uint16 it
// wraps: after 65535 comes 0. Without plan_, the defaults count_delay_ and report_delay_ apply.
void QD_Sterilizer_Model::On_Finished(bool ok) {
    End_Sterilizer_Cycle(running_, ok, Clock_Time());
    last_cycle_ = std::move(running_);
    running_ = Sterilizer_Cycle{};
    const uint16_t counted = late_counts_.empty() ? Register(kQD_Finished_Register) : late_counts_.back().Number;
    const auto number = static_cast<uint16_t>(counted + 1);
    const QD_Sim_Cycle reported = Reported_Cycle(last_cycle_, Factory_Number(), number, Program_Name());
    const QString key = QD_Sim_Key(reported);
    const QD_Sim_Cycle_Plan plan = plan_ ? plan_(number) : QD_Sim_Cycle_Plan{count_delay_, report_delay_, 0, 0, false};
    if (!report_folder_.isEmpty()) {
        // A new cycle under a number ends the writing of an earlier one's files under it (a counter
        // gone back): the machine writes one cycle's report at a time.
        std::erase_if(late_files_, [&](const Late_File& file) {
            return file.Name == Report_Name(number) || file.Name == Samples_Name(number);
        });
    }
    if (!report_folder_.isEmpty() && !plan.No_Report) {
        // The machine announces the cycle once its report is there: the samples go first.
        const QByteArray report = QD_Report_Xml(reported, report_layout_);
        const QDateTime at = Clock_Time().addSecs(plan.Report_Delay);
        // A negative Samples_Delay writes no samples file. Otherwise the file is due Samples_Delay
        // seconds after the report's time.
        if (plan.Samples_Delay >= 0)
            late_files_.push_back({at.addSecs(plan.Samples_Delay), Samples_Name(number),
                                   QD_Samples_Xml(reported, report_layout_), key});
        // Cut_Seconds decides the report. 5 sends the first half at `at` and the whole report 5 s
        // later. 0 sends only the whole report at `at`. A negative value sends only the half. The
        // half is marked "cut:" in truth_.
        if (plan.Cut_Seconds != 0)
            late_files_.push_back({at, Report_Name(number), report.left(report.size() / 2), QStringLiteral("cut:") + key});
        if (plan.Cut_Seconds >= 0)
            late_files_.push_back({at.addSecs(std::max(plan.Cut_Seconds, 0)), Report_Name(number), report, key});
        // A stable sort keeps the order the files were pushed when due times match, so with no
        // delays the samples still go before the report.
        std::stable_sort(late_files_.begin(), late_files_.end(),
                         [](const Late_File& a, const Late_File& b) { return a.Due < b.Due; });
    }
    // Files due now stand on the share before the count.
    Publish_Due();
    // Counted in order: a cycle ended after one whose count is still due is counted after it.
    if (plan.Count_Delay > 0 || !late_counts_.empty())
        late_counts_.push_back(
            {std::max(Clock_Time().addSecs(plan.Count_Delay), late_counts_.empty() ? Clock_Time() : late_counts_.back().Due),
             number, key});
    else {
        Register(kQD_Finished_Register) = number;
        truth_.Count(number, key, Second());
    }
}

// Relies on late_files_ staying sorted by Due. A file is taken off the queue whether or not the
// write succeeds.
void QD_Sterilizer_Model::Publish_Due() {
    while (!late_files_.empty() && late_files_.front().Due <= Clock_Time()) {
        const Late_File file = late_files_.front();
        late_files_.erase(late_files_.begin());
        Publish_File(file.Name, file.Bytes, file.Holds);
    }
}

QString QD_Sterilizer_Model::Report_Name(int number) const {
    return QD_XML_File_Name(number, report_layout_.Report_Filename_Format);
}
QString QD_Sterilizer_Model::Samples_Name(int number) const {
    return QD_XML_File_Name(number, report_layout_.AI_Filename_Format);
}

void QD_Sterilizer_Model::Publish_File(const QString& name, const QByteArray& bytes, const QString& holds) {
    QString error;
    // truth_ records only files actually written, with the key they hold, "cut:"-prefixed for a
    // half report.
    if (Write_QD_Share_File(report_folder_, name, bytes, error)) truth_.File(Second(), name, holds);
    else Log(QStringLiteral("%1 not written: %2").arg(name, error));
}

// The key is the start as "ddMMyy HHmmss", so two cycles starting in the same second share a key.
QString QD_Sim_Key(const QD_Sim_Cycle& cycle) {
    return cycle.Start.toString(QStringLiteral("ddMMyy")) + u' ' + cycle.Start.toString(QStringLiteral("HHmmss"));
}

// Text is converted to the ANSI code page, two bytes per register with the low byte first, cut to
// 2 × count bytes and padded with zeros. "AB" gives 0x4241; with an odd length, the last
// register's high byte is 0.
void QD_Sterilizer_Model::Put_Text(int first_register, int register_count, const QString& text) {
    const QByteArray bytes = To_Ansi(text).left(2 * register_count);
    for (int r = 0; r < register_count; ++r) {
        const auto low = 2 * r < bytes.size() ? static_cast<uint8_t>(bytes[2 * r]) : uint8_t{0};
        const auto high = 2 * r + 1 < bytes.size() ? static_cast<uint8_t>(bytes[2 * r + 1]) : uint8_t{0};
        Register(first_register + r) = static_cast<uint16_t>(low | (high << 8));
    }
}

// Files due are published before counts due, so a file and a count due in the same second have the
// file on the share first. The live values follow.
void QD_Sterilizer_Model::On_Second() {
    Publish_Due();
    while (!late_counts_.empty() && late_counts_.front().Due <= Clock_Time()) {
        Register(kQD_Finished_Register) = late_counts_.front().Number;
        truth_.Count(late_counts_.front().Number, late_counts_.front().Key, Second());
        late_counts_.erase(late_counts_.begin());
    }
    const bool running = State() == Cycle_State::Running;
    const Sterilizer_Live live = Sterilizer_At(Fraction(), running, Order().Fails, QD_Sim_Program_Temperature(Order().Program));
    if (running) Record_Sterilizer_Second(running_, live, Clock_Time());
    Put(3201, Order().Number);
    Put(3202, Order().Program);
    Put_Text(3203, 30, Program_Name());
    Put(3233, live.Phase);
    Put_Text(3234, 13, live.Phase_Name);
    Put(3247, live.Alarm ? 1 : 0);
    // Temperatures are written in tenths of a degree (121.1 °C → 1211), and absolute pressures in
    // hundredths of a bar.
    Put(3248, std::lround(live.Chamber_Temp * 10));
    Put(3249, std::lround(Absolute_Pressure(live.Chamber_Pressure) * 100));
    Put(3250, std::lround(live.Jacket_Temp * 10));
    Put(3251, std::lround(live.Recorder_Temp * 10));
    Put(3252, std::lround(Absolute_Pressure(live.Recorder_Pressure) * 100));
    Put(3253, std::lround(live.Chamber_Temp_Set * 10));
    Put(3254, std::lround(live.Jacket_Temp_Set * 10));
    Put(3255, std::lround(Absolute_Pressure(live.Chamber_Pressure_Set) * 100));
    Put(3256, std::lround(Timing().Cycle_Seconds));
    Put(3257, std::lround(Remaining()));
    Put_Text(3258, 10, Order().First_Name + u' ' + Order().Surname);
    // The alarm text is written only while the alarm is up.
    if (live.Alarm) Put_Text(3270, 15, QStringLiteral("LOW TEMPERATURE"));
}
