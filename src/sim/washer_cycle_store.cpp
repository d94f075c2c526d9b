/*
 * Writes a finished washer cycle into panel store area 2: a 50-word header, one 10-word record per
 * sample, 4-word event slots and 24 step records. The count words 23 and 24 are written last and
 * tell a reader how much was written. Numbers go through Put, which narrows each value to int16_t.
 * Texts go through Set_Text with fixed word widths.
 */
#include "sim/washer_cycle_store.h"

#include <algorithm>
#include <cmath>

#include "sim/panel_cycle_store.h"
#include "sim/panel_machine_model.h"

namespace {

constexpr int kSample_Words = 10;
constexpr int kSlot_Words = 4;
constexpr int kStep_Record_Words = 20;
constexpr int kStep_Records = 24;

// Clamps to the int16 range before rounding, so an out-of-range value saturates: 40000 becomes
// 32767.
int16_t Rounded(double value) { return static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0))); }

// Unlike Rounded, this narrows to int16_t without clamping.
void Put(Panel_Memory& memory, int64_t address, int value) {
    memory.Set(kPanel_Store_Area, address, static_cast<int16_t>(value));
}

// Header words are counted from 1: word 1 lands at kWasher_Store_First_Header, and word 50 lands
// at 230649, just before the first slot.
void Put_Header(Panel_Memory& memory, int word, int value) { Put(memory, kWasher_Store_First_Header + word - 1, value); }

void Put_Header_Text(Panel_Memory& memory, int word, int word_count, const QString& text) {
    memory.Set_Text(kPanel_Store_Area, kWasher_Store_First_Header + word - 1, word_count, text);
}

// A time takes three consecutive header words in the packing of Packed_Date_Time_Words; the start
// goes at 35 to 37 and the end at 45 to 47.
void Put_Date_Time(Panel_Memory& memory, int first_word, const QDateTime& time) {
    const auto words = Packed_Date_Time_Words(time);
    for (int k = 0; k < 3; ++k)
        Put_Header(memory, first_word + k, words[static_cast<size_t>(k)]);
}

}  // namespace

