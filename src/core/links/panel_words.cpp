/*
 * Holds the shared read buffer and word image of the panel link. It splits 32-bit elements into
 * pairs of 16-bit words, and turns words into text with one character per nonzero byte.
 */
#include "core/links/panel_words.h"

#include "core/common/code_page.h"
#include "core/common/texts.h"

Panel_Long_Buffer Panel_Read_Buffer;
Panel_Word_Array Panel_Words;

void Panel_Word_Array::Redim(int lower, int upper) {
    lower_ = lower;
    // The size is computed in 64 bits: Redim(0, 49) gives 50 words and Redim(0, -1) gives none.
    words_.assign(upper >= lower ? static_cast<size_t>(int64_t{upper} - lower + 1) : 0, 0);
}

bool Panel_Word_Array::Set(int64_t index, int16_t value) {
    if (!Contains(index)) return false;
    words_[index - lower_] = value;
    return true;
}

int Copy_Longs_To_Words(Panel_Word_Array& words, const Panel_Long_Buffer& longs, int32_t first_word, int32_t first_long,
                        int32_t long_count) {
    int64_t w = first_word;
    for (int64_t j = first_long; j < int64_t{first_long} + long_count; ++j) {
        // Checks the buffer bounds before reading, so a bad first_long stops the copy instead of
        // throwing from at().
        if (j < Panel_Long_Buffer::Lower() || j > Panel_Long_Buffer::Upper()) return 1;
        const auto bits = static_cast<uint32_t>(longs(static_cast<int>(j)));
        // The element 0x00020001 gives 1 at word w and 2 at word w + 1.
        if (!words.Set(w, static_cast<int16_t>(bits & 0xFFFF))) return 1;
        if (!words.Set(w + 1, static_cast<int16_t>(bits >> 16))) return 1;
        w += 2;
    }
    return 0;
}

QString Words_To_Text(int32_t first_word, int16_t word_count) {
    if (word_count <= 0) return QString();
    const int64_t last = int64_t{first_word} + word_count - 1;
    // The whole range is checked before any character is built, so a partial text is never
    // returned.
    if (!Panel_Words.Contains(first_word) || !Panel_Words.Contains(last)) return Get_Text(209);
    QString text;
    for (int64_t k = first_word; k <= last; ++k) {
        const auto bits = static_cast<uint16_t>(Panel_Words.Get(k));
        const auto low = static_cast<unsigned char>(bits & 0xFF);
        const auto high = static_cast<unsigned char>(bits >> 8);
        // A word 0x4241 gives the character of byte 0x41, then that of 0x42. A zero byte in either
        // half is skipped and does not end the text.
        if (low != 0) text.append(QChar(Ansi_Char(low)));
        if (high != 0) text.append(QChar(Ansi_Char(high)));
    }
    return text;
}

void Reset_Panel_Words() {
    Panel_Read_Buffer.Clear();
    // Redim(0, -1) leaves the image empty, so every Get returns 0 until the next Redim.
    Panel_Words.Redim(0, -1);
}
