#include "sim/display_states.h"

#include <algorithm>
#include <array>

namespace {

template <size_t N>
int Walk(const std::array<int, N>& codes, double fraction) {
    const auto at = static_cast<size_t>(std::clamp(fraction, 0.0, 0.999) * N);
    return codes[std::min(at, N - 1)];
}

}  // namespace

int Panel_Alarm_Word(bool alarm, Cycle_State state, double fraction) {
    if (alarm) return 2;
    return state == Cycle_State::Running && fraction >= 0.3 && fraction < 0.4 ? 1 : 0;
}

int Panel_Sterilizer_State(Cycle_State state, double fraction) {
    if (state == Cycle_State::Idle) return 0;
    if (state == Cycle_State::Holding) return 24;
    static constexpr std::array<int, 26> kCodes{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    return Walk(kCodes, fraction);
}

int Pcd_State(Cycle_State state, double fraction) {
    if (state == Cycle_State::Idle) return 0;
    if (state == Cycle_State::Holding) return 2;
    static constexpr std::array<int, 20> kCodes{4,  5,  28, 29, 16, 6,  3,  10, 11, 12,
                                                13, 14, 15, 18, 19, 20, 21, 22, 23, 24};
    return Walk(kCodes, fraction);
}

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
