/*
 * Caches one QD_Cycle_State per sterilizer in a map, filled at first use from the single kept fact
 * in machine memory. When that fact is missing or fails to decode, the state is filled from the
 * three separate facts kLast_Stored, kCycles and kCounted instead. Encode_QD_State and
 * Decode_QD_State turn the kept fields into one version-tagged line of '|'-separated parts, each
 * led by a letter and a comma, and decoding succeeds or fails as a whole. The QD_ helpers change
 * the cached state only. Nothing reaches disk until Save_QD_State, which writes only when the
 * encoding differs from the text last known on disk and then empties the three separate facts.
 */
#include "core/links/qd_cycle_state.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <map>

#include "core/links/machine_memory.h"
#include "core/settings/machine_tables.h"

namespace {

const QString kState = QStringLiteral("qd state");
// The facts an older file kept instead.
const QString kLast_Stored = QStringLiteral("qd last stored");
const QString kCycles = QStringLiteral("qd cycles");
const QString kCounted = QStringLiteral("qd counted");
// Must be the first part of a line; any other tag fails the decode and sends QD_State to the
// separate facts.
const QString kVersion = QStringLiteral("2");

QString Key(int16_t machine) { return Machine_Memory_Key(true, machine, Sterilizers[machine].IP_Address); }

// A report's text may hold the separators of the line.
QString Field(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, " /:.-")); }
QString Unfield(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

// By default a number must be an integer from 0 to 65535; text that is not an integer fails.
bool Is_Number(const QString& text, int32_t& number, int32_t high = kQD_Counter_Values - 1) {
    bool ok = false;
    number = text.toInt(&ok);
    return ok && number >= 0 && number <= high;
}

// Exactly six ASCII digits, the only date or time shape QD_Identity_Key keeps as plain text.
bool Plain_Digits(const QString& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

struct Machine_Entry {
    QD_Cycle_State State;
    // The kept text as last read or written, so Save_QD_State can skip an unchanged line.
    QString On_Disk;
};
// Lives for the program run; Reset_QD_States empties it, and the next QD_State for a machine reads
// the file again.
std::map<int16_t, Machine_Entry> machines;

// An older file: the cycle stored last, the record of numbers and the last count, as three facts.
void Read_Older_Facts(int16_t machine, QD_Cycle_State& state) {
    // The last-stored fact holds a raw start and base name, turned here into a key and a kept name
    // so they compare like decoded ones.
    const QStringList last = Recall_Machine_Fact(Key(machine), kLast_Stored).split(u'|');
    int32_t number = 0;
    if (last.size() == 5 && Is_Number(last[0], number)) {
        state.Last_Stored = QD_Recorded_Cycle{number, QD_Identity_Key(last[2], last[3]), QD_Cycle_End::Stored};
        state.Last_Stored_Base_Name = QD_Kept_Name(last[1]);
        state.Last_Stored_Read_Back = last[4] == QLatin1String("1");
    }
    for (const QString& entry : Recall_Machine_Fact(Key(machine), kCycles).split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(u',');
        // Bad entries are skipped one at a time here, whereas Decode_QD_State rejects the whole
        // line.
        if (fields.size() != 4 || !Is_Number(fields[0], number) || fields[3].size() != 1) continue;
        const char end = fields[3][0].toLatin1();
        if (end != 'S' && end != 'G' && end != 'P') continue;
        const QString date = Unfield(fields[1]), time = Unfield(fields[2]);
        // An empty date means no report was there, kept as an empty key rather than the unknown
        // identity.
        state.Records.append(
            {number, date.isEmpty() ? QString() : QD_Identity_Key(date, time), static_cast<QD_Cycle_End>(end)});
    }
    if (Is_Number(Recall_Machine_Fact(Key(machine), kCounted), number)) state.Counted = number;
}

// Numbers as runs "<first>:<last>" (counting on across the wrap), joined by ';'.
QString Runs_Field(const QList<int32_t>& numbers) {
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == QD_Next(numbers[j])) ++j;
        runs << QString::number(numbers[i]) + u':' + QString::number(numbers[j]);
        i = j + 1;
    }
    return runs.join(u';');
}

