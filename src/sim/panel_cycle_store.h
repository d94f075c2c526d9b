#pragma once
// The cycle store of a simulated panel sterilizer (area 2 of its panel), written from the record of
// a cycle it has run: word 23 the number of samples, word 24 the number of 4-word event records
// minus one, the 50-word header from 220200 (its word 50 is 0 for a cycle ended OK, 1 for one that
// failed), the 8-word samples from 100000 and the event records
// from 220250 (a change of operator followed by 16 words with the two parts of the name).

#include <QDateTime>
#include <array>
#include <cstdint>
#include <vector>

#include "sim/panel_memory.h"
#include "sim/sterilizer_cycle.h"

inline constexpr int kStore_Sample_Count_Word = 23;
inline constexpr int kStore_Event_Count_Word = 24;
inline constexpr int kSterilizer_Store_First_Sample = 100000;
inline constexpr int kSterilizer_Store_Sample_Words = 120200;  // room for 15025 samples
inline constexpr int kSterilizer_Store_First_Header = 220200;
inline constexpr int kSterilizer_Store_Header_Words = 50;
inline constexpr int kSterilizer_Store_First_Event = 220250;
inline constexpr int kSterilizer_Store_Event_Words = 19950;

// A panel's date and time words: day x 100 + month, two-digit year x 100 + hour, minute x 100 +
// second.
std::array<int16_t, 3> Packed_Date_Time_Words(const QDateTime& time);

// A sample's words in the store: phase, 0, chamber temperature (tenths), chamber pressure
// (hundredths), jacket temperature, recorder temperature and pressure, alarm.
inline constexpr int kPanel_Sample_Words = 8;
std::array<int16_t, kPanel_Sample_Words> Panel_Sample_Words(const Sterilizer_Live& live);

// An event's words in the store: code x 100 + second, hour x 100 + minute, temperature, pressure;
// a change of operator adds its 16 name words.
std::vector<int16_t> Panel_Event_Words(const Sterilizer_Event& event);

// Writes `cycle` into the store; samples and events beyond its room are left out, and the counts
// say what was written. `address` is the machine's number, as header word 9 reports it.
void Write_Panel_Sterilizer_Store(Panel_Memory& memory, const Sterilizer_Cycle& cycle, const QString& factory_number,
                                  int address);
