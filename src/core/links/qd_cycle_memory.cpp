/*
 * Keeps three text facts under each sterilizer's memory key: the encoded cycle stored last with a
 * read-back flag, a list of numbers with how each cycle ended, and the last counted value.
 * Remember_QD_Storing writes the last-stored fact with flag 0, and Note_QD_Acknowledged_Read
 * changes it to 1 once register 3269 is read holding that number. Record_QD_Cycles rereads the
 * list, merges the new cycles, trims it and writes it back whole. Each lookup parses the fact
 * afresh.
 */
#include "core/links/qd_cycle_memory.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

#include "core/links/machine_memory.h"
#include "core/settings/machine_tables.h"

namespace {

const QString kLast_Stored = QStringLiteral("qd last stored");
const QString kCycles = QStringLiteral("qd cycles");
const QString kCounted = QStringLiteral("qd counted");

QString Key(int16_t machine) {
    return Machine_Memory_Key(true, machine, Sterilizers[machine].IP_Address);
}

// "<cycle>|<base name>|<start date>|<start time>|<0 or 1: 3269 read back>"
QString Encoded(const QD_Cycle_Identity& cycle, bool read_back) {
    // The checks below compare whole strings, so any field differing, the flag included, breaks
    // equality; cycle 12 with base name A encodes as 12|A|<date>|<time>|0.
    return QStringList{QString::number(cycle.Cycle), cycle.Base_Name, cycle.Start_Date, cycle.Start_Time,
                       read_back ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

// A report's text may hold the separators of the list.
QString Field(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, " /:.-")); }
// Field leaves space, slash, colon, dot and hyphen as they are and percent-encodes the rest, so a
// comma or semicolon in a date cannot split an entry; Unfield reverses it.
QString Unfield(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

// "<cycle>,<start date>,<start time>,<end>" for each number, oldest first, joined by ";".
QList<QD_Recorded_Cycle> Recorded(int16_t machine) {
    QList<QD_Recorded_Cycle> cycles;
    // A missing fact yields an empty list, since empty parts are skipped.
    const QStringList entries = Recall_Machine_Fact(Key(machine), kCycles).split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(u',');
        bool ok = false;
        const int32_t cycle = fields.value(0).toInt(&ok);
        // A malformed entry is skipped on its own: a wrong field count, a number outside 0 to
        // 65535, or an end that is not one letter.
        if (fields.size() != 4 || !ok || cycle < 0 || cycle > 65535 || fields[3].size() != 1) continue;
        const char end = fields[3][0].toLatin1();
        if (end != 'S' && end != 'G' && end != 'P') continue;
        cycles.append({cycle, Unfield(fields[1]), Unfield(fields[2]), static_cast<QD_Cycle_End>(end)});
    }
    return cycles;
}

bool Same_Start(const QD_Recorded_Cycle& recorded, const QD_Cycle_Identity& cycle) {
    // An empty recorded start date never matches, so a number recorded with no report proves
    // nothing about a cycle under the same number.
    return recorded.Cycle == cycle.Cycle && !recorded.Start_Date.isEmpty() && recorded.Start_Date == cycle.Start_Date &&
           recorded.Start_Time == cycle.Start_Time;
}

}  // namespace

void Remember_QD_Storing(int16_t machine, const QD_Cycle_Identity& cycle) {
    Remember_Machine_Fact(Key(machine), kLast_Stored, Encoded(cycle, false));
}

void Note_QD_Acknowledged_Read(int16_t machine, int32_t acknowledged) {
    const QStringList fields = Recall_Machine_Fact(Key(machine), kLast_Stored).split(u'|');
    // The fact is rewritten only when it has five fields, is still at 0, and carries the number
    // read; reading 41 while 40 was stored last changes nothing.
    if (fields.size() != 5 || fields[4] == QLatin1String("1") || fields[0] != QString::number(acknowledged)) return;
    Remember_Machine_Fact(Key(machine), kLast_Stored,
                          Encoded(QD_Cycle_Identity{acknowledged, fields[1], fields[2], fields[3]}, true));
}