bool Read_Runs(const QString& text, QList<int32_t>& numbers) {
    for (const QString& run : text.split(u';')) {
        const QStringList f = run.split(u':');
        int32_t first = 0, last = 0;
        // A run covering kQD_Max_Cycles_Ahead or more steps is refused, which bounds the
        // expansion; 10:1010 gives 1000 and fails, while 7:7 is one number.
        if (f.size() != 2 || !Is_Number(f[0], first) || !Is_Number(f[1], last) ||
            QD_Ahead(last, first) >= kQD_Max_Cycles_Ahead)
            return false;
        // Steps with QD_Next until last, so 65535:1 expands to 65535, 0, 1.
        for (int32_t n = first;; n = QD_Next(n)) {
            numbers.append(n);
            if (n == last) break;
        }
    }
    return true;
}

}  // namespace

QString QD_Kept_Name(const QString& base_name) {
    // A name of at most 64 characters, all below 128, is kept as is; any other becomes '#' and the
    // 40 hex digits of the SHA-1 of its UTF-8.
    if (base_name.size() <= 64 && std::all_of(base_name.begin(), base_name.end(), [](QChar c) { return c.unicode() < 128; }))
        return base_name;
    return u'#' + QString::fromLatin1(QCryptographicHash::hash(base_name.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString QD_Identity_Key(const QString& start_date, const QString& start_time) {
    // Both parts empty give the unknown identity, which QD_Is_Stored_Last and QD_Is_Recorded never
    // accept as a match.
    if (start_date.isEmpty() && start_time.isEmpty()) return QLatin1String(kQD_Unknown_Identity);
    // Two six-digit parts give their 12-digit concatenation. Anything else is hashed with a
    // newline between date and time, and the hex digest is cut to 16 digits after '#'.
    if (Plain_Digits(start_date) && Plain_Digits(start_time)) return start_date + start_time;
    const QByteArray digest = QCryptographicHash::hash((start_date + u'\n' + start_time).toUtf8(),
                                                       QCryptographicHash::Sha1);
    return u'#' + QString::fromLatin1(digest.toHex().left(16));
}

// "2|L,<cycle>,<base name>,<key>,<0|1>|C,<counted>|R,<cycle>,<key>,<end>;...|N,<cycle>,<key>,<present>,<new>,<seen>[,1];...|S,<told>
// |M,<cycle>|B,<back to>|W,<cycle>|J,<first>:<last>;...|T,<first>,<3268>,<3269>|A,<3269 first read>"
QString Encode_QD_State(const QD_Cycle_State& state) {
    // A part appears only when its field is set, in a fixed order; an empty state encodes as the
    // bare version tag.
    QStringList parts{kVersion};
    if (state.Last_Stored)
        parts << QStringList{QStringLiteral("L"), QString::number(state.Last_Stored->Cycle),
                             Field(state.Last_Stored_Base_Name), Field(state.Last_Stored->Key),
                             state.Last_Stored_Read_Back ? QStringLiteral("1") : QStringLiteral("0")}
                     .join(u',');
    if (state.Counted) parts << QStringLiteral("C,") + QString::number(*state.Counted);
    QStringList records;
    for (const QD_Recorded_Cycle& cycle : state.Records)
        records << QStringList{QString::number(cycle.Cycle), Field(cycle.Key),
                               QString(QChar::fromLatin1(static_cast<char>(cycle.End)))}
                       .join(u':');
    if (!records.isEmpty()) parts << QStringLiteral("R,") + records.join(u';');
    QStringList notes;
    for (const QD_Report_Note& note : state.Notes)
        notes << QStringList{QString::number(note.Cycle), Field(note.Key), note.Present ? QStringLiteral("1") : QStringLiteral("0"),
                             note.Proved_New ? QStringLiteral("1") : QStringLiteral("0"),
                             QString::number(note.First_Seen_Wall_S)}
                         .join(u':') +
                 (note.After_Count ? QStringLiteral(":1") : QString());
    if (!notes.isEmpty()) parts << QStringLiteral("N,") + notes.join(u';');
    if (state.Share_Told_Wall_S) parts << QStringLiteral("S,") + QString::number(*state.Share_Told_Wall_S);
    if (state.Missing_Told) parts << QStringLiteral("M,") + QString::number(*state.Missing_Told);
    if (state.Back_To) parts << QStringLiteral("B,") + QString::number(*state.Back_To);
    if (state.Waiting_Told) parts << QStringLiteral("W,") + QString::number(*state.Waiting_Told);
    if (!state.Jump_Told.isEmpty()) parts << QStringLiteral("J,") + Runs_Field(state.Jump_Told);
    if (const auto& told = state.Restart_Told)
        parts << QStringLiteral("T,%1,%2,%3").arg(told->First).arg(told->Finished).arg(told->Acknowledged);
    if (state.First_Acknowledged) parts << QStringLiteral("A,") + QString::number(*state.First_Acknowledged);
    return parts.join(u'|');
}

bool Decode_QD_State(const QString& text, QD_Cycle_State& state) {
    const QStringList parts = text.split(u'|');
    if (parts.value(0) != kVersion) return false;
    // Parts are gathered in a fresh state and copied over only when all parse. A failure leaves
    // the caller's state untouched, while success also resets every run-only field.
    QD_Cycle_State read;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Each tag is one letter and a comma, so the body starts at index 2; an unknown letter
        // fails the whole decode.
        const QString body = part.mid(2);
        int32_t number = 0;
        if (part.startsWith(QLatin1String("L,"))) {
            const QStringList f = body.split(u',');
            if (f.size() != 4 || !Is_Number(f[0], number)) return false;
            read.Last_Stored = QD_Recorded_Cycle{number, Unfield(f[2]), QD_Cycle_End::Stored};
            read.Last_Stored_Base_Name = Unfield(f[1]);
            read.Last_Stored_Read_Back = f[3] == QLatin1String("1");
        } else if (part.startsWith(QLatin1String("C,"))) {
            if (!Is_Number(body, number)) return false;
            read.Counted = number;
        } else if (part.startsWith(QLatin1String("R,"))) {
            for (const QString& entry : body.split(u';', Qt::SkipEmptyParts)) {
                const QStringList f = entry.split(u':');
                if (f.size() != 3 || !Is_Number(f[0], number) || f[2].size() != 1) return false;
                const char end = f[2][0].toLatin1();
                if (end != 'S' && end != 'G' && end != 'P') return false;
                read.Records.append({number, Unfield(f[1]), static_cast<QD_Cycle_End>(end)});
            }
        } else if (part.startsWith(QLatin1String("N,"))) {
            for (const QString& entry : body.split(u';', Qt::SkipEmptyParts)) {
                const QStringList f = entry.split(u':');
                // Five fields, or six with the sixth exactly '1'; Present and Proved_New are true
                // only for '1'.
                if ((f.size() != 5 && (f.size() != 6 || f[5] != QLatin1String("1"))) || !Is_Number(f[0], number))
                    return false;
                QD_Report_Note note;
                note.Cycle = number;
                note.Key = Unfield(f[1]);
                note.Present = f[2] == QLatin1String("1");
                note.Proved_New = f[3] == QLatin1String("1");
                // The result of toLongLong is not checked here, so text that does not parse gives
                // 0 without failing.
                note.First_Seen_Wall_S = f[4].toLongLong();
                note.After_Count = f.size() == 6;
                read.Notes.append(note);
            }
        } else if (part.startsWith(QLatin1String("S,"))) {
            bool ok = false;
            read.Share_Told_Wall_S = body.toLongLong(&ok);
            if (!ok) return false;
        } else if (part.startsWith(QLatin1String("M,"))) {
            if (!Is_Number(body, number)) return false;
            read.Missing_Told = number;
        } else if (part.startsWith(QLatin1String("B,"))) {
            if (!Is_Number(body, number)) return false;
            read.Back_To = number;
        } else if (part.startsWith(QLatin1String("W,"))) {
            if (!Is_Number(body, number)) return false;
            read.Waiting_Told = number;
        } else if (part.startsWith(QLatin1String("J,"))) {
            // Runs are appended to Jump_Told; a bad run fails the decode.
            if (!Read_Runs(body, read.Jump_Told)) return false;
        } else if (part.startsWith(QLatin1String("T,"))) {
            const QStringList f = body.split(u',');
            QD_Restart_Told told;
            if (f.size() != 3 || !Is_Number(f[0], told.First) || !Is_Number(f[1], told.Finished) ||
                !Is_Number(f[2], told.Acknowledged))
                return false;
            read.Restart_Told = told;
        } else if (part.startsWith(QLatin1String("A,"))) {
            if (!Is_Number(body, number)) return false;
            read.First_Acknowledged = number;
        } else {
            return false;
        }
    }
    state = read;
    return true;
}

bool QD_Is_Stored_Last(const QD_Cycle_State& state, const QD_Cycle_Identity& cycle) {
    // The name is compared in its kept form and the start as its key, so a long name still matches
    // after a restart. A cycle whose key is the unknown identity never counts as stored last.
    return state.Last_Stored && state.Last_Stored->Cycle == cycle.Cycle &&
           state.Last_Stored_Base_Name == QD_Kept_Name(cycle.Base_Name) &&
           state.Last_Stored->Key == QD_Identity_Key(cycle.Start_Date, cycle.Start_Time) &&
           state.Last_Stored->Key != QLatin1String(kQD_Unknown_Identity);
}

std::optional<QD_Recorded_Cycle> QD_Recorded(const QD_Cycle_State& state, int32_t cycle) {
    for (const QD_Recorded_Cycle& recorded : state.Records)
        if (recorded.Cycle == cycle) return recorded;
    return std::nullopt;
}

std::optional<int32_t> QD_Last_Recorded(const QD_Cycle_State& state) {
    if (state.Records.isEmpty()) return std::nullopt;
    return state.Records.last().Cycle;
}

bool QD_Is_Recorded(const QD_Cycle_State& state, const QD_Cycle_Identity& cycle) {
    const auto recorded = QD_Recorded(state, cycle.Cycle);
    const QString key = QD_Identity_Key(cycle.Start_Date, cycle.Start_Time);
    // An empty key (no report) or the unknown one never proves the same cycle.
    return recorded && !recorded->Key.isEmpty() && recorded->Key != QLatin1String(kQD_Unknown_Identity) &&
           recorded->Key == key;
}

void QD_Record(QD_Cycle_State& state, const QList<QD_Recorded_Cycle>& cycles) {
    QList<QD_Recorded_Cycle>& kept = state.Records;
    for (const QD_Recorded_Cycle& cycle : cycles) {
        // Dealt with: the same event under the number in a later count is another one, told again.
        for (std::optional<int32_t>* told : {&state.Missing_Told, &state.Waiting_Told})
            if (*told == cycle.Cycle) told->reset();
        if (state.Restart_Told && state.Restart_Told->First == cycle.Cycle) state.Restart_Told.reset();
        // The jump list survives only while each number dealt with belongs to it; one outside
        // clears it all.
        if (!state.Jump_Told.contains(cycle.Cycle)) state.Jump_Told.clear();
        // The number moves to the newest end of Dealt_Since_Back, and the oldest is dropped past
        // kQD_Recorded_Cycles.
        state.Dealt_Since_Back.removeAll(cycle.Cycle);
        state.Dealt_Since_Back.append(cycle.Cycle);
        if (state.Dealt_Since_Back.size() > kQD_Recorded_Cycles) state.Dealt_Since_Back.removeFirst();
        // What the looks found tells of the report that came after them, now dealt with: a later
        // report under the number is another count's, to be looked at anew.
        if (!cycle.Key.isEmpty())
            state.Notes.removeIf([&cycle](const QD_Report_Note& note) { return note.Cycle == cycle.Cycle; });
        // The same cycle dealt with again (offered again) keeps its place: the last one recorded is
        // the newest cycle the program dealt with.
        const auto same = std::find_if(kept.begin(), kept.end(), [&cycle](const QD_Recorded_Cycle& old) {
            // Keeping the place needs a non-empty key, so a record without a report is always
            // moved to the end.
            return old.Cycle == cycle.Cycle && old.Key == cycle.Key && !old.Key.isEmpty();
        });
        if (same != kept.end()) continue;
        kept.removeIf([&cycle](const QD_Recorded_Cycle& old) { return old.Cycle == cycle.Cycle; });
        kept.append(cycle);
    }
    // The list is oldest first, so trimming from the front drops the oldest numbers.
    if (kept.size() > kQD_Recorded_Cycles) kept.remove(0, kept.size() - kQD_Recorded_Cycles);
}

QD_Report_Note& QD_Note(QD_Cycle_State& state, int32_t cycle) {
    for (QD_Report_Note& note : state.Notes)
        if (note.Cycle == cycle) return note;
    // At kQD_Kept_Notes the oldest note is dropped first; a new note has This_Run set, since its
    // looks can only come from this run.
    if (state.Notes.size() >= kQD_Kept_Notes) state.Notes.removeFirst();
    QD_Report_Note note;
    note.Cycle = cycle;
    note.This_Run = true;
    state.Notes.append(note);
    return state.Notes.last();
}

const QD_Report_Note* QD_Find_Note(const QD_Cycle_State& state, int32_t cycle) {
    for (const QD_Report_Note& note : state.Notes)
        if (note.Cycle == cycle) return &note;
    return nullptr;
}

QD_Cycle_State& QD_State(int16_t machine) {
    // Only the first call for a machine inserts and loads; later calls return the cached state
    // without reading the file.
    auto [found, fresh] = machines.try_emplace(machine);
    if (!fresh) return found->second.State;
    Machine_Entry& entry = found->second;
    const QString kept = Recall_Machine_Fact(Key(machine), kState);
    // An empty or undecodable kept fact falls back to the three separate facts, read into a fresh
    // state.
    if (kept.isEmpty() || !Decode_QD_State(kept, entry.State)) {
        entry.State = QD_Cycle_State{};
        Read_Older_Facts(machine, entry.State);
    }
    // On_Disk holds the text as found even when the separate facts were used, so the first save
    // writes the new line whenever its encoding differs.
    entry.On_Disk = kept;
    return entry.State;
}

bool Save_QD_State(int16_t machine) {
    // Loads the entry before machines[machine] is used, so saving an untouched machine compares
    // against the file's text rather than an empty default.
    QD_State(machine);
    Machine_Entry& entry = machines[machine];
    const QString text = Encode_QD_State(entry.State);
    if (text == entry.On_Disk) return true;
    // A failed write leaves On_Disk as it was, so the next save tries again.
    if (!Remember_Machine_Fact(Key(machine), kState, text)) return false;
    entry.On_Disk = text;
    // The older facts are left behind once: the new one says all.
    for (const QString& older : {kLast_Stored, kCycles, kCounted})
        if (!Recall_Machine_Fact(Key(machine), older).isEmpty()) Remember_Machine_Fact(Key(machine), older, QString());
    return true;
}

// Drops every cached state, run-only fields included.
void Reset_QD_States() { machines.clear(); }
