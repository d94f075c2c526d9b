#pragma once
// Damaged cycle files of a given size for the tests and benchmarks of showing a file: a panel
// sterilizer cycle that reads (a header and three samples), then the damage up to the size.

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"

namespace damaged_files {

inline QByteArray Stored(const QByteArray& plain) { return Scramble_Line(plain, 77); }

// The cycle: its data section line, its header and three samples.
inline QByteArray Cycle() {
    const char* cycle[] = {"[051-Cycle Data]", "Factory type number: F002", "Address: 2",
                           "Date of cycle beginnig: 150324", "Time of cycle beginnig: 100000",
                           "End cycle data: 150324", "End cycle hour: 100003", "Work Order Code: AB12",
                           "PLC Cycle number: 2 - Prion 134", "Machine Operator: ANNA",
                           "Sterilizing result: 1 - Cycle OK", "Sterilizing temperature: 134 \xb0""C", "F0: 12",
                           "01 121,3 02,05 121,1 02,04", "01 121,4 02,05 121,2 02,04", "01 121,5 02,05 121,3 02,04"};
    QByteArray bytes;
    for (const char* line : cycle) bytes += Stored(line) + "\r\n";
    return bytes;
}

inline const QByteArray kEvents_Line = Stored("[052-Cycle events]") + "\r\n";

// `bytes` filled up to `size` with `line` again and again, the last one cut short.
inline QByteArray Filled(QByteArray bytes, const QByteArray& line, qint64 size) {
    bytes.reserve(size);
    while (bytes.size() < size) bytes += line.first(std::min<qint64>(line.size(), size - bytes.size()));
    return bytes;
}

struct Damage {
    const char* Name;
    QByteArray Bytes;
};

// The damages that cost most to show.
inline std::vector<Damage> Damaged_Files(qint64 size) {
    return {
        // Millions of short sample lines, then of empty event lines (a stored line of its key alone).
        {"short lines", Filled(Filled(Cycle(), Stored("1 ") + '\n', size / 2) + kEvents_Line, "k\n", size)},
        // One line of zero bytes, the rest of the file.
        {"a line of zeros", Filled(Cycle() + kEvents_Line, QByteArray(1, '\0'), size)},
        // One line in the data section that is no section line and no sample.
        {"a line with no section", Filled(Cycle() + 'k', "x", size)},
        // The short lines again, each ended by a CR alone.
        {"empty lines, lone CRs", Filled(Cycle() + kEvents_Line, "\r", size)},
        {"short lines, lone CRs", Filled(Filled(Cycle(), Stored("1 ") + '\r', size / 2) + kEvents_Line, "k\r", size)},
    };
}

}  // namespace damaged_files
