#include "sim/sterilizer_physics.h"

#include <algorithm>
#include <cmath>

namespace {

double Between(double from, double to, double share) { return from + (to - from) * share; }

}  // namespace

Sterilizer_Live Sterilizer_At(double fraction, bool running, bool fails) {
    Sterilizer_Live live;
    live.Jacket_Temp = 136.0;
    live.Jacket_Temp_Set = 136.0;
    live.Chamber_Temp_Set = 134.0;
    live.Chamber_Pressure_Set = 2.10;
    if (!running) {
        live.Phase_Name = QStringLiteral("WAITING");
        live.Chamber_Temp = 62.0;
        live.Chamber_Pressure = 0.0;
    } else if (fraction < 0.30) {
        live.Phase = 1;
        live.Phase_Name = QStringLiteral("VACUUM");
        const double pulse = fraction / 0.10;  // three pulses
        const double within = pulse - std::floor(pulse);
        live.Chamber_Pressure = within < 0.5 ? Between(1.0, -0.80, within * 2) : Between(-0.80, 1.0, within * 2 - 1);
        live.Chamber_Temp = Between(62.0, 105.0, fraction / 0.30);
    } else if (fraction < 0.45) {
        live.Phase = 2;
        live.Phase_Name = QStringLiteral("STEAM INLET");
        const double share = (fraction - 0.30) / 0.15;
        live.Chamber_Temp = Between(105.0, 134.3, share);
        live.Chamber_Pressure = Between(1.0, 2.10, share);
    } else if (fraction < 0.75) {
        live.Phase = 3;
        live.Phase_Name = QStringLiteral("STERILIZATION");
        live.Chamber_Temp = 134.4;
        live.Chamber_Pressure = 2.12;
        if (fails && fraction >= 0.60) {
            // The steam supply fails: the chamber loses pressure over some seconds, not at once.
            const double share = std::min(1.0, (fraction - 0.60) / 0.05);
            live.Chamber_Temp = Between(134.4, 128.7, share);
            live.Chamber_Pressure = Between(2.12, 1.58, share);
            live.Alarm = true;
        }
    } else if (fraction < 0.95) {
        live.Phase = 4;
        live.Phase_Name = QStringLiteral("DRYING");
        const double share = (fraction - 0.75) / 0.20;
        live.Chamber_Temp = Between(fails ? 128.7 : 134.0, 95.0, share);
        // The chamber is exhausted from its plateau pressure into the drying vacuum.
        live.Chamber_Pressure = Between(fails ? 1.58 : 2.12, -0.85, std::min(1.0, share * 2));
        live.Alarm = fails;
    } else {
        live.Phase = 5;
        live.Phase_Name = QStringLiteral("VACUUM BREAK");
        const double share = (fraction - 0.95) / 0.05;
        live.Chamber_Temp = Between(95.0, 85.0, share);
        live.Chamber_Pressure = Between(-0.85, 0.0, share);
        live.Alarm = fails;
    }
    live.Recorder_Temp = live.Chamber_Temp - 0.2;
    live.Recorder_Pressure = live.Chamber_Pressure - 0.01;
    return live;
}
