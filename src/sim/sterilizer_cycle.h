#pragma once
// The record a simulated sterilizer keeps of its last cycle, one live sample a second, from which
// its cycle store is written in the layout of its kind.

#include <vector>

#include "sim/sim_machine.h"
#include "sim/sterilizer_physics.h"

struct Sterilizer_Cycle {
    Work_Order Order;
    bool Ok = true;
    double Started_At = 0;  // simulated seconds
    std::vector<Sterilizer_Live> Samples;
};
