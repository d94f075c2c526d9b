#include "sim/panel_memory.h"

#include "core/common/code_page.h"

void Panel_Memory::Add_Range(int32_t area, int32_t first, int32_t size) {
    areas_[area].push_back(Range{first, std::vector<int16_t>(static_cast<size_t>(size > 0 ? size : 0), 0)});
}

const Panel_Memory::Range* Panel_Memory::Find(int32_t area, int64_t first, int64_t count) const {
    const auto found = areas_.find(area);
    if (found == areas_.end() || count < 1) return nullptr;
    for (const Range& range : found->second) {
        const int64_t end = int64_t{range.first} + static_cast<int64_t>(range.words.size());
        if (first >= range.first && first + count <= end) return &range;
    }
    return nullptr;
}

bool Panel_Memory::Contains(int32_t area, int64_t first, int64_t count) const {
    return Find(area, first, count) != nullptr;
}

std::optional<int16_t> Panel_Memory::Get(int32_t area, int64_t address) const {
    const Range* range = Find(area, address, 1);
    if (!range) return std::nullopt;
    return range->words[static_cast<size_t>(address - range->first)];
}

bool Panel_Memory::Set(int32_t area, int64_t address, int16_t value) {
    auto* range = const_cast<Range*>(Find(area, address, 1));
    if (!range) return false;
    range->words[static_cast<size_t>(address - range->first)] = value;
    return true;
}

std::optional<std::vector<int16_t>> Panel_Memory::Read(int32_t area, int64_t first, int64_t count) const {
    const Range* range = Find(area, first, count);
    if (!range) return std::nullopt;
    const auto begin = range->words.begin() + (first - range->first);
    return std::vector<int16_t>(begin, begin + count);
}

std::vector<int16_t> Panel_Text_Words(const QString& text, int word_count) {
    const QByteArray bytes = To_Ansi(text).left(2 * word_count);
    std::vector<int16_t> words;
    for (int w = 0; w < word_count; ++w) {
        const auto low = 2 * w < bytes.size() ? static_cast<uint8_t>(bytes[2 * w]) : uint8_t{0};
        const auto high = 2 * w + 1 < bytes.size() ? static_cast<uint8_t>(bytes[2 * w + 1]) : uint8_t{0};
        words.push_back(static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8))));
    }
    return words;
}

void Panel_Memory::Set_Text(int32_t area, int64_t address, int word_count, const QString& text) {
    const std::vector<int16_t> words = Panel_Text_Words(text, word_count);
    for (int w = 0; w < word_count; ++w) Set(area, address + w, words[static_cast<size_t>(w)]);
}
