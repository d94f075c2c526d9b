#include "sim/display_states.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The code `share` (0 to 1) of the way through `codes`.
template <typename Codes>
int Walk(const Codes& codes, double share) {
    const size_t n = codes.size();
    const auto at = static_cast<size_t>(std::clamp(share, 0.0, 0.999) * static_cast<double>(n));
    return codes[std::min(at, n - 1)];
}

// The codes shown through each phase of a running cycle (vacuum pulses, steam inlet, sterilization,
// drying, vacuum break), in turn.
using Phase_Codes = std::array<std::vector<int>, 6>;

int Phase_Walk(const Phase_Codes& phases, const Sterilizer_Live& live) {
    return Walk(phases[static_cast<size_t>(std::clamp(live.Phase, 1, 5))], live.Phase_Share);
}

}  // namespace

int Panel_Alarm_Word(bool alarm, Cycle_State state, double fraction) {
    if (alarm) return 2;
    return state == Cycle_State::Running && fraction >= 0.3 && fraction < 0.4 ? 1 : 0;
}

int Panel_Sterilizer_State(Cycle_State state, const Sterilizer_Live& live) {
    if (state == Cycle_State::Idle) return 0;
    if (state == Cycle_State::Holding) return 24;
    static const Phase_Codes kCodes{{{},
                                     {5, 3, 7, 15, 9},  // jacket temperature, gasket, impulses, vacuum, pressure
                                     {9, 11, 18},       // pressure, chamber temperature, stabilization
                                     {8},               // time
                                     {6, 17, 16},       // draining pressure, vacuum, time
                                     {9, 26}}};         // pressure, gasket draining
    return Phase_Walk(kCodes, live);
}

int Pcd_State(Cycle_State state, const Sterilizer_Live& live) {
    if (state == Cycle_State::Idle) return 0;
    if (state == Cycle_State::Holding) return 6;
    static const Phase_Codes kCodes{{{},
                                     {28, 13, 14},  // cycle under way, vacuum, pressure
                                     {11, 12, 21},  // jacket and chamber temperature, stabilization
                                     {28, 15},      // cycle under way, time
                                     {24, 13, 15},  // draining pressure, vacuum, time
                                     {14}}};        // pressure
    return Phase_Walk(kCodes, live);
}

int Pcd_Step(const Sterilizer_Live& live) { return std::max(live.Phase - 1, 0); }

int Pcd_Second_Alarm(Cycle_State state, bool last_cycle_failed) {
    return state == Cycle_State::Idle && last_cycle_failed ? 1 : 0;
}

int Washer_Cycle_Mode(Cycle_State state, int step, int disinfection_step, int drying_step) {
    if (state == Cycle_State::Holding) return 8;
    if (state != Cycle_State::Running) return 0;
    if (step == disinfection_step) return 3;
    return step == drying_step ? 4 : 2;
}

int Washer_State(Cycle_State state, double fraction) {
    if (state != Cycle_State::Running) return 0;
    // Only the codes the washer's panel has a text for: an unknown code is a fault the live window
    // paints red, which a healthy machine never shows.
    static constexpr std::array<int, 15> kCodes{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 15, 16, 17, 20, 21};
    return Walk(kCodes, fraction);
}
