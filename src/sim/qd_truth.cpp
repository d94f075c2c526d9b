/*
 * Keeps a simulated sterilizer's history for tests: counter changes, where moves of 3268 become
 * counted numbers or a new counter life, and each share file's contents over time, which Holds
 * looks up by second.
 */
#include "sim/qd_truth.h"

void QD_Truth::Change(int64_t at, int reg, uint16_t from, uint16_t to) {
    if (from == to) return;
    changes_.push_back({at, reg, from, to});
    // 3268 going back starts a new counter life; going forward passes numbers without cycles.
    if (reg != 3268) return;
    // Forward distance modulo 65536: 65535 -> 2 gives 3 and counts 0, 1 and 2; 5 -> 0 gives 65531,
    // over 1000, so it counts as going back.
    const int ahead = (to - from + 65536) % 65536;
    if (ahead == 0 || ahead > 1000) {
        ++life_;
        return;
    }
    for (int n = 1; n <= ahead; ++n) counts_.push_back({static_cast<uint16_t>((from + n) % 65536), life_, {}, at});
}

void QD_Truth::File(int64_t at, const QString& name, const QString& holds) {
    auto& states = files_[name];
    if (!states.empty() && states.back().Holds == holds) return;
    // A second change in the same second replaces the state.
    if (!states.empty() && states.back().At == at) states.back().Holds = holds;
    else states.push_back({at, holds});
}

QString QD_Truth::Holds(const QString& name, int64_t at, int64_t* since) const {
    const auto found = files_.find(name);
    if (found == files_.end()) return {};
    const QD_Truth_File_State* state = nullptr;
    for (const QD_Truth_File_State& s : found->second) {
        if (s.At > at) break;
        state = &s;
    }
    if (!state) return {};
    if (since) *since = state->At;
    return state->Holds;
}
