#pragma once
// What a simulated network-attached sterilizer really did, kept so that a test can judge what the
// host made of it: every cycle it counted (its number, its counter life, its report's identity),
// every change of its counters not made by counting, every write of 3269 it received, every read
// of its counters, and what each file of its share held from when on.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A report's identity as the host's archive records it: start date and time, "DDMMYY hhmmss".
struct QD_Truth_Count {
    uint16_t Number = 0;
    int Life = 0;  // the counter's life: a new one each time 3268 goes back
    QString Key;   // empty: the counter passed the number without a cycle (a jump)
    int64_t Counted_At = 0;
};

struct QD_Truth_Write {
    int64_t At = 0;
    int Poll = 0;
    uint16_t Value = 0;
    bool Taken = false;  // false: refused, failed on the link, or lost by the controller
    int Life = 0;
};

struct QD_Truth_Read {
    int64_t At = 0;
    int Poll = 0;
    uint16_t Finished = 0, Acknowledged = 0;
    int Life = 0;
};

// "3268 5 -> 0", "3269 40 -> 0": a change of a counter made by anything but counting or the host.
struct QD_Truth_Change {
    int64_t At = 0;
    int Register = 0;
    uint16_t From = 0, To = 0;
};

// One state of one share file from `At` on: the identity of the whole report (or sample file) it
// holds, "cut:" and the identity for one cut short, empty for no file.
struct QD_Truth_File_State {
    int64_t At = 0;
    QString Holds;
};

class QD_Truth {
public:
    int Life() const { return life_; }
    int Poll = 0;  // set by the test before each poll, so that reads and writes are placed

    void Count(uint16_t number, const QString& key, int64_t at) { counts_.push_back({number, life_, key, at}); }
    void Write(int64_t at, uint16_t value, bool taken) { writes_.push_back({at, Poll, value, taken, life_}); }
    void Read(int64_t at, uint16_t finished, uint16_t acknowledged) {
        reads_.push_back({at, Poll, finished, acknowledged, life_});
    }
    void Change(int64_t at, int reg, uint16_t from, uint16_t to);
    void File(int64_t at, const QString& name, const QString& holds);

    const std::vector<QD_Truth_Count>& Counts() const { return counts_; }
    const std::vector<QD_Truth_Write>& Writes() const { return writes_; }
    const std::vector<QD_Truth_Read>& Reads() const { return reads_; }
    const std::vector<QD_Truth_Change>& Changes() const { return changes_; }
    // What `name` held at second `at` (empty: nothing), and since when it has held it.
    QString Holds(const QString& name, int64_t at, int64_t* since = nullptr) const;
    const std::map<QString, std::vector<QD_Truth_File_State>>& Files() const { return files_; }

private:
    int life_ = 0;
    std::vector<QD_Truth_Count> counts_;
    std::vector<QD_Truth_Write> writes_;
    std::vector<QD_Truth_Read> reads_;
    std::vector<QD_Truth_Change> changes_;
    std::map<QString, std::vector<QD_Truth_File_State>> files_;
};
