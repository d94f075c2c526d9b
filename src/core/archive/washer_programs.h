#pragma once
// A washer's program table, read once per run from its panel: 64 programs of 600 words (programs
// 0 to 14 from word 2000, 15 to 63 from word 60000 of area 2), each a 16-character name and 24
// steps with a name and a kind. A step without a name is named by its kind.

#include <QString>
#include <cstdint>

inline constexpr int32_t kWasher_Program_Words = 600;
inline constexpr int32_t kWasher_Low_Programs_Word = 2000;    // programs 0 to 14
inline constexpr int32_t kWasher_High_Programs_Word = 60000;  // programs 15 to 63
inline constexpr int kWasher_Panel_Programs = 64;

// Reads the table of washer `machine` (1-based) into its record's Programs 0 to 63 and sets
// Programs_Loaded. 0 = read and stored; 1 = a read failed, and the record is unchanged.
int Read_Washer_Programs(int16_t machine);

// The name of step `step` of program `program` in the washer's table; "???" for a program or step
// outside the table (0 to 64, 0 to 23).
QString Washer_Step_Name(int16_t machine, int32_t program, int32_t step);
