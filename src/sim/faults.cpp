/*
 * Keeps a test's planned call faults and one-shot value corruptions for one simulated machine,
 * counting its calls and writes as they come. Adding a fault turns "the nth call from now" into an
 * absolute count. Next_Call bumps both counters before comparing, and the first matching fault in
 * the list decides the call.
 */
#include "sim/faults.h"

#include <algorithm>

void Fault_Plan::Add_Call_Fault(Call_Fault_Kind kind, int call, bool writes_only) {
    // With 3 calls counted so far and call 2, the fault is set for the 5th call; a call of 0 or
    // below is stored as 0, which hits every call.
    call_faults_.push_back({kind, call <= 0 ? 0 : (writes_only ? writes_ : calls_) + call, writes_only});
}

void Fault_Plan::Add_Repeating_Fault(Call_Fault_Kind kind, int every, bool writes_only) {
    if (every <= 0) return;
    call_faults_.push_back({kind, (writes_only ? writes_ : calls_) + every, writes_only, every});
}

void Fault_Plan::Clear() {
    call_faults_.clear();
    corruptions_.clear();
    refuse_writes_ = false;
}

std::optional<Call_Fault_Kind> Fault_Plan::Next_Call(bool write) {
    ++calls_;
    if (write) ++writes_;
    for (auto it = call_faults_.begin(); it != call_faults_.end(); ++it) {
        if (it->writes_only && !write) continue;
        if (it->at_call == 0) return it->kind;
        // A write-only fault is compared with the write count, any other with the call count.
        if (it->at_call == (it->writes_only ? writes_ : calls_)) {
            const Call_Fault_Kind kind = it->kind;
            if (it->every > 0) {
                // A repeating fault moves on: every 2, first set for call 5, fires again at 7, 9
                // and so on.
                it->at_call += it->every;
                return kind;
            }
            // A one-shot fault is erased when it hits; returning at once keeps the erased iterator
            // from being used again.
            call_faults_.erase(it);
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> Fault_Plan::Take_Corruption(const Sim_Address& where) {
    const auto found =
        std::find_if(corruptions_.begin(), corruptions_.end(), [&](const Corruption& c) { return c.Where == where; });
    if (found == corruptions_.end()) return std::nullopt;
    const int32_t value = found->Value;
    corruptions_.erase(found);
    return value;
}
