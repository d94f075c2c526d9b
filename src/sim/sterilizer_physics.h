#pragma once
// The course of a steam sterilization cycle as the simulated sterilizers show it: vacuum pulses,
// steam inlet, the plateau, drying and the vacuum break. All three sterilizer kinds share it.

#include <QString>

struct Sterilizer_Live {
    int Phase = 0;  // 0 waiting, 1 vacuum, 2 steam inlet, 3 sterilization, 4 drying, 5 vacuum break
    QString Phase_Name;
    double Chamber_Temp = 0;      // degrees C
    double Chamber_Pressure = 0;  // bar
    double Jacket_Temp = 0;
    double Recorder_Temp = 0;
    double Recorder_Pressure = 0;
    double Chamber_Temp_Set = 0;
    double Jacket_Temp_Set = 0;
    double Chamber_Pressure_Set = 0;
    bool Alarm = false;
};

// Live values `fraction` (0 to 1) through a cycle, or at rest when not running. A failing cycle
// loses temperature on its plateau and raises its alarm from then on.
Sterilizer_Live Sterilizer_At(double fraction, bool running, bool fails);
