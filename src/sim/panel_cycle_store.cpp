/*
 * Lays a finished sterilizer cycle out in a panel's store area as fixed-position header words, a
 * run of samples of kPanel_Sample_Words words each, a list of event records and two count words.
 * Write_Panel_Sterilizer_Store zeroes the header and then writes each part in turn, using the
 * packing helpers for dates, samples and events. The helpers are declared outside this file as
 * well, so other code can build the same words.
 */
#include "sim/panel_cycle_store.h"

#include <algorithm>
#include <cmath>

#include "sim/panel_machine_model.h"

namespace {

constexpr int kEvent_Words = 4;
constexpr int kName_Words = 16;  // two 12-character name parts and four words not used

// Scales and rounds to the nearest integer before narrowing to 16 bits: 121.37 at factor 10 gives
// 1214, 3.046 at factor 100 gives 305.
int16_t Word(double value, double factor) { return static_cast<int16_t>(std::lround(value * factor)); }

void Put_Header(Panel_Memory& memory, int word, int16_t value) {
    // Header words are numbered from 1, so word 1 lands at kSterilizer_Store_First_Header.
    memory.Set(kPanel_Store_Area, kSterilizer_Store_First_Header + word - 1, value);
}

void Put_Header_Text(Panel_Memory& memory, int word, int word_count, const QString& text) {
    memory.Set_Text(kPanel_Store_Area, kSterilizer_Store_First_Header + word - 1, word_count, text);
}

void Put_Date_Time(Panel_Memory& memory, int first_word, const QDateTime& time) {
    const auto words = Packed_Date_Time_Words(time);
    for (int k = 0; k < 3; ++k)
        Put_Header(memory, first_word + k, words[static_cast<size_t>(k)]);
}

}  // namespace

// Day and month share the first word (day 28, month 11 gives 2811), the year modulo 100 times 100
// plus the hour the second, and minute and second the third (minute 30, second 15 gives 3015).
std::array<int16_t, 3> Packed_Date_Time_Words(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return {static_cast<int16_t>(date.day() * 100 + date.month()),
            static_cast<int16_t>(date.year() % 100 * 100 + clock.hour()),
            static_cast<int16_t>(clock.minute() * 100 + clock.second())};
}

// The second word is always 0; temperatures are scaled by 10 and pressures by 100, rounded, and
// the last word is 1 for an alarm and 0 otherwise.
std::array<int16_t, kPanel_Sample_Words> Panel_Sample_Words(const Sterilizer_Live& live) {
    return {static_cast<int16_t>(live.Phase),       0, Word(live.Chamber_Temp, 10), Word(live.Chamber_Pressure, 100),
            Word(live.Jacket_Temp, 10),              Word(live.Recorder_Temp, 10), Word(live.Recorder_Pressure, 100),
            static_cast<int16_t>(live.Alarm ? 1 : 0)};
}

std::vector<int16_t> Panel_Event_Words(const Sterilizer_Event& event) {
    const QTime time = event.Time.time();
    // Code and second share the first word and hour and minute the second: code 12 at 10:04:37
    // gives 1237 and 1004.
    std::vector<int16_t> words{static_cast<int16_t>(event.Code * 100 + time.second()),
                               static_cast<int16_t>(time.hour() * 100 + time.minute()), Word(event.Temperature, 10),
                               Word(event.Pressure, 100)};
    // Only a change of operator carries names, first name then surname, and is resized to 20
    // words; every other event keeps its 4 words.
    if (event.Code != Event_Change_Of_Operator) return words;
    for (const QString& name : {event.First_Name, event.Surname})
        for (int16_t word : Panel_Text_Words(name, 6)) words.push_back(word);
    words.resize(kEvent_Words + kName_Words, 0);
    return words;
}

void Write_Panel_Sterilizer_Store(Panel_Memory& memory, const Sterilizer_Cycle& cycle, const QString& factory_number,
                                  int address) {
    // The whole header is zeroed first, so words not written below read 0 and not the previous
    // cycle's values.
    for (int word = 1; word <= kSterilizer_Store_Header_Words; ++word)
        Put_Header(memory, word, 0);
    Put_Header_Text(memory, 1, 6, cycle.Order.Code);
    Put_Header_Text(memory, 7, 2, factory_number);
    Put_Header(memory, 9, static_cast<int16_t>(address));
    Put_Header_Text(memory, 14, 6, cycle.Order.Surname);
    Put_Header_Text(memory, 20, 6, cycle.Order.First_Name);
    Put_Header(memory, 26, static_cast<int16_t>(cycle.Order.Program));
    Put_Date_Time(memory, 35, cycle.Start);
    Put_Date_Time(memory, 45, cycle.End);
    // F0 is stored rounded to a whole number; word 50 is 0 for a passed cycle and 1 for a failed
    // one.
    Put_Header(memory, 48, static_cast<int16_t>(std::lround(cycle.F0)));
    Put_Header(memory, 50, static_cast<int16_t>(cycle.Ok ? 0 : 1));

    // Samples beyond what the sample area holds are left out, and the count word records only
    // those written.
    const size_t room = kSterilizer_Store_Sample_Words / kPanel_Sample_Words;
    const size_t samples = std::min(cycle.Samples.size(), room);
    for (size_t n = 0; n < samples; ++n) {
        const auto words = Panel_Sample_Words(cycle.Samples[n]);
        for (int k = 0; k < kPanel_Sample_Words; ++k)
            memory.Set(kPanel_Store_Area,
                       kSterilizer_Store_First_Sample + static_cast<int64_t>(kPanel_Sample_Words * n) + k,
                       words[static_cast<size_t>(k)]);
    }

    int used = 0;
    for (const Sterilizer_Event& event : cycle.Events) {
        const std::vector<int16_t> words = Panel_Event_Words(event);
        const int size = static_cast<int>(words.size());
        // The first event that does not fit whole ends the list, so no record is cut short and
        // later events are left out even if smaller.
        if (used + size > kSterilizer_Store_Event_Words) break;
        for (int k = 0; k < size; ++k)
            memory.Set(kPanel_Store_Area, kSterilizer_Store_First_Event + used + k, words[static_cast<size_t>(k)]);
        used += size;
    }
    // With no events written, one all-zero 4-word record is written so the count below comes out
    // as 0 and not -1.
    if (used == 0) {  // the store always holds one record
        for (int k = 0; k < kEvent_Words; ++k)
            memory.Set(kPanel_Store_Area, kSterilizer_Store_First_Event + k, 0);
        used = kEvent_Words;
    }
    memory.Set(kPanel_Store_Area, kStore_Sample_Count_Word, static_cast<int16_t>(samples));
    // The count word holds one less than the number of 4-word units: a single plain event gives 0,
    // one change of operator (20 words) gives 4.
    memory.Set(kPanel_Store_Area, kStore_Event_Count_Word, static_cast<int16_t>(used / kEvent_Words - 1));
}
