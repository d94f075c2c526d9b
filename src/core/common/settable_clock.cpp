/*
 * Returns milliseconds from a test's function when one is set, else from the wall or steady clock
 * chosen at construction; one file-scope wall clock backs Set_Wall_Clock.
 */
#include "core/common/settable_clock.h"

#include <QDateTime>

#include <chrono>

qint64 Settable_Clock::Now_Ms() const {
    if (now_ms_) return now_ms_();
    if (base_ == Base::Wall) return QDateTime::currentMSecsSinceEpoch();
    // Only differences between steady readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {
Settable_Clock wall_clock{Settable_Clock::Base::Wall};
}  // namespace

void Set_Wall_Clock(qint64 (*now_ms)()) { wall_clock.Set(now_ms); }
qint64 Wall_Clock_Ms() { return wall_clock.Now_Ms(); }
