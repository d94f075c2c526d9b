#pragma once
// Reads of a panel's cycle store (area 2 of its internal memory) into the word image: each read
// lands in Panel_Read_Buffer and is split into Panel_Words at the index the caller gives. A read
// that fails, or whose words would not fit the image, fails the whole range.

#include <QString>
#include <cstdint>
#include <functional>

inline constexpr int32_t kCycle_Store_Area = 2;
inline constexpr int32_t kPanel_Block_Words = 1000;  // the most one read takes

// One read of `word_count` words (1 to 1000) from `address` into Panel_Words from `first_index`.
// 0 = read and copied; 1 = failed.
int Read_Panel_Words(const QString& ip_address, int32_t address, int32_t word_count, int32_t first_index);

// `word_count` words from `address` into Panel_Words from `first_index`: full blocks of 1000
// words, then the rest, one read each in ascending order; `after_block` runs after every read.
// 0 = all read; 1 = a read failed and the range ends there.
int Read_Panel_Range(const QString& ip_address, int32_t address, int32_t word_count, int32_t first_index,
                     const std::function<void()>& after_block = {});

// Re-dimensions Panel_Words to 0 to 3 and reads the word at `address` into index 0; `value` is
// that word. 0 = read; 1 = failed.
int Read_Panel_Count(const QString& ip_address, int32_t address, int32_t& value);
