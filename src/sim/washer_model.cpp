/*
 * Simulates a washer on a panel. The constructor maps the panel memory ranges and writes the
 * program table. On_Second runs once per second: it computes the live values for the cycle
 * fraction, accumulates A0, records the second while running and publishes the live words.
 * On_Accepted opens a fresh record in running_ with each step's planned consumption; Record_Second
 * appends samples and events to it and indexes running_.Steps by step, so it relies on On_Accepted
 * having filled them. On_Finished stamps the record, copies it to last_cycle_, writes it to the
 * cycle store and clears running_.
 */
#include "sim/washer_model.h"

#include <algorithm>
#include <cmath>

#include "sim/display_states.h"
#include "sim/washer_cycle_store.h"
#include "sim/washer_program_table.h"

namespace {

double Between(double from, double to, double share) { return from + (to - from) * share; }

// Step ends are cumulative fractions of the whole cycle, so step k spans from Step_End(k - 1) to
// Step_End(k).
double Step_End(int step) { return kSim_Washer_Program[static_cast<size_t>(step)].End; }

constexpr int kDisinfection_Step = 3;
// The tank holds its disinfection set point once heated: on a demo cycle of 180 s that is 36 s at
// 93 degrees C, an A0 well above 600.
constexpr double kDisinfection_Heating_Share = 0.2;

}  // namespace

Washer_Model::Washer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing,
                           QString ip_address, double temperature_factor)
    : Panel_Machine_Model(std::move(id), std::move(name), number, handshake, timing, std::move(ip_address)),
      temperature_factor_(temperature_factor > 0 ? temperature_factor : 0.1) {
    Memory().Add_Range(kPanel_Store_Area, 0, 100);         // count words 23 and 24, word 32
    Memory().Add_Range(kPanel_Store_Area, 2000, 9000);     // programs 0 to 14, 600 words each
    Memory().Add_Range(kPanel_Store_Area, 60000, 29400);   // programs 15 to 63
    Memory().Add_Range(kPanel_Store_Area, kWasher_Store_First_Sample, kWasher_Store_Sample_Words);
    // One range covers the header, the event slots and the step records, 230600 through 231579,
    // since they lie back to back.
    Memory().Add_Range(kPanel_Store_Area, kWasher_Store_First_Header,
                       kWasher_Store_First_Step + kWasher_Store_Step_Words - kWasher_Store_First_Header);
    Write_Washer_Program_Table(Memory());
    // Publishes the idle live values at once, so the live words are set before the first second
    // passes.
    On_Second();
}

QString Washer_Model::Make_Code(int work_order) const {
    // W, then two digits of the machine number and five of the work order: machine 7 with order
    // 1234 gives W0701234; larger numbers keep only their low digits.
    return QStringLiteral("W%1%2").arg(Number() % 100, 2, 10, QChar(u'0')).arg(work_order % 100000, 5, 10, QChar(u'0'));
}

int32_t Washer_Model::Temperature_Word(double degrees) const {
    return static_cast<int32_t>(std::lround(degrees / temperature_factor_));
}

