/*
 * Holds one check in a function-local static; with none set, Stop_Asked returns false without
 * calling anything.
 */
#include "core/common/stop_asked.h"

#include <utility>

namespace {
std::function<bool()>& Check() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

void Set_Stop_Check(std::function<bool()> asked) { Check() = std::move(asked); }

bool Stop_Asked() { return Check() && Check()(); }
