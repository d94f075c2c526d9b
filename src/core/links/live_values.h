#pragma once
// The conversions every live poll shares: a controller's number into a record field that may be
// narrower (clamped to the field's range, never wrapped), scaled measurements as single-precision
// values, time spans as fractions of a day, and the lamp that a poll's outcome shows.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/links/polling_window.h"

// `value` within the range of the integer type T: a controller value that does not fit the
// record's field keeps the nearest value the field can hold.
template <typename T>
T Clamp_To(int64_t value) {
    return static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A double as a single-precision field; values beyond its range keep the largest it holds.
float To_Single(double value);

// `value` / `divisor` as a single-precision field (temperatures in tenths, pressures in hundredths).
float Scaled_Single(int64_t value, double divisor);

// A span of seconds as a date-time value (days).
double Seconds_To_Days(int64_t seconds);

// A time word holding minutes x 100 + seconds: (value \ 100) x 60 + (value mod 100) seconds, both
// truncated toward zero, as days.
double Minutes_Seconds_To_Days(int64_t value);

// The lamp after a poll: red when the live read failed, yellow when it succeeded with the machine
// in alarm, green otherwise.
Lamp_Picture Poll_Lamp(bool read_ok, bool alarm);

// The family's lamp shows the polled machine's name and the poll's picture.
void Set_Poll_Lamp(Machine_Family family, const QString& name, Lamp_Picture picture);

// The repaint notices for a polled machine to the open views (also after a failed read).
void Notify_Machine_Views(Machine_Family family, int machine, const QString& name);