Washer_Live Washer_Model::Live_At(double fraction, bool running, bool fails) const {
    Washer_Live live;
    live.Boiler_Temp = 95.0;
    live.Boiler_Temp_Set = 95.0;
    live.Tank_Temp = 35.0;
    live.Drying_Temp = 40.0;
    live.A0 = a0_;
    if (!running) return live;
    // Moves to the first step whose end lies beyond fraction; the last step takes fraction 1 and
    // above, so Step never runs past the table.
    while (live.Step < kSim_Washer_Steps - 1 && fraction >= Step_End(live.Step))
        ++live.Step;
    const double start = live.Step == 0 ? 0.0 : Step_End(live.Step - 1);
    // share runs from 0 to 1 within the step: for a step from 0.4 to 0.6, fraction 0.5 gives 0.5.
    const double share = (fraction - start) / (Step_End(live.Step) - start);
    live.Cycle_Mode = live.Step == 3 ? 3 : 2;
    live.Impeller_Pressure = live.Step == 4 ? 0 : 125;  // hundredths of a bar: 1.25 bar
    live.Basket_Pressure = live.Step == 4 ? 0 : 83;
    // µS/cm: the rinse takes demineralised water, the other steps tap water.
    live.Conductivity = live.Step == 2 ? 12 : 120;
    switch (live.Step) {
        case 0:
            live.Tank_Temp_Set = 40;
            live.Tank_Temp = Between(35, 40, share);
            break;
        case 1:
            live.Tank_Temp_Set = 55;
            // Heats in the first third of the step, then holds 55 for the rest.
            live.Tank_Temp = Between(40, 55, std::min(1.0, share * 3));
            break;
        case 2:
            live.Tank_Temp_Set = 45;
            live.Tank_Temp = Between(55, 45, share);
            break;
        case 3:
            live.Tank_Temp_Set = kSim_Washer_Program[kDisinfection_Step].Temperature;
            // Reaches the set point after the first 20 percent of the step and then holds it; this
            // hold is what builds A0.
            live.Tank_Temp = Between(45, live.Tank_Temp_Set, std::min(1.0, share / kDisinfection_Heating_Share));
            // A failing cycle sits at 84 degrees for the second half of disinfection and raises
            // the alarm, which Record_Second logs once as a tank emergency.
            if (fails && share > 0.5) {
                live.Tank_Temp = 84.0;
                live.Alarm = true;
            }
            break;
        // Later steps cool the tank from the disinfection temperature towards 60 and heat the
        // drying air to 110 within their first half; a failing cycle keeps its alarm on.
        default:
            live.Tank_Temp = Between(kSim_Washer_Program[kDisinfection_Step].Temperature, 60, share);
            live.Drying_Temp_Set = 110;
            live.Drying_Temp = Between(40, 110, std::min(1.0, share * 2));
            live.Alarm = fails;
            break;
    }
    live.Recorder_Temp = live.Tank_Temp - 0.3;
    return live;
}

void Washer_Model::Store_Cycle(const Washer_Cycle& cycle) {
    // The store is written from the kept copy, so last_cycle_ and the store match.
    last_cycle_ = cycle;
    Write_Washer_Store(Memory(), last_cycle_, Factory_Number(), temperature_factor_);
}

void Washer_Model::On_Accepted() {
    Panel_Machine_Model::On_Accepted();
    // A0 starts from zero for each accepted order.
    a0_ = 0;
    running_ = Washer_Cycle{};
    running_.Order = Order();
    running_.Start = Clock_Time();
    running_.Program_Name = Sim_Washer_Program_Name(Order().Program);
    double begin = 0;
    for (const Sim_Washer_Step& step : kSim_Washer_Program) {
        Washer_Step_Consumption consumption;
        consumption.Kind = step.Kind;
        consumption.Temperature = static_cast<int>(std::lround(step.Temperature));
        // The programmed time is the step's share of the cycle in seconds: a step from 0.2 to 0.4
        // of a 180 s cycle gives 36.
        consumption.Programmed_Time = static_cast<int>(std::lround((step.End - begin) * Timing().Cycle_Seconds));
        consumption.Products = step.Products;
        consumption.Products_Measured = step.Products_Measured;
        consumption.Waters = step.Waters;
        consumption.Waters_Measured = step.Waters_Measured;
        running_.Steps.push_back(consumption);
        begin = step.End;
    }
}

