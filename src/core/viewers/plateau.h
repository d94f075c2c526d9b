#pragma once
// The sterilization plateau of a cycle: the first stretch of at least 21 samples at the
// sterilizing temperature, its times and its extreme temperatures.

#include "core/viewers/sterilizer_cycle.h"

// Samples in a row that a plateau needs at least.
inline constexpr int kPlateau_Samples = 21;

struct Plateau_Result {
    int Plateau_Start = 0;        // sample number (from 1) of the first plateau sample; 0 none
    int Plateau_Stop = 0;         // sample number of the last one
    int Plateau_Start_Time = 0;   // times of day in seconds
    int Plateau_Stop_Time = 0;
    int Plateau_Duration = 0;     // seconds: the number of plateau samples
    // Extremes over the plateau after its first sample; the recorder ones for File_Kind 2 and 3.
    float Plateau_Tc_Max = 0, Plateau_Tc_Min = 999;
    float Plateau_Tr_Max = 0, Plateau_Tr_Min = 999;
    float Dt_Max = 0;
};

// The first plateau of a cycle at its Steril_Temperature. A sample is at temperature when its
// controller temperature (and, for File_Kind 2 and 3, its recorder temperature) reaches it. Times
// count from the time element 0 stands for (Sterilizer_Cycle::Time_Origin).
Plateau_Result Find_Sterilization_Plateau(const Sterilizer_Cycle& cycle);
