#pragma once
// The keyed statistics tables a run fills: one entry per distinct key triple (compared exactly,
// letter case included), each holding the amounts and the smallest, largest and summed value
// added to it.

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

struct Statistics_Entry {
    QString Key1;
    QString Key2;
    QString Key3;
    int64_t Count = 0;  // wide, so a large archive's consumption totals cannot wrap
    int32_t Min_Value = 0;
    int32_t Max_Value = 0;
    int64_t Sum_Value = 0;
};

class Statistics_Table {
public:
    const std::vector<Statistics_Entry>& Entries() const { return entries_; }
    qsizetype Size() const { return static_cast<qsizetype>(entries_.size()); }
    void Clear();

    // Adds `amount` to the entry of the three keys (made at the end when new) and `value` to its
    // smallest, largest and summed value.
    void Add(int32_t amount, int32_t value, const QString& key1, const QString& key2, const QString& key3);

    // Ascending by Key1, Key2, Key3, each by character codes ("Z" before "a", "" first).
    void Sort();

private:
    struct Key {
        QString K1, K2, K3;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.K1, key.K2, key.K3); }

    std::vector<Statistics_Entry> entries_;
    QHash<Key, qsizetype> index_;
};

inline void Add_To_Statistics(Statistics_Table& table, int32_t amount, int32_t value, const QString& key1,
                              const QString& key2, const QString& key3) {
    table.Add(amount, value, key1, key2, key3);
}

inline void Sort_Statistics(Statistics_Table& table) { table.Sort(); }

// The tables of one window's run; Consumptions stays empty for sterilizers.
struct Statistics_Tables {
    Statistics_Table Cycles;
    Statistics_Table Results;
    Statistics_Table Alarms;
    Statistics_Table Consumptions;

    void Clear() {
        Cycles.Clear();
        Results.Clear();
        Alarms.Clear();
        Consumptions.Clear();
    }
};
