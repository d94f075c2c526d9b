#include "core/stats/statistics_tables.h"

#include <algorithm>

void Statistics_Table::Clear() {
    entries_.clear();
    index_.clear();
}

void Statistics_Table::Add(int32_t amount, int32_t value, const QString& key1, const QString& key2,
                           const QString& key3) {
    Key key{key1, key2, key3};
    const auto found = index_.constFind(key);
    if (found != index_.cend()) {
        Statistics_Entry& entry = entries_[static_cast<size_t>(*found)];
        entry.Count += amount;
        entry.Min_Value = std::min(entry.Min_Value, value);
        entry.Max_Value = std::max(entry.Max_Value, value);
        entry.Sum_Value += value;
        return;
    }
    index_.insert(key, Size());
    entries_.push_back({key1, key2, key3, amount, value, value, value});
}

void Statistics_Table::Sort() {
    // The key triples are unique, so any correct sort gives the one order.
    std::sort(entries_.begin(), entries_.end(), [](const Statistics_Entry& a, const Statistics_Entry& b) {
        if (const int c = a.Key1.compare(b.Key1); c != 0) return c < 0;
        if (const int c = a.Key2.compare(b.Key2); c != 0) return c < 0;
        return a.Key3.compare(b.Key3) < 0;
    });
    index_.clear();
    for (qsizetype i = 0; i < Size(); ++i) {
        const Statistics_Entry& e = entries_[static_cast<size_t>(i)];
        index_.insert({e.Key1, e.Key2, e.Key3}, i);
    }
}
