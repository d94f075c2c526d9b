#pragma once
// What the simulated machines run, as records: machines built from the loaded settings, on a clock
// of their own and with nobody to wait for, run the same sequence of work orders (codes, programs,
// operators, refusals and failures all follow the work-order number) as the simulator the program
// talks to. Only the times differ, since the simulator's machines wait for the host after each
// cycle; a cycle's samples and events are therefore compared from its start on.

#include <QString>
#include <map>
#include <utility>

#include "sim/plant.h"
#include "sim/washer_model.h"

class Expected_Cycles {
public:
    // Runs the machines of the loaded settings with `timing` and `stagger` until each has finished
    // `cycles` cycles (a day of plant time at most).
    Expected_Cycles(const Machine_Timing& timing, double stagger, int cycles);

    // The record of the cycle machine `id` ("S3", "W1") ran under work order `code`; nullptr when
    // it ran none.
    const Sterilizer_Cycle* Sterilizer(const QString& id, const QString& code) const;
    const Washer_Cycle* Washer(const QString& id, const QString& code) const;

private:
    std::map<std::pair<QString, QString>, Sterilizer_Cycle> sterilizers_;
    std::map<std::pair<QString, QString>, Washer_Cycle> washers_;
};
