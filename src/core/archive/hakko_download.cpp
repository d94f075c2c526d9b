#include "core/archive/hakko_download.h"

#include <algorithm>
#include <cstdlib>

#include "core/archive/archive_writer.h"
#include "core/archive/download_progress.h"
#include "core/archive/download_result.h"
#include "core/archive/hakko_sections.h"
#include "core/archive/panel_reads.h"
#include "core/links/panel_words.h"
#include "core/links/polling_window.h"
#include "core/settings/machine_tables.h"

namespace {

constexpr int32_t kBlock_Words = kHakko_Block_Samples * kHakko_Sample_Words;
constexpr int kMax_Rereads = 3;  // a block is read at most four times

int32_t Sample_Word(int32_t sample, int word) {
    return Panel_Words.Get(kHakko_Header_Words + 1 + int64_t{kHakko_Sample_Words} * (sample - 1) + word);
}

bool In_Range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

struct Check_State {
    int Attempt = 0;       // reads of the current block after its first
    bool Suspect = false;  // the previous sample failed against the one before it
    // After a step back the count of reads goes on until the block that asked for it is finished,
    // so a disagreement across a block boundary cannot bring the reads back forever.
    int32_t Hold_Until_Block = 0;
};

enum class Pass { Done, Read_Again };

// Checks samples `first` to `last` of a cycle of `count` samples by the sample rules. In a full
// block (`block` is its number; null for the final block) a failure of its first sample against the
// one two before steps the block back by one.
Pass Check_Samples(int32_t first, int32_t last, int32_t count, int32_t* block, Check_State& state) {
    for (int32_t e = first; e <= last; ++e) {
        if (e == 1) {
            if (Check_Sample(1, 1) == 1) {
                ++state.Attempt;
                return Pass::Read_Again;
            }
            state.Suspect = false;
        } else if (e == 2) {
            state.Suspect = Check_Sample(2, 1) == 1;
        } else if (state.Suspect) {
            state.Suspect = false;
            if (Check_Sample(e, e - 2) == 1) {
                if (block && e % kHakko_Block_Samples == 1) {
                    state.Hold_Until_Block = std::max(state.Hold_Until_Block, *block);
                    --*block;
                }
                ++state.Attempt;
                // Stays in the sterilizer lamp's panel after the download.
                Active_Polling_Window().Set_Lamp_Text(
                    Machine_Family::Sterilizers,
                    QStringLiteral("Retry n.%1 - ").arg(state.Attempt) +
                        (block ? QStringLiteral("Block:%1").arg(*block) : QStringLiteral("Final block")));
                return Pass::Read_Again;
            }
            Copy_Previous_Sample(e - 1);  // a single spike
        } else {
            state.Suspect = Check_Sample(e, e - 1) == 1;
        }
        if (e == count && state.Suspect) Copy_Previous_Sample(count);
    }
    return Pass::Done;
}

// Reads and checks the samples; 0 done, 1 a read failed.
int Read_Samples(const QString& ip, int32_t count, Progress_Window& window) {
    const int64_t words = int64_t{kHakko_Sample_Words} * count;
    const auto full_blocks = static_cast<int32_t>(words / kBlock_Words);
    const auto rest = static_cast<int32_t>(words % kBlock_Words);
    const auto Block_Index = [](int32_t b) { return kHakko_Header_Words + 1 + kBlock_Words * (b - 1); };

    Check_State state;
    int32_t b = 1;
    while (b <= full_blocks) {
        if (state.Attempt <= kMax_Rereads) {
            if (Read_Panel_Words(ip, kHakko_First_Sample_Word + kBlock_Words * (b - 1), kBlock_Words,
                                 Block_Index(b)) != 0)
                return 1;
            const int32_t first = kHakko_Block_Samples * (b - 1) + 1;
            if (Check_Samples(first, first + kHakko_Block_Samples - 1, count, &b, state) == Pass::Read_Again)
                continue;
            if (b >= state.Hold_Until_Block) {
                state.Attempt = 0;
                state.Hold_Until_Block = 0;
            }
        } else {
            // Given up: the block stays as read the fourth time.
            state.Attempt = 0;
            state.Hold_Until_Block = 0;
        }
        window.Step();
        ++b;
    }
    if (rest > 0) {
        state.Attempt = 0;
        state.Hold_Until_Block = 0;
        const int32_t first = kHakko_Block_Samples * full_blocks + 1;
        while (state.Attempt <= kMax_Rereads) {
            if (Read_Panel_Words(ip, kHakko_First_Sample_Word + kBlock_Words * full_blocks, rest,
                                 Block_Index(full_blocks + 1)) != 0)
                return 1;
            if (Check_Samples(first, count, count, nullptr, state) == Pass::Done) break;
        }
        window.Step();
    }
    return 0;
}

}  // namespace

