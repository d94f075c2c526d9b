#pragma once
// The programs a simulated washer's panel holds: 64 programs, every one of them the same five
// steps (pre-wash, wash, rinse, thermal disinfection, drying) under its own name, and what each
// step takes of water and products. Program 2 leaves its step names empty, so that the host names
// them by their kind.

#include <QString>
#include <array>

#include "sim/panel_memory.h"

struct Sim_Washer_Step {
    const char* Name;
    int Kind;             // 1 pre-washing, 2 treatment, 3 discharge, 4 drying
    double End;           // share of the cycle at which the step ends
    double Temperature;   // tank set point, degrees C
    std::array<int, 4> Products;          // ml programmed
    std::array<int, 4> Products_Measured; // ml dosed
    std::array<int, 4> Waters;            // litres programmed
    std::array<int, 4> Waters_Measured;   // litres loaded
};

inline constexpr int kSim_Washer_Steps = 5;
extern const std::array<Sim_Washer_Step, kSim_Washer_Steps> kSim_Washer_Program;

inline constexpr int kSim_Washer_Programs = 64;
inline constexpr int kWasher_Table_Low_Word = 2000;    // programs 0 to 14
inline constexpr int kWasher_Table_High_Word = 60000;  // programs 15 to 63
inline constexpr int kWasher_Table_Program_Words = 600;

// The name of program `program` as the panel holds it.
QString Sim_Washer_Program_Name(int program);

// First word of program `program` in area 2.
int Washer_Program_Address(int program);

// Writes the whole table into area 2 of a washer's panel.
void Write_Washer_Program_Table(Panel_Memory& memory);
