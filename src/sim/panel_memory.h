#pragma once
// The internal memory of a simulated operator panel: 16-bit words in areas, addressed by word. A
// panel has only the ranges its machine declares; a request that leaves them is refused.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A text in `word_count` words, two characters a word, low byte first, in the ANSI code page; the
// words after the text are 0.
std::vector<int16_t> Panel_Text_Words(const QString& text, int word_count);

class Panel_Memory {
public:
    // Declares `size` words of `area` from `first`, all 0. Ranges must not overlap.
    void Add_Range(int32_t area, int32_t first, int32_t size);
    bool Contains(int32_t area, int64_t first, int64_t count) const;
    std::optional<int16_t> Get(int32_t area, int64_t address) const;
    // false (nothing written) outside the declared ranges.
    bool Set(int32_t area, int64_t address, int16_t value);
    // Panel_Text_Words of `text` from `address`.
    void Set_Text(int32_t area, int64_t address, int word_count, const QString& text);
    // `count` words from `first`, all inside one declared range; nothing otherwise.
    std::optional<std::vector<int16_t>> Read(int32_t area, int64_t first, int64_t count) const;

private:
    struct Range {
        int32_t first;
        std::vector<int16_t> words;
    };
    const Range* Find(int32_t area, int64_t first, int64_t count) const;

    std::map<int32_t, std::vector<Range>> areas_;
};
