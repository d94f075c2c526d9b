/*
 * Downloads a washer's cycle in three read-then-build phases that share the one Panel_Words image:
 * header and samples for section 053, event slots for 054, and step records for 055. Each phase
 * resizes the image and refills it from index 1, so a section must be built before the next read
 * overwrites it. Section 053 also stores the cycle's program, which 054 and 055 read back to name
 * steps. The blocks reach Append_Download only after every read has succeeded.
 */
#include "core/archive/washer_download.h"

#include "core/archive/archive_writer.h"
#include "core/archive/download_progress.h"
#include "core/archive/download_result.h"
#include "core/archive/panel_reads.h"
#include "core/archive/washer_sections.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"

int Download_Washer_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Washer_Count || machine > kMax_Machines) return Download_Failed;
    const QString ip = Washers[machine].IP_Address;

    int32_t count = 0;
    if (Read_Panel_Count(ip, kWasher_Sample_Count_Word, count) != 0) return Download_Link_Fault;
    // A count of zero returns before the image is resized or any window opens.
    if (count == 0) return Download_Nothing_Stored;
    if (count < 0) return Download_Failed;  // no valid store

    // Ten words per sample: 30 samples give 300 words, read after the 50 header words, so the
    // samples start at index 51.
    const int32_t sample_words = kWasher_Sample_Words * count;
    Panel_Words.Redim(1, sample_words + kWasher_Header_Words);
    {
        auto window = Open_Download_Progress(345, sample_words / kPanel_Block_Words +
                                                      (sample_words % kPanel_Block_Words > 0 ? 2 : 1));
        // The header fills indexes 1 to 50 without a progress step; closing the inner block ends
        // this window before section 053 opens its own.
        if (Read_Panel_Range(ip, kWasher_First_Header_Word, kWasher_Header_Words, 1) != 0) return Download_Link_Fault;
        if (Read_Panel_Range(ip, kWasher_First_Sample_Word, sample_words, kWasher_Header_Words + 1,
                             [&] { window->Step(); }) != 0)
            return Download_Link_Fault;
    }
    const Archive_Block cycle_block = Washer_Cycle_Section(machine, cycle_ok);

    auto window = Open_Download_Progress(346.5, 2);
    int32_t last_slot = 0;
    if (Read_Panel_Count(ip, kWasher_Event_Count_Word, last_slot) != 0) return Download_Link_Fault;
    if (last_slot < 0) return Download_Failed;  // no valid store
    // Slot numbers start at 0, so a last slot of 9 means 10 slots of 4 words, 40 words.
    const int32_t slot_words = kWasher_Slot_Words * (last_slot + 1);
    Panel_Words.Redim(1, slot_words);
    if (Read_Panel_Range(ip, kWasher_First_Slot_Word, slot_words, 1) != 0) return Download_Link_Fault;
    window->Step();
    const Archive_Block events_block = Washer_Events_Section(machine);
    window->Step();

    constexpr int32_t kRecord_Words = kWasher_Step_Records * kWasher_Step_Record_Words;
    Panel_Words.Redim(1, kRecord_Words);
    if (Read_Panel_Range(ip, kWasher_First_Step_Record_Word, kRecord_Words, 1) != 0) return Download_Link_Fault;
    window->Step();
    const Archive_Block consumptions_block = Washer_Consumptions_Section(machine);

    const int stored = Append_Download(Archive_Kind::Washer_Work_Order, Washers[machine].Codice_Commessa,
                        {cycle_block, events_block, consumptions_block});
    window->Step();
    return stored;
}