void Washer_Model::Record_Second(const Washer_Live& live) {
    const QDateTime now = Clock_Time();
    const auto Event = [&](int code, int value) {
        Washer_Event event;
        event.Code = code;
        event.Time = now;
        event.Value = value;
        event.Step = live.Step;
        return event;
    };
    // The value logged with a start-of-phase event is the new step's set point, rounded.
    const int set_point = static_cast<int>(std::lround(kSim_Washer_Program[static_cast<size_t>(live.Step)].Temperature));
    if (running_.Samples.empty()) {
        Washer_Event change = Event(Washer_Event_Change_Of_Operator, 0);
        change.First_Name = running_.Order.First_Name;
        change.Surname = running_.Order.Surname;
        running_.Events.push_back(change);
        running_.Events.push_back(Event(Washer_Event_Start_Phase, set_point));
    } else {
        const Washer_Live& before = running_.Samples.back();
        if (live.Step != before.Step) running_.Events.push_back(Event(Washer_Event_Start_Phase, set_point));
        if (live.Alarm && !before.Alarm)
            running_.Events.push_back(
                Event(Washer_Event_Tank_Emergency, static_cast<int>(std::lround(live.Tank_Temp))));
    }
    // Disinfection_Temperature keeps the peak tank temperature of the disinfection step, and
    // Disinfection_Time counts its seconds at or above the set point.
    if (live.Step == kDisinfection_Step) {
        running_.Disinfection_Temperature = std::max(running_.Disinfection_Temperature, live.Tank_Temp);
        if (live.Tank_Temp >= kSim_Washer_Program[kDisinfection_Step].Temperature) ++running_.Disinfection_Time;
    }
    // Executed time counts recorded seconds per step, so it is only right if On_Second runs once a
    // second.
    ++running_.Steps[static_cast<size_t>(live.Step)].Executed_Time;
    running_.A0 = a0_;
    running_.Samples.push_back(live);
}

void Washer_Model::On_Finished(bool ok) {
    running_.Ok = ok;
    running_.End = Clock_Time();
    // Taken before Panel_Machine_Model::On_Finished runs.
    running_.Machine_Cycle = Finished_Cycles();
    Store_Cycle(running_);
    // Once stored, the record is reset; last_cycle_ keeps the copy.
    running_ = Washer_Cycle{};
    Panel_Machine_Model::On_Finished(ok);
}

void Washer_Model::On_Second() {
    const bool running = State() == Cycle_State::Running;
    Washer_Live live = Live_At(Fraction(), running, Order().Fails);
    // A0 adds 10^((T - 80) / 10) for each running second at 80 degrees or more: 80 adds 1, 90 adds
    // 10 and 93 about 20, so 36 s at 93 gives about 720.
    if (running && live.Tank_Temp >= 80.0) {
        a0_ += std::pow(10.0, (live.Tank_Temp - 80.0) / 10.0);  // one second at that temperature
        live.A0 = a0_;
    }
    // Recorded after A0 is updated, so the sample and running_.A0 include this second.
    if (running) Record_Second(live);
    Put_Live(0, Panel_Alarm_Word(live.Alarm, State(), Fraction()));
    Put_Live(5, Washer_Cycle_Mode(State(), live.Step, kDisinfection_Step, kSim_Washer_Steps - 1));
    Put_Live(6, Washer_State(State(), Fraction()));
    Put_Live_Text(12, 6, Order().Surname);
    Put_Live_Text(18, 6, Order().First_Name);
    Put_Live_Text(24, 6, Order().Code);
    Put_Live(30, Order().Program);
    Put_Live(31, live.Step);
    Put_Live(33, static_cast<int32_t>(std::lround(Timing().Cycle_Seconds)));
    Put_Live(34, static_cast<int32_t>(std::lround(Remaining())));
    Put_Live(35, Temperature_Word(live.Tank_Temp_Set));
    Put_Live(36, Temperature_Word(live.Drying_Temp_Set));
    Put_Live(37, Temperature_Word(live.Boiler_Temp_Set));
    Put_Live(38, Temperature_Word(live.Tank_Temp));
    Put_Live(39, Temperature_Word(live.Drying_Temp));
    Put_Live(40, Temperature_Word(live.Boiler_Temp));
    Put_Live(41, Temperature_Word(live.Recorder_Temp));
    Put_Live(42, live.Impeller_Pressure);
    Put_Live(43, live.Basket_Pressure);
    Put_Live(44, live.Conductivity);
    // A0 is capped at 32767 for the live word; word 46 carries 98 percent of it, capped the same
    // way.
    Put_Live(45, static_cast<int32_t>(std::lround(std::min(live.A0, 32767.0))));
    Put_Live(46, static_cast<int32_t>(std::lround(std::min(live.A0 * 0.98, 32767.0))));
}
