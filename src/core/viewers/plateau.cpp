/*
 * Scans the controller temperatures, and for File_Kind 2 and 3 also the recorder temperatures, for
 * the first run of at least kPlateau_Samples samples at the sterilizing temperature. It then takes
 * the run's extremes, its times of day and its length.
 */
#include "core/viewers/plateau.h"

#include <cmath>

Plateau_Result Find_Sterilization_Plateau(const Sterilizer_Cycle& cycle) {
    Plateau_Result result;
    const float threshold = cycle.Steril_Temperature;
    const bool recorder = cycle.File_Kind == 2 || cycle.File_Kind == 3;
    // Bounded both by the stored sample count and by the length of the controller vector.
    const int n = std::min<int>(cycle.Stored_Samples(), int(cycle.Tc_Values.size()));
    auto at_temperature = [&](int element) {
        return cycle.Tc_Values[size_t(element)] >= threshold &&
               (!recorder || cycle.Tr_Values[size_t(element)] >= threshold);
    };

    // The first run of samples at temperature that is long enough, and where it ends.
    int element = 0;
    while (element < n) {
        if (!at_temperature(element)) {
            ++element;
            continue;
        }
        int end = element;
        while (end < n && at_temperature(end)) ++end;
        // A shorter run is skipped whole by jumping to its end. For example, elements 10 to 30 at
        // temperature give end 31, a run of 21, so Plateau_Start is 11 and Plateau_Stop is 31.
        if (end - element >= kPlateau_Samples) {
            result.Plateau_Start = element + 1;
            result.Plateau_Stop = end;
            break;
        }
        element = end;
    }
    if (result.Plateau_Start == 0) return result;

    for (int k = result.Plateau_Start; k < result.Plateau_Stop; ++k) {
        const float tc = cycle.Tc_Values[size_t(k)];
        result.Plateau_Tc_Max = std::max(result.Plateau_Tc_Max, tc);
        result.Plateau_Tc_Min = std::min(result.Plateau_Tc_Min, tc);
        if (!recorder) continue;
        const float tr = cycle.Tr_Values[size_t(k)];
        result.Plateau_Tr_Max = std::max(result.Plateau_Tr_Max, tr);
        result.Plateau_Tr_Min = std::min(result.Plateau_Tr_Min, tr);
        result.Dt_Max = std::max(result.Dt_Max, std::fabs(tc - tr));
    }
    const int origin = cycle.Time_Origin();
    // Sample number s stands for element s - 1, so its time is origin + s - 1, wrapped at a day.
    // For example, origin 86390 with start 11 gives (86390 + 10) % 86400 = 0.
    result.Plateau_Start_Time = (origin + result.Plateau_Start - 1) % 86400;
    result.Plateau_Stop_Time = (origin + result.Plateau_Stop - 1) % 86400;
    // Counts both ends: 31 - 11 + 1 = 21.
    result.Plateau_Duration = result.Plateau_Stop - result.Plateau_Start + 1;
    return result;
}
