#pragma once
// The record a simulated sterilizer keeps of its last cycle: one live sample a second and the
// events the controller logs (in the panel sterilizers' event codes), from which its cycle store
// is written in the layout of its kind.

#include <QDateTime>
#include <QString>
#include <vector>

#include "sim/sim_machine.h"
#include "sim/sterilizer_physics.h"

// Event codes the simulated sterilizers log.
enum Sterilizer_Event_Code : int {
    Event_Low_Temperature = 55,
    Event_Beginning_Of_Impulses = 80,
    Event_End_Of_Vacuum_Impulse = 81,
    Event_Start_Sterilizing = 83,
    Event_End_Of_Sterilization = 84,
    Event_Beginning_Of_Drying = 85,
    Event_End_Of_Drying = 86,
    Event_Change_Of_Operator = 105,  // followed by the two parts of the operator's name
    Event_Regular_End = 109,
    Event_Not_Regular_End = 110,
    Event_Phase_Homogenization = 202,
    Event_Phase_Sterilization = 203,
    Event_Phase_Drying = 204,
};

struct Sterilizer_Event {
    int Code = 0;
    QDateTime Time;
    double Temperature = 0;  // chamber, degrees C
    double Pressure = 0;     // chamber, bar
    QString First_Name;      // a change of operator only
    QString Surname;
};

struct Sterilizer_Cycle {
    Work_Order Order;
    bool Ok = true;
    double Started_At = 0;  // simulated seconds
    QDateTime Start;
    QDateTime End;
    double F0 = 0;  // minutes at 121.1 degrees C that the cycle is worth
    std::vector<Sterilizer_Live> Samples;
    std::vector<Sterilizer_Event> Events;
};

// A new record for the work order, started at `start`.
Sterilizer_Cycle Begin_Sterilizer_Cycle(const Work_Order& order, const QDateTime& start);

// One second of the running cycle at `time`: the sample, its share of F0, and the events of the
// first second (the operator, the vacuum impulses), of a change of phase or of an alarm.
void Record_Sterilizer_Second(Sterilizer_Cycle& cycle, const Sterilizer_Live& live, const QDateTime& time);

// The end of the cycle at `end`: a regular or a not regular end.
void End_Sterilizer_Cycle(Sterilizer_Cycle& cycle, bool ok, const QDateTime& end);
