#pragma once
// A washer-disinfector's panel: the 47-word live block, and in area 2 the count words, the program
// table (from 2000 and from 60000), the sample store from 180000 and the header, event and
// consumption store from 230600, which hold the last cycle that finished until the next one
// finishes.

#include <QDateTime>
#include <array>
#include <vector>

#include "sim/panel_machine_model.h"

struct Washer_Live {
    int Step = 0;          // 0-based step of the program
    int Cycle_Mode = 0;    // 2 while washing, 3 while disinfecting, 0 at rest
    double Tank_Temp = 0;  // degrees C
    double Tank_Temp_Set = 0;
    double Drying_Temp = 0;
    double Drying_Temp_Set = 0;
    double Boiler_Temp = 0;
    double Boiler_Temp_Set = 0;
    double Recorder_Temp = 0;
    int Impeller_Pressure = 0;
    int Basket_Pressure = 0;
    int Conductivity = 0;
    double A0 = 0;
    bool Alarm = false;
};

// Event codes the simulated washers log.
enum Washer_Event_Code : int {
    Washer_Event_Tank_Emergency = 39,
    Washer_Event_Start_Phase = 96,
    Washer_Event_Change_Of_Operator = 121,  // followed by the two texts of the operator's name
};

struct Washer_Event {
    int Code = 0;
    QDateTime Time;
    int Value = 0;  // the set point of a starting step, the tank temperature of an alarm
    int Step = 0;
    QString First_Name;  // a change of operator only
    QString Surname;
};

// What one step of the program took, as the panel records it for the consumptions.
struct Washer_Step_Consumption {
    int Kind = 0;
    int Temperature = 0;  // degrees C
    int Programmed_Time = 0;  // seconds
    int Executed_Time = 0;
    std::array<int, 4> Products{};  // ml programmed
    std::array<int, 4> Products_Measured{};
    std::array<int, 4> Waters{};  // litres programmed
    std::array<int, 4> Waters_Measured{};
};

struct Washer_Cycle {
    Work_Order Order;
    bool Ok = true;
    QDateTime Start;  // the time of the first sample; one sample a second from then
    QDateTime End;
    QString Program_Name;
    int Status_Bits = 0x30;  // the samples carry the pressures (0x20) and the conductivity (0x10)
    double Disinfection_Temperature = 0;  // the highest tank temperature while disinfecting
    int Disinfection_Time = 0;            // seconds at or above the set point
    double A0 = 0;
    int Machine_Cycle = 0;  // the machine's cycle counter
    std::vector<Washer_Live> Samples;
    std::vector<Washer_Event> Events;
    std::vector<Washer_Step_Consumption> Steps;
};

class Washer_Model final : public Panel_Machine_Model {
public:
    // `temperature_factor` is the settings' factor by which the host turns a temperature word into
    // degrees; the panel shows its temperatures in those units.
    Washer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing, QString ip_address,
                 double temperature_factor);

    QString Kind_Name() const override { return QStringLiteral("washer"); }
    const Washer_Cycle& Last_Cycle() const { return last_cycle_; }
    // Puts a cycle into the store as if the machine had just run it (tests give exact values).
    void Store_Cycle(const Washer_Cycle& cycle);
    double Temperature_Factor() const { return temperature_factor_; }

protected:
    QString Make_Code(int work_order) const override;
    void On_Accepted() override;
    void On_Second() override;
    void On_Finished(bool ok) override;

private:
    Washer_Live Live_At(double fraction, bool running, bool fails) const;
    int32_t Temperature_Word(double degrees) const;
    void Record_Second(const Washer_Live& live);

    double temperature_factor_;
    double a0_ = 0;
    Washer_Cycle running_;
    Washer_Cycle last_cycle_;
};
