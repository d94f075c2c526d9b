#pragma once
// The cycle store of a simulated washer (area 2 of its panel), written from the record of a cycle
// it has run: word 23 the number of samples, word 24 the number of the last 4-word event slot, the
// 50-word header from 230600, the 10-word samples from 180000, the event slots from 230650 (a
// change of operator followed by four slots with the two texts of the name) and the 24 step
// records of 20 words from 231100.

#include <QString>

#include "sim/panel_memory.h"
#include "sim/washer_model.h"

inline constexpr int kWasher_Store_First_Sample = 180000;
inline constexpr int kWasher_Store_Sample_Words = 50600;  // room for 5060 samples
inline constexpr int kWasher_Store_First_Header = 230600;
inline constexpr int kWasher_Store_First_Slot = 230650;
inline constexpr int kWasher_Store_Slot_Words = 450;  // room for 112 slots
inline constexpr int kWasher_Store_First_Step = 231100;
inline constexpr int kWasher_Store_Step_Words = 480;

// Writes `cycle` into the store; samples and events beyond its room are left out, and the counts
// say what was written. Temperatures go in the panel's units: degrees / `temperature_factor`.
void Write_Washer_Store(Panel_Memory& memory, const Washer_Cycle& cycle, const QString& factory_number,
                        double temperature_factor);