int16_t Check_Sample(int32_t a, int32_t b) {
    if (!In_Range(Sample_Word(a, 2), 400, 1600) || !In_Range(Sample_Word(a, 5), 400, 1600) ||
        !In_Range(Sample_Word(a, 3), -100, 305) || !In_Range(Sample_Word(a, 6), -100, 305))
        return 1;
    int32_t bound = 0;
    if (a - b == 1) bound = 50;
    else if (a - b == 2) bound = 100;
    else return 0;
    const bool steady = std::abs(Sample_Word(a, 3) - Sample_Word(b, 3)) <= bound &&
                        std::abs(Sample_Word(a, 6) - Sample_Word(b, 6)) <= bound;
    return steady ? 0 : 1;
}

void Copy_Previous_Sample(int32_t a) {
    if (a < 2) return;
    for (int word = 0; word < kHakko_Sample_Words; ++word)
        Panel_Words.Set(kHakko_Header_Words + 1 + int64_t{kHakko_Sample_Words} * (a - 1) + word,
                        static_cast<int16_t>(Sample_Word(a - 1, word)));
}

int Download_Hakko_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return Download_Failed;
    const QString ip = Sterilizers[machine].IP_Address;

    int32_t count = 0;
    if (Read_Panel_Count(ip, kHakko_Sample_Count_Word, count) != 0) return Download_Link_Fault;
    if (count == 0) return Download_Nothing_Stored;
    if (count < 0) return Download_Failed;  // no valid store

    const int64_t words = int64_t{kHakko_Sample_Words} * count;
    const int32_t full_blocks = static_cast<int32_t>(words / kBlock_Words);
    Panel_Words.Redim(1, static_cast<int32_t>(words + kHakko_Header_Words));
    {
        auto window = Open_Download_Progress(345, full_blocks + (words % kBlock_Words > 0 ? 2 : 1));
        if (Read_Panel_Words(ip, kHakko_First_Header_Word, kHakko_Header_Words, 1) != 0) return Download_Link_Fault;
        if (Read_Samples(ip, count, *window) != 0) return Download_Link_Fault;
    }
    const Archive_Block cycle_block = Hakko_Cycle_Section(cycle_ok);

    auto window = Open_Download_Progress(346.5, 2);
    int32_t last_event = 0;
    if (Read_Panel_Count(ip, kHakko_Event_Count_Word, last_event) != 0) return Download_Link_Fault;
    if (last_event < 0) return Download_Failed;  // no valid store
    const int32_t event_words = 4 * (last_event + 1);
    Panel_Words.Redim(1, event_words);
    if (Read_Panel_Range(ip, kHakko_First_Event_Word, event_words, 1) != 0) return Download_Link_Fault;
    window->Step();
    const Archive_Block events_block = Hakko_Events_Section();

    const int stored = Append_Download(Archive_Kind::Sterilizer_Work_Order, Sterilizers[machine].Codice_Commessa,
                        {cycle_block, events_block});
    window->Step();
    return stored;
}
