/*
 * Number conversions for the live polls that saturate instead of wrapping, plus lamp and repaint
 * updates sent to the currently active polling window.
 */
#include "core/links/live_values.h"

#include <cmath>

float To_Single(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN cannot be ordered by std::clamp, so it becomes 0; infinities clamp to the float limits.
    if (std::isnan(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

float Scaled_Single(int64_t value, double divisor) { return To_Single(static_cast<double>(value) / divisor); }

double Seconds_To_Days(int64_t seconds) { return static_cast<double>(seconds) / 86400.0; }

// 1230 gives 12 x 60 + 30 = 750 s; -130 gives -60 - 30 = -90 s.
double Minutes_Seconds_To_Days(int64_t value) { return Seconds_To_Days(value / 100 * 60 + value % 100); }

Lamp_Picture Poll_Lamp(bool read_ok, bool alarm) {
    if (!read_ok) return Lamp_Picture::Red;
    return alarm ? Lamp_Picture::Yellow : Lamp_Picture::Green;
}

// Both the text and the picture go to the window that is active at this call.
void Set_Poll_Lamp(Machine_Family family, const QString& name, Lamp_Picture picture) {
    Polling_Window& window = Active_Polling_Window();
    window.Set_Lamp_Text(family, name);
    window.Set_Lamp_Picture(family, picture);
}

void Notify_Machine_Views(Machine_Family family, int machine, const QString& name) {
    Active_Polling_Window().Notify_Views(family, machine, name);
}
