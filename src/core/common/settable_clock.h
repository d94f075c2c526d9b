#pragma once
// The steady clock of the waits between silent tries, which a test moves by hand.

#include <QtGlobal>

class Settable_Clock {
public:
    // Milliseconds of the steady clock, or of the clock a test has set.
    qint64 Now_Ms() const;
    // Null: the steady clock again.
    void Set(qint64 (*now_ms)()) { now_ms_ = now_ms; }

private:
    qint64 (*now_ms_)() = nullptr;
};
