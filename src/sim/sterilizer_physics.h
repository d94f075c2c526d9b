#pragma once
// The course of a steam sterilization cycle as the simulated sterilizers show it: vacuum pulses,
// steam inlet, the plateau, drying and the vacuum break. All three sterilizer kinds share it; each
// program holds its plateau at its own set point.

#include <QString>
#include <vector>

#include "core/settings/machine_tables.h"

struct Sterilizer_Live {
    int Phase = 0;  // 0 waiting, 1 vacuum, 2 steam inlet, 3 sterilization, 4 drying, 5 vacuum break
    QString Phase_Name;
    double Phase_Share = 0;  // how far the cycle is through its phase, 0 to 1
    double Chamber_Temp = 0;      // degrees C
    double Chamber_Pressure = 0;  // bar, gauge
    double Jacket_Temp = 0;
    double Recorder_Temp = 0;
    double Recorder_Pressure = 0;
    double Chamber_Temp_Set = 0;
    double Jacket_Temp_Set = 0;
    double Chamber_Pressure_Set = 0;
    bool Alarm = false;
};

inline constexpr double kAtmosphere_Bar = 1.013;
// The set point of a program whose sterilizing temperature is no steam sterilizer's.
inline constexpr double kUsual_Set_Point = 134.0;

// A gauge pressure (bar) measured against vacuum instead.
inline double Absolute_Pressure(double gauge_bar) { return gauge_bar + kAtmosphere_Bar; }

// The gauge pressure (bar) of saturated steam at `celsius`.
double Saturated_Steam_Gauge(double celsius);

// The chamber set point of a program sterilizing at `sterilizing_temperature`: that temperature
// from 100 to 140 degrees C, else kUsual_Set_Point.
double Plateau_Set_Point(double sterilizing_temperature);

// The sterilizing temperatures of a machine's programs, by program number.
struct Program_Temperatures {
    std::vector<double> By_Program;
    double Set_Point(int program) const;
};

// The sterilizing temperatures the settings give a machine's programs.
Program_Temperatures Programs_Of(const Sterilizer_Record& sterilizer);

// Live values `fraction` (0 to 1) through a cycle whose plateau holds just above `set_point`, or at
// rest when not running. A failing cycle loses temperature on its plateau and raises its alarm
// from then on.
Sterilizer_Live Sterilizer_At(double fraction, bool running, bool fails, double set_point = kUsual_Set_Point);
