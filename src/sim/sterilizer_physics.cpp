#include "sim/sterilizer_physics.h"

#include <algorithm>
#include <cmath>

namespace {

double Between(double from, double to, double share) { return from + (to - from) * share; }

// The plateau holds a little above its set point, as a controller keeps it in its band.
constexpr double kPlateau_Above_Set = 0.4;
// A failing steam supply costs the plateau this much.
constexpr double kFailure_Loss = 5.7;
constexpr double kDeepest_Vacuum = -0.80;  // bar, gauge
constexpr double kDrying_Vacuum = -0.85;

}  // namespace

double Saturated_Steam_Gauge(double celsius) {
    // The saturation-pressure equation of IAPWS-IF97 (region 4).
    constexpr double n[] = {0.11670521452767e4,  -0.72421316703206e6, -0.17073846940092e2, 0.12020824702470e5,
                            -0.32325550322333e7, 0.14915108613530e2,  -0.48232657361591e4, 0.40511340542057e6,
                            -0.23855557567849,   0.65017534844798e3};
    const double kelvin = celsius + 273.15;
    const double theta = kelvin + n[8] / (kelvin - n[9]);
    const double a = theta * theta + n[0] * theta + n[1];
    const double b = n[2] * theta * theta + n[3] * theta + n[4];
    const double c = n[5] * theta * theta + n[6] * theta + n[7];
    const double megapascal = std::pow(2 * c / (-b + std::sqrt(b * b - 4 * a * c)), 4);
    return megapascal * 10.0 - kAtmosphere_Bar;
}

double Plateau_Set_Point(double sterilizing_temperature) {
    return sterilizing_temperature >= 100.0 && sterilizing_temperature <= 140.0 ? sterilizing_temperature
                                                                                 : kUsual_Set_Point;
}

double Program_Temperatures::Set_Point(int program) const {
    const bool known = program >= 0 && static_cast<size_t>(program) < By_Program.size();
    return Plateau_Set_Point(known ? By_Program[static_cast<size_t>(program)] : 0.0);
}

Program_Temperatures Programs_Of(const Sterilizer_Record& sterilizer) {
    Program_Temperatures programs;
    for (const Cycle_Definition& cycle : sterilizer.Cycles) programs.By_Program.push_back(cycle.Sterilizing_Temperature);
    return programs;
}

Sterilizer_Live Sterilizer_At(double fraction, bool running, bool fails, double set_point) {
    set_point = Plateau_Set_Point(set_point);
    const double plateau_temp = set_point + kPlateau_Above_Set;
    const double plateau_pressure = Saturated_Steam_Gauge(plateau_temp);
    const double failed_temp = plateau_temp - kFailure_Loss;
    const double failed_pressure = Saturated_Steam_Gauge(failed_temp);
    // The pulses warm the load towards the steam inlet, which ends just short of the set point, so
    // the plateau begins with the sterilization phase.
    const double preheated = std::min(105.0, set_point - 10.0);
    const double pulse_top = plateau_pressure / 2;

    Sterilizer_Live live;
    live.Jacket_Temp = set_point + 2.0;
    live.Jacket_Temp_Set = set_point + 2.0;
    live.Chamber_Temp_Set = set_point;
    live.Chamber_Pressure_Set = Saturated_Steam_Gauge(set_point);
    if (!running) {
        live.Phase_Name = QStringLiteral("WAITING");
        live.Chamber_Temp = 62.0;
        live.Chamber_Pressure = 0.0;
    } else if (fraction < 0.30) {
        live.Phase = 1;
        live.Phase_Name = QStringLiteral("VACUUM");
        live.Phase_Share = fraction / 0.30;
        const double pulse = fraction / 0.10;  // three pulses, the first from the air's pressure
        const double within = pulse - std::floor(pulse);
        const double from = pulse < 1.0 ? 0.0 : pulse_top;
        live.Chamber_Pressure = within < 0.5 ? Between(from, kDeepest_Vacuum, within * 2)
                                             : Between(kDeepest_Vacuum, pulse_top, within * 2 - 1);
        live.Chamber_Temp = Between(62.0, preheated, fraction / 0.30);
    } else if (fraction < 0.45) {
        live.Phase = 2;
        live.Phase_Name = QStringLiteral("STEAM INLET");
        const double share = (fraction - 0.30) / 0.15;
        live.Phase_Share = share;
        live.Chamber_Temp = Between(preheated, set_point - 0.1, share);
        live.Chamber_Pressure = Between(pulse_top, plateau_pressure, share);
    } else if (fraction < 0.75) {
        live.Phase = 3;
        live.Phase_Name = QStringLiteral("STERILIZATION");
        live.Phase_Share = (fraction - 0.45) / 0.30;
        live.Chamber_Temp = plateau_temp;
        live.Chamber_Pressure = plateau_pressure;
        if (fails && fraction >= 0.60) {
            // The steam supply fails: the chamber loses pressure over some seconds, not at once.
            const double share = std::min(1.0, (fraction - 0.60) / 0.05);
            live.Chamber_Temp = Between(plateau_temp, failed_temp, share);
            live.Chamber_Pressure = Between(plateau_pressure, failed_pressure, share);
            live.Alarm = true;
        }
    } else if (fraction < 0.95) {
        live.Phase = 4;
        live.Phase_Name = QStringLiteral("DRYING");
        const double share = (fraction - 0.75) / 0.20;
        live.Phase_Share = share;
        // The exhaust has cooled the chamber below its set point by the first second of drying, so
        // the plateau ends with the sterilization phase.
        live.Chamber_Temp = Between(fails ? failed_temp : set_point - 0.5, 95.0, share);
        // The chamber is exhausted from its plateau pressure into the drying vacuum.
        live.Chamber_Pressure =
            Between(fails ? failed_pressure : plateau_pressure, kDrying_Vacuum, std::min(1.0, share * 2));
        live.Alarm = fails;
    } else {
        live.Phase = 5;
        live.Phase_Name = QStringLiteral("VACUUM BREAK");
        const double share = (fraction - 0.95) / 0.05;
        live.Phase_Share = share;
        live.Chamber_Temp = Between(95.0, 85.0, share);
        live.Chamber_Pressure = Between(kDrying_Vacuum, 0.0, share);
        live.Alarm = fails;
    }
    live.Recorder_Temp = live.Chamber_Temp - 0.2;
    live.Recorder_Pressure = live.Chamber_Pressure - 0.01;
    return live;
}
