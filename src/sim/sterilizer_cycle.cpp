/*
 * Builds a sterilizer's cycle record one second at a time. Begin_Sterilizer_Cycle makes an empty
 * record. Record_Sterilizer_Second is called once per running second: it compares the new sample
 * with the previous one to log events, adds the second's share of F0, and appends the sample.
 * End_Sterilizer_Cycle closes the record with a regular or not regular end event.
 */
#include "sim/sterilizer_cycle.h"

#include <cmath>

namespace {

// Each event carries the chamber temperature and pressure of the sample it is logged from.
Sterilizer_Event Event_At(int code, const QDateTime& time, const Sterilizer_Live& live) {
    Sterilizer_Event event;
    event.Code = code;
    event.Time = time;
    event.Temperature = live.Chamber_Temp;
    event.Pressure = live.Chamber_Pressure;
    return event;
}

// The events logged when the cycle enters `phase`.
std::vector<int> Phase_Events(int phase) {
    // Phases 0 and 1 log nothing here; the first recorded second logs the beginning of impulses
    // instead.
    switch (phase) {
        case 2: return {Event_End_Of_Vacuum_Impulse, Event_Phase_Homogenization};
        case 3: return {Event_Phase_Sterilization, Event_Start_Sterilizing};
        case 4: return {Event_End_Of_Sterilization, Event_Phase_Drying, Event_Beginning_Of_Drying};
        case 5: return {Event_End_Of_Drying};
        default: return {};
    }
}

}  // namespace

Sterilizer_Cycle Begin_Sterilizer_Cycle(const Work_Order& order, const QDateTime& start) {
    Sterilizer_Cycle cycle;
    cycle.Order = order;
    cycle.Start = start;
    return cycle;
}

void Record_Sterilizer_Second(Sterilizer_Cycle& cycle, const Sterilizer_Live& live, const QDateTime& time) {
    if (cycle.Samples.empty()) {
        Sterilizer_Event change = Event_At(Event_Change_Of_Operator, time, live);
        change.First_Name = cycle.Order.First_Name;
        change.Surname = cycle.Order.Surname;
        cycle.Events.push_back(change);
        cycle.Events.push_back(Event_At(Event_Beginning_Of_Impulses, time, live));
    } else {
        const Sterilizer_Live& before = cycle.Samples.back();
        if (live.Phase != before.Phase)
            for (int code : Phase_Events(live.Phase))
                cycle.Events.push_back(Event_At(code, time, live));
        // Only the second the alarm switches on is logged, not every second it stays on.
        if (live.Alarm && !before.Alarm) cycle.Events.push_back(Event_At(Event_Low_Temperature, time, live));
    }
    // Each second adds 10^((T - 121.1) / 10) seconds at 121.1 degrees C, divided by 60 to give
    // minutes: at 121.1 a second adds 1/60, and at 131.1 it adds 10/60.
    cycle.F0 += std::pow(10.0, (live.Chamber_Temp - 121.1) / 10.0) / 60.0;
    cycle.Samples.push_back(live);
}

void End_Sterilizer_Cycle(Sterilizer_Cycle& cycle, bool ok, const QDateTime& end) {
    cycle.Ok = ok;
    cycle.End = end;
    // With no samples, the end event takes its zero temperature and pressure from a default
    // sample.
    const Sterilizer_Live last = cycle.Samples.empty() ? Sterilizer_Live{} : cycle.Samples.back();
    cycle.Events.push_back(Event_At(ok ? Event_Regular_End : Event_Not_Regular_End, end, last));
}
