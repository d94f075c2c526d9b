/*
 * Reads a washer's 64-program table from its panel in two ranges into one Panel_Words image, then
 * decodes names and step kinds into the washer's record. The two ranges land back to back, so
 * program p always starts at image index 600p+1. Washer_Step_Name then answers from the decoded
 * record, not from the panel.
 */
#include "core/archive/washer_programs.h"

#include <array>

#include "core/archive/download_progress.h"
#include "core/archive/panel_reads.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"

namespace {

constexpr int32_t kTable_Words = kWasher_Panel_Programs * kWasher_Program_Words;  // 38400
constexpr int32_t kLow_Table_Words = 15 * kWasher_Program_Words;                  // 9000
constexpr int32_t kStep_Words = 24;
constexpr int kRead_Steps = 39;

bool Is_Washer(int16_t machine) { return machine >= 1 && machine <= Washer_Count && machine <= kMax_Machines; }

QString Kind_Text(int16_t kind) {
    switch (kind) {
        case 1: return Get_Text(407.5);
        case 2: return Get_Text(408.5);
        case 3: return Get_Text(409.5);
        case 4: return Get_Text(410.5);
        default: return Get_Text(209);
    }
}

}  // namespace

int Read_Washer_Programs(int16_t machine) {
    if (!Is_Washer(machine)) return 1;
    const QString ip = Washers[machine].IP_Address;
    {
        auto window = Open_Download_Progress(344.5, kRead_Steps);
        Panel_Words.Redim(1, kTable_Words);
        const auto step = [&] { window->Step(); };
        // Programs 0 to 14 fill indexes 1 to 9000 and programs 15 to 63 the next 29400 words from
        // index 9001; a failed read returns before the record is touched.
        if (Read_Panel_Range(ip, kWasher_Low_Programs_Word, kLow_Table_Words, 1, step) != 0) return 1;
        if (Read_Panel_Range(ip, kWasher_High_Programs_Word, kTable_Words - kLow_Table_Words, kLow_Table_Words + 1,
                             step) != 0)
            return 1;
    }

    // Decoded into a copy first, so that the record changes all at once.
    std::array<Washer_Program, kWasher_Program_Count> programs = Washers[machine].Programs;
    // Only the first 64 entries are decoded; any later entries of the copy keep what the record
    // held.
    for (int p = 0; p < kWasher_Panel_Programs; ++p) {
        const int32_t first = kWasher_Program_Words * p + 1;
        Washer_Program& program = programs[static_cast<size_t>(p)];
        program.Name = Words_To_Text(first, 8);
        for (int s = 0; s < kWasher_Step_Count; ++s) {
            Washer_Step& step = program.Steps[static_cast<size_t>(s)];
            // A program's first 24 words hold its name, then each step takes 24 words: step 0 at
            // offset 24, step 23 at offset 576, so every step stays inside the program's 600
            // words.
            const int32_t step_first = first + kStep_Words * (s + 1);
            step.Name = Words_To_Text(step_first, 8);
            step.Kind = Panel_Words.Get(step_first + 8);
            // An unnamed step takes the text of its kind, 1 to 4, and one general text for any
            // other kind.
            if (step.Name.isEmpty()) step.Name = Kind_Text(step.Kind);
        }
    }
    Washers[machine].Programs = programs;
    Washers[machine].Programs_Loaded = true;
    return 0;
}

QString Washer_Step_Name(int16_t machine, int32_t program, int32_t step) {
    if (!Is_Washer(machine) || program < 0 || program >= kWasher_Program_Count || step < 0 ||
        step >= kWasher_Step_Count)
        return QStringLiteral("???");
    return Washers[machine].Programs[static_cast<size_t>(program)].Steps[static_cast<size_t>(step)].Name;
}
