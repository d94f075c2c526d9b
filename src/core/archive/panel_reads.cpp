/*
 * Reads area 2 of a panel's memory into the shared image Panel_Words through Panel_Read_Buffer.
 * Read_Panel_Words makes one driver read and splits it into words. Read_Panel_Range chains such
 * reads, and Read_Panel_Count re-dimensions the image for one count word.
 */
#include "core/archive/panel_reads.h"

#include <algorithm>

#include "core/links/panel_words.h"
#include "platform/panel_service.h"

namespace {

constexpr int32_t kRead_Mode = -1;

}  // namespace

int Read_Panel_Words(const QString& ip_address, int32_t address, int32_t word_count, int32_t first_index) {
    if (word_count < 1 || word_count > kPanel_Block_Words) return 1;
    if (HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), word_count, kCycle_Store_Area, address, ip_address,
                                  kRead_Mode) != 1)
        return 1;
    // Two words an element; a single word (the count words) still takes one element.
    const int32_t elements = (word_count + 1) / 2;
    // A nonzero copy result fails the whole read.
    return Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, first_index, 1, elements) == 0 ? 0 : 1;
}

int Read_Panel_Range(const QString& ip_address, int32_t address, int32_t word_count, int32_t first_index,
                     const std::function<void()>& after_block) {
    // 2500 words give reads of 1000, 1000 and 500. Each one starts 1000 further on, both at the
    // panel address and in the image index.
    for (int64_t done = 0; done < word_count; done += kPanel_Block_Words) {
        const auto words = static_cast<int32_t>(std::min<int64_t>(kPanel_Block_Words, word_count - done));
        if (Read_Panel_Words(ip_address, static_cast<int32_t>(address + done), words,
                             static_cast<int32_t>(first_index + done)) != 0)
            return 1;
        if (after_block) after_block();
    }
    return 0;
}

int Read_Panel_Count(const QString& ip_address, int32_t address, int32_t& value) {
    Panel_Words.Redim(0, 3);
    if (Read_Panel_Words(ip_address, address, 1, 0) != 0) return 1;
    // The count is taken from index 0 only after a successful read; on failure `value` keeps what
    // it held.
    value = Panel_Words.Get(0);
    return 0;
}