bool Is_QD_Cycle_Offered_Again(int16_t machine, const QD_Cycle_Identity& cycle) {
    // True only while the flag is 0; after read-back the stored text ends in 1 and no longer
    // equals.
    return Recall_Machine_Fact(Key(machine), kLast_Stored) == Encoded(cycle, false);
}

bool Is_QD_Cycle_Stored_Last(int16_t machine, const QD_Cycle_Identity& cycle) {
    const QString recorded = Recall_Machine_Fact(Key(machine), kLast_Stored);
    return recorded == Encoded(cycle, false) || recorded == Encoded(cycle, true);
}

void Record_QD_Cycles(int16_t machine, const QList<QD_Recorded_Cycle>& cycles) {
    if (cycles.isEmpty()) return;
    QList<QD_Recorded_Cycle> kept = Recorded(machine);
    for (const QD_Recorded_Cycle& cycle : cycles) {
        // The same cycle dealt with again (offered again) keeps its place: the last one recorded is
        // the newest cycle the program dealt with.
        const auto same = std::find_if(kept.begin(), kept.end(), [&cycle](const QD_Recorded_Cycle& old) {
            // A match needs a non-empty start date, so a number recorded without a report is
            // always moved to the end.
            return old.Cycle == cycle.Cycle && old.Start_Date == cycle.Start_Date && old.Start_Time == cycle.Start_Time &&
                   !old.Start_Date.isEmpty();
        });
        if (same != kept.end()) continue;
        // Any other cycle under the number is dropped first, so each number appears once and the
        // newest is last.
        kept.removeIf([&cycle](const QD_Recorded_Cycle& old) { return old.Cycle == cycle.Cycle; });
        kept.append(cycle);
    }
    // The oldest entries go from the front; with 1003 kept, the first three are removed.
    if (kept.size() > kQD_Recorded_Cycles) kept.remove(0, kept.size() - kQD_Recorded_Cycles);
    QStringList entries;
    entries.reserve(kept.size());
    for (const QD_Recorded_Cycle& cycle : kept)
        entries.append(QStringList{QString::number(cycle.Cycle), Field(cycle.Start_Date), Field(cycle.Start_Time),
                                   QString(QChar::fromLatin1(static_cast<char>(cycle.End)))}
                           .join(u','));
    Remember_Machine_Fact(Key(machine), kCycles, entries.join(u';'));
}

void Record_QD_Cycle(int16_t machine, const QD_Cycle_Identity& cycle, QD_Cycle_End end) {
    Record_QD_Cycles(machine, {{cycle.Cycle, cycle.Start_Date, cycle.Start_Time, end}});
}

std::optional<QD_Recorded_Cycle> Recorded_QD_Cycle(int16_t machine, int32_t cycle) {
    for (const QD_Recorded_Cycle& recorded : Recorded(machine))
        if (recorded.Cycle == cycle) return recorded;
    return std::nullopt;
}

std::optional<int32_t> Last_Recorded_QD_Cycle(int16_t machine) {
    const QList<QD_Recorded_Cycle> cycles = Recorded(machine);
    if (cycles.isEmpty()) return std::nullopt;
    return cycles.last().Cycle;
}

bool Is_Recorded_QD_Cycle(int16_t machine, const QD_Cycle_Identity& cycle) {
    const auto recorded = Recorded_QD_Cycle(machine, cycle.Cycle);
    return recorded && Same_Start(*recorded, cycle);
}

void Remember_QD_Counted(int16_t machine, std::optional<int32_t> finished) {
    // An unchanged value is not rewritten. Nothing is kept as empty text, which QD_Counted reads
    // back as nothing because toInt fails on it.
    if (QD_Counted(machine) == finished) return;
    Remember_Machine_Fact(Key(machine), kCounted, finished ? QString::number(*finished) : QString());
}

std::optional<int32_t> QD_Counted(int16_t machine) {
    bool ok = false;
    const int32_t counted = Recall_Machine_Fact(Key(machine), kCounted).toInt(&ok);
    // A value outside the 16-bit counter range counts as unknown.
    if (!ok || counted < 0 || counted > 65535) return std::nullopt;
    return counted;
}
