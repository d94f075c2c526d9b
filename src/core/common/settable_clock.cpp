#include "core/common/settable_clock.h"

#include <chrono>

qint64 Settable_Clock::Now_Ms() const {
    if (now_ms_) return now_ms_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
