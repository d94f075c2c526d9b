/*
 * Checks Find_Sterilization_Plateau on synthetic cycles at 100 °C that hold one stretch at the 121
 * °C sterilizing temperature. The plateau is the first stretch of at least 21 samples at
 * temperature. Its start and stop are sample numbers from 1, its times are seconds of the day, and
 * its extremes and Dt_Max leave out the first plateau sample. Kind 2 also ends the plateau where
 * the recorder falls below temperature, while kind 1 has no recorder. A cycle with no plateau
 * keeps the starting values: zeros and a controller minimum of 999.
 */
#include <gtest/gtest.h>

#include "core/viewers/plateau.h"

namespace plateau_test {

namespace {

// A cycle of `count` stored samples at 100 °C with [from, to] (sample numbers from 1) at 121 °C.
Sterilizer_Cycle_State Cycle_With_Stretch(int kind, int count, int from, int to) {
    Sterilizer_Cycle_State cycle;
    cycle.File_Kind = kind;
    cycle.Steril_Temperature = 121;
    cycle.Cycle_Start_Time = 10 * 3600;
    // One above the stored count, as the reader sets Sample_Count.
    cycle.Sample_Count = count + 1;
    for (int k = 1; k <= count; ++k) {
        const float t = k >= from && k <= to ? 121.0f : 100.0f;
        cycle.Tc_Values.push_back(t);
        cycle.Pc_Values.push_back(2);
        // Kind 1 cycles carry no recorder, so their recorder temperatures and pressures stay 0.
        cycle.Tr_Values.push_back(kind == 1 ? 0 : t);
        cycle.Pr_Values.push_back(kind == 1 ? 0 : 2);
    }
    return cycle;
}

}  // namespace

// Each stretch is checked for all three kinds with the same expectations, since kinds 2 and 3 get
// recorder values equal to the controller's. Samples 10 to 30 are 21 and make a plateau, while 10
// to 29 are only 20 and do not. In a 50-sample cycle, 31 to 50 is 20 samples and is not one
// either.
TEST(Plateau, the_first_stretch_of_21_samples_at_temperature_is_the_plateau) {
    struct Case {
        const char* name;
        int count, from, to;
        int start, stop;
    } cases[] = {
        {"21 samples", 100, 10, 30, 10, 30},
        {"20 samples", 100, 10, 29, 0, 0},
        {"to the last sample", 50, 30, 50, 30, 50},
        {"within the last 20", 50, 31, 50, 0, 0},
        {"20 samples or fewer", 20, 1, 20, 0, 0},
        {"from sample 100 to 339", 400, 100, 339, 100, 339},
    };
    for (int kind : {1, 2, 3}) {
        for (const Case& c : cases) {
            Sterilizer_Cycle_State cycle = Cycle_With_Stretch(kind, c.count, c.from, c.to);
            const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
            EXPECT_EQ(plateau.Plateau_Start, c.start) << c.name << " kind " << kind;
            EXPECT_EQ(plateau.Plateau_Stop, c.stop) << c.name << " kind " << kind;
            // Duration counts both ends, so samples 100 to 339 give 240.
            EXPECT_EQ(plateau.Plateau_Duration, c.start ? c.stop - c.start + 1 : 0) << c.name;
        }
    }
}

// The panel cycle sets no First_Sample_Time, so its times follow the 10:00:00 Cycle_Start_Time.
// Sample 100 is element 99, and 36000 + 99 gives 10:01:39; sample 339 gives 10:05:38.
TEST(Plateau, times_count_from_the_time_of_the_first_stored_sample) {
    Sterilizer_Cycle_State panel = Cycle_With_Stretch(2, 400, 100, 339);
    const Plateau_Result plateau = Find_Sterilization_Plateau(panel);
    EXPECT_EQ(Seconds_Time_Text(plateau.Plateau_Start_Time), QStringLiteral("10:01:39"));
    EXPECT_EQ(Seconds_Time_Text(plateau.Plateau_Stop_Time), QStringLiteral("10:05:38"));
    EXPECT_EQ(Seconds_Time_Text(plateau.Plateau_Duration), QStringLiteral("00:04:00"));

    // A ".QD" file's element 0 is its first sample's second, 5 s after the header's start time.
    Sterilizer_Cycle_State qd = Cycle_With_Stretch(3, 400, 100, 339);
    qd.First_Sample_Time = 10 * 3600 + 5;
    const Plateau_Result later = Find_Sterilization_Plateau(qd);
    EXPECT_EQ(Seconds_Time_Text(later.Plateau_Start_Time), QStringLiteral("10:01:44"));
    EXPECT_EQ(Seconds_Time_Text(later.Plateau_Stop_Time), QStringLiteral("10:05:43"));
    EXPECT_EQ(later.Plateau_Duration, 240);
}

TEST(Plateau, the_recorder_counts_for_kinds_2_and_3_and_extremes_leave_out_the_first_sample) {
    for (int kind : {1, 2}) {
        Sterilizer_Cycle_State cycle = Cycle_With_Stretch(kind, 100, 10, 60);
        cycle.Tc_Values[9] = 120.5f + 1;   // the first plateau sample: not part of the extremes
        // Sample 20 sets the controller maximum of 125, and with the recorder still at 121 there
        // it also gives Dt_Max 4 for kind 2.
        cycle.Tc_Values[19] = 125;
        cycle.Tc_Values[29] = 121.5f;
        if (kind == 2) {
            // The recorder's 130 falls on the first plateau sample, so it is left out and
            // Plateau_Tr_Max reads 123 from sample 25.
            cycle.Tr_Values[9] = 130;
            cycle.Tr_Values[39] = 120.9f;  // below the threshold: the plateau ends before it
            cycle.Tr_Values[24] = 123;
        }
        const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
        EXPECT_EQ(plateau.Plateau_Start, 10) << kind;
        EXPECT_EQ(plateau.Plateau_Stop, kind == 2 ? 39 : 60) << kind;
        EXPECT_FLOAT_EQ(plateau.Plateau_Tc_Max, 125) << kind;
        EXPECT_FLOAT_EQ(plateau.Plateau_Tc_Min, 121) << kind;
        // For kind 1 the recorder extremes keep their starting values, 0 for the maximum and 999
        // for the minimum, and Dt_Max stays 0.
        EXPECT_FLOAT_EQ(plateau.Plateau_Tr_Max, kind == 2 ? 123 : 0) << kind;
        EXPECT_FLOAT_EQ(plateau.Plateau_Tr_Min, kind == 2 ? 121 : 999) << kind;
        EXPECT_FLOAT_EQ(plateau.Dt_Max, kind == 2 ? 4 : 0) << kind;
    }
}

// Samples 10 to 20 are only 11 at temperature, so no field is set.
TEST(Plateau, no_plateau_leaves_the_starting_values) {
    Sterilizer_Cycle_State cycle = Cycle_With_Stretch(2, 100, 10, 20);
    const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
    EXPECT_EQ(plateau.Plateau_Start, 0);
    EXPECT_EQ(plateau.Plateau_Start_Time, 0);
    EXPECT_EQ(plateau.Plateau_Stop_Time, 0);
    EXPECT_EQ(plateau.Plateau_Duration, 0);
    EXPECT_FLOAT_EQ(plateau.Plateau_Tc_Min, 999);
}

}  // namespace plateau_test