void Write_Washer_Store(Panel_Memory& memory, const Washer_Cycle& cycle, const QString& factory_number,
                        double temperature_factor) {
    // With a factor of 0.1, 93.0 degrees is stored as 930.
    const auto Temperature = [&](double degrees) { return Rounded(degrees / temperature_factor); };

    // Zeroes the whole header first, so the words no field writes (9 to 13, 39, 40 and 42) read
    // zero rather than what an earlier cycle left.
    for (int word = 1; word <= 50; ++word)
        Put_Header(memory, word, 0);
    Put_Header_Text(memory, 1, 6, cycle.Order.Code);
    Put_Header_Text(memory, 7, 2, factory_number);
    Put_Header_Text(memory, 14, 6, cycle.Order.Surname);
    Put_Header_Text(memory, 20, 6, cycle.Order.First_Name);
    Put_Header(memory, 26, cycle.Order.Program);
    Put_Header_Text(memory, 27, 8, cycle.Program_Name);
    Put_Date_Time(memory, 35, cycle.Start);
    Put_Header(memory, 38, cycle.Status_Bits);
    // Stored in hundredths of a degree whatever temperature_factor is: 93.4 becomes 9340.
    Put_Header(memory, 41, Rounded(cycle.Disinfection_Temperature * 100));
    Put_Header(memory, 43, cycle.Machine_Cycle);
    Put_Header(memory, 44, cycle.Disinfection_Time);
    Put_Date_Time(memory, 45, cycle.End);
    Put_Header(memory, 48, Rounded(cycle.A0));
    // Word 49 carries 98 percent of A0: an A0 of 1200 gives 1176.
    Put_Header(memory, 49, Rounded(cycle.A0 * 0.98));
    Put_Header(memory, 50, cycle.Ok ? 0 : 1);

    // At most 50600 / 10 = 5060 samples fit; any later samples are dropped.
    const size_t samples = std::min(cycle.Samples.size(), static_cast<size_t>(kWasher_Store_Sample_Words / kSample_Words));
    for (size_t s = 0; s < samples; ++s) {
        const Washer_Live& live = cycle.Samples[s];
        // Sample times are not stored per sample but derived from Start plus the sample index, one
        // second apart.
        const QTime time = cycle.Start.addSecs(static_cast<qint64>(s)).time();
        // The second word packs hours and minutes as hhmm and the third holds the seconds:
        // 14:07:32 gives 1407 and 32.
        const int16_t words[kSample_Words] = {static_cast<int16_t>(live.Step),
                                              static_cast<int16_t>(time.hour() * 100 + time.minute()),
                                              static_cast<int16_t>(time.second()),
                                              Temperature(live.Tank_Temp),
                                              Temperature(live.Drying_Temp),
                                              Temperature(live.Boiler_Temp),
                                              Temperature(live.Recorder_Temp),
                                              static_cast<int16_t>(live.Impeller_Pressure),
                                              static_cast<int16_t>(live.Basket_Pressure),
                                              static_cast<int16_t>(live.Conductivity)};
        for (int k = 0; k < kSample_Words; ++k)
            Put(memory, kWasher_Store_First_Sample + static_cast<int64_t>(kSample_Words * s) + k, words[k]);
    }

    int used = 0;
    for (const Washer_Event& event : cycle.Events) {
        const bool names = event.Code == Washer_Event_Change_Of_Operator;
        // A change of operator takes five slots (20 words): the 4 common words, two 6-word name
        // texts and 4 zero words. Every other event takes one slot.
        const int size = kSlot_Words * (names ? 5 : 1);
        // Stops at the first event that would overrun the 450 words, so the events after it are
        // left out, even ones that would fit.
        if (used + size > kWasher_Store_Slot_Words) break;
        const int64_t at = kWasher_Store_First_Slot + used;
        const QTime time = event.Time.time();
        // The code and the second share one word: code 105 at second 9 gives 10509.
        Put(memory, at, event.Code * 100 + time.second());
        Put(memory, at + 1, time.hour() * 100 + time.minute());
        Put(memory, at + 2, event.Value);
        Put(memory, at + 3, event.Step);
        if (names) {
            memory.Set_Text(kPanel_Store_Area, at + 4, 6, event.First_Name);
            memory.Set_Text(kPanel_Store_Area, at + 10, 6, event.Surname);
            for (int k = 16; k < 20; ++k)
                Put(memory, at + k, 0);
        }
        used += size;
    }
    // Without this, an empty event list would put -1 in word 24.
    if (used == 0) {  // the store always holds one slot
        for (int k = 0; k < kSlot_Words; ++k)
            Put(memory, kWasher_Store_First_Slot + k, 0);
        used = kSlot_Words;
    }

    // All 24 records are written; those past the cycle's steps are zeros, so no step data from an
    // earlier cycle remains.
    for (int r = 0; r < kStep_Records; ++r) {
        int words[kStep_Record_Words] = {};
        if (r < static_cast<int>(cycle.Steps.size())) {
            const Washer_Step_Consumption& step = cycle.Steps[static_cast<size_t>(r)];
            words[0] = step.Kind;
            words[1] = step.Temperature;
            words[2] = step.Programmed_Time;
            words[3] = step.Executed_Time;
            for (int k = 0; k < 4; ++k) {
                words[4 + k] = step.Products[static_cast<size_t>(k)];
                words[8 + k] = step.Products_Measured[static_cast<size_t>(k)];
                words[12 + k] = step.Waters[static_cast<size_t>(k)];
                words[16 + k] = step.Waters_Measured[static_cast<size_t>(k)];
            }
        }
        for (int k = 0; k < kStep_Record_Words; ++k)
            Put(memory, kWasher_Store_First_Step + kStep_Record_Words * r + k, words[k]);
    }

    Put(memory, 23, static_cast<int>(samples));
    // Word 24 is the zero-based index of the last slot written: an operator change (5 slots) plus
    // six one-slot events use 11 slots, giving 10.
    Put(memory, 24, used / kSlot_Words - 1);
}
