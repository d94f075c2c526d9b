#pragma once
// The panel word image: every panel read lands in Panel_Read_Buffer (two words per 32-bit element),
// and the caller splits it into Panel_Words, indexed like the panel memory it mirrors.

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int kPanel_Read_Elements = 500;  // so at most 1000 words per read

// A fixed array of 32-bit elements indexed from 1.
class Panel_Long_Buffer {
public:
    int32_t& operator()(int index) { return items_.at(static_cast<size_t>(index - 1)); }
    int32_t operator()(int index) const { return items_.at(static_cast<size_t>(index - 1)); }
    bool Contains(int index) const { return index >= 1 && index <= kPanel_Read_Elements; }
    static constexpr int Lower() { return 1; }
    static constexpr int Upper() { return kPanel_Read_Elements; }
    // The whole buffer from element 1, as the panel service fills it.
    std::span<int32_t> Elements() { return items_; }
    void Clear() { items_.fill(0); }

private:
    std::array<int32_t, kPanel_Read_Elements> items_{};
};

// A re-dimensionable array of signed 16-bit words with bounds of the caller's choice.
class Panel_Word_Array {
public:
    // Bounds Lower to Upper inclusive, every word 0; an Upper below Lower gives an empty array.
    void Redim(int lower, int upper);
    int Lower() const { return lower_; }
    int Upper() const { return lower_ + static_cast<int>(words_.size()) - 1; }
    bool Contains(int64_t index) const { return index >= lower_ && index <= Upper(); }
    // Outside the bounds a read gives 0 and a write is refused (false).
    int16_t Get(int64_t index) const { return Contains(index) ? words_[index - lower_] : int16_t{0}; }
    bool Set(int64_t index, int16_t value);

private:
    int lower_ = 0;
    std::vector<int16_t> words_;
};

extern Panel_Long_Buffer Panel_Read_Buffer;
extern Panel_Word_Array Panel_Words;

// Splits Long_Count elements from Longs(First_Long) into Words from Words(First_Word): the low half
// first, then the high half, bit for bit. 0 = all copied; 1 = an index fell outside either array,
// and only the words before it were copied (nothing is ever written outside Words).
int Copy_Longs_To_Words(Panel_Word_Array& words, const Panel_Long_Buffer& longs, int32_t first_word, int32_t first_long,
                        int32_t long_count);

// Text of Word_Count words of Panel_Words from First_Word: low byte, then high byte, zero bytes
// skipped, each byte a Windows-1252 character. A range outside Panel_Words gives Text 209 ("????").
QString Words_To_Text(int32_t first_word, int16_t word_count);

// Empty image and a zero buffer, as at program start.
void Reset_Panel_Words();
