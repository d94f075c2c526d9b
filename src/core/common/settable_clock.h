#pragma once
// A clock a test moves by hand: the steady clock of the waits between silent tries, or the PC's
// wall clock where a person reads the time.

#include <QtGlobal>

class Settable_Clock {
public:
    enum class Base { Steady, Wall };
    explicit Settable_Clock(Base base = Base::Steady) : base_(base) {}
    // Milliseconds of the base clock (the wall clock's since the epoch), or of the clock a test has set.
    qint64 Now_Ms() const;
    // Null: the base clock again.
    void Set(qint64 (*now_ms)()) { now_ms_ = now_ms; }

private:
    Base base_;
    qint64 (*now_ms_)() = nullptr;
};

// The PC's wall clock, for what a person reads (the log's stamps, when a report was first seen,
// since when a share is away) and the once-a-day notice kept across restarts: nothing waits on it.
// Milliseconds since the epoch; a test sets it (null: the wall clock again).
void Set_Wall_Clock(qint64 (*now_ms)());
qint64 Wall_Clock_Ms();
