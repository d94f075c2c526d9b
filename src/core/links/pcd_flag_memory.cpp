/*
 * Stores and recalls, per machine, the records kept for the two finished flags of a PCD handshake,
 * one machine fact per flag, each a semicolon-joined text. Memory_Text writes eleven fields;
 * From_Memory_Text reads them back. It also reads the single record of an earlier layout, which
 * names its flag in the fourth field. Recall fills the two slots from the flag facts first and the
 * earlier fact second. Remember moves an earlier record of the other flag to that flag's own fact
 * before the earlier fact is blanked. PCD_Record_Marks condenses a value list into one character
 * per value plus its last record.
 */
#include "core/links/pcd_flag_memory.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

#include "core/links/handshake_resets.h"
#include "core/links/last_cycle_queries.h"
#include "core/links/machine_memory.h"

namespace {

constexpr char kOk_Fact[] = "PCD F902 record";
constexpr char kFailed_Fact[] = "PCD F903 record";
// The one record of an earlier version, which named its flag.
constexpr char kEarlier_Fact[] = "PCD acknowledged record";

constexpr char kMark_Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Mixes all 32 bits, then keeps the low 6 as an index into the 64 characters. Each value has one
// character, and different values can share it.
QChar Mark_Of(int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    bits ^= bits >> 16;
    bits *= 0x45d9f3bU;
    bits ^= bits >> 16;
    bits *= 0x45d9f3bU;
    bits ^= bits >> 16;
    return QLatin1Char(kMark_Digits[bits & 63U]);
}

QString Joined(const std::vector<int32_t>& values) {
    QStringList fields;
    // Values are joined by blanks, and no values give an empty text, which Numbers reads back as
    // an empty list.
    for (const int32_t value : values) fields << QString::number(value);
    return fields.join(u' ');
}

std::optional<std::vector<int32_t>> Numbers(const QString& text) {
    std::vector<int32_t> values;
    if (text.isEmpty()) return values;
    for (const QString& field : text.split(u' ')) {
        bool ok = false;
        values.push_back(field.toInt(&ok));
        // Any field that is not an integer makes the whole list unreadable, including an empty
        // field from doubled blanks.
        if (!ok) return std::nullopt;
    }
    return values;
}

QString Memory_Text(const PCD_Flag_Record& record) {
    QStringList fields{record.Header.Memory_Text(),
                       record.End,
                       record.Phase,
                       QString::number(record.Count),
                       record.Digest,
                       record.Clear_Seen ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(record.Order)};
    // Without marks the four fields are left blank. The record still has eleven fields and reads
    // back as having no marks, since the blank count fails to parse.
    if (record.Marks)
        fields << QString::number(record.Marks->Count) << QString::number(record.Marks->End_Place)
               << Joined(record.Marks->End_Values) << record.Marks->Marks;
    else
        fields << QString() << QString() << QString() << QString();
    return fields.join(u';');
}

// The record as this version writes it, or as an earlier one did (its header, end, phase and flag,
// then its count, digest and clear reading), with the flag it names.
std::optional<std::pair<int16_t, PCD_Flag_Record>> From_Memory_Text(const QString& text, int16_t flag) {
    const QStringList fields = text.split(u';');
    const bool earlier = flag == 0;
    // The earlier layout had 4 fields, or 7 with count, digest and clear reading; the current one
    // always has 11.
    if (earlier ? fields.size() != 4 && fields.size() != 7 : fields.size() != 11) return std::nullopt;
    const auto header = PCD_Record_Header::From_Memory_Text(fields[0]);
    if (!header) return std::nullopt;
    PCD_Flag_Record record{*header, fields[1], fields[2]};
    int next = 3;
    if (earlier) {
        flag = static_cast<int16_t>(fields[3].toInt());
        next = 4;
        // An earlier record whose flag field names neither finished flag is dropped, an unreadable
        // field included, since it parses as 0.
        if (flag != kHandshake_Flag_Finished_Ok && flag != kHandshake_Flag_Finished_Failed) return std::nullopt;
    }
    if (fields.size() > next) {
        bool ok = false;
        record.Count = fields[next].toInt(&ok);
        // An unreadable count is kept as -1 and the record is not rejected.
        if (!ok) record.Count = -1;
        record.Digest = fields[next + 1];
        record.Clear_Seen = fields[next + 2] == u'1';
    }
    if (!earlier) {
        // Read only in the current layout; an unreadable order gives 0.
        record.Order = fields[6].toLongLong();
        bool count_ok = false, place_ok = false;
        PCD_Record_Marks marks;
        marks.Count = fields[7].toInt(&count_ok);
        marks.End_Place = fields[8].toInt(&place_ok);
        const auto end_values = Numbers(fields[9]);
        marks.Marks = fields[10];
        // Marks are kept only when both numbers parse, the end values parse, and there is one mark
        // character per counted value. Otherwise the record comes back without marks.
        if (count_ok && place_ok && end_values && marks.Marks.size() == marks.Count) {
            marks.End_Values = *end_values;
            record.Marks = std::move(marks);
        }
    }
    return std::pair{flag, record};
}

// Any flag other than finished-failed maps to the OK fact.
const char* Fact_Of(int16_t flag) { return flag == kHandshake_Flag_Finished_Failed ? kFailed_Fact : kOk_Fact; }

}  // namespace

PCD_Record_Marks PCD_Record_Marks::Of(std::span<const int32_t> values) {
    PCD_Record_Marks marks;
    marks.Count = static_cast<int32_t>(values.size());
    if (const auto end = PCD_Last_End_Place(values)) {
        marks.End_Place = static_cast<int32_t>(*end);
        // End values run from the end place for as many values as PCD_Record_Values gives for the
        // value there, cut at the list's end: 10 values, end place 7 and a record of 5 give values
        // 7 to 9.
        const size_t last = std::min(values.size(), *end + static_cast<size_t>(PCD_Record_Values(values[*end])));
        marks.End_Values.assign(values.begin() + static_cast<std::ptrdiff_t>(*end),
                                values.begin() + static_cast<std::ptrdiff_t>(last));
    }
    marks.Marks.reserve(static_cast<qsizetype>(values.size()));
    for (const int32_t value : values) marks.Marks += Mark_Of(value);
    return marks;
}

bool PCD_Record_Marks::Stands_In(std::span<const int32_t> values) const {
    const auto count = static_cast<int32_t>(values.size());
    // First test: the saved end values stand at the saved end place of the new list, whatever its
    // length around them.
    if (End_Place >= 0 && !End_Values.empty() && End_Place + static_cast<int32_t>(End_Values.size()) <= count &&
        std::equal(End_Values.begin(), End_Values.end(), values.begin() + End_Place))
        return true;
    // Second test, by marks: an empty list, or one longer than the one marked, never matches.
    if (count == 0 || count > Count) return false;
    // Only the last block of the list is compared, one mark per value at the same place.
    for (int32_t place = (PCD_Record_Blocks(count) - 1) * kPCD_Block_Values; place < count; ++place)
        if (Mark_Of(values[static_cast<size_t>(place)]) != Marks[place]) return false;
    return true;
}

QString PCD_Values_Digest(std::span<const int32_t> values) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const int32_t value : values) {
        const auto bits = static_cast<uint32_t>(value);
        const char bytes[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                               static_cast<char>(bits >> 8), static_cast<char>(bits)};
        // Each value feeds four bytes, high byte first.
        hash.addData(QByteArrayView(bytes, 4));
    }
    // 32 hex digits keep the first 16 bytes of the hash.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

// Slot 0 holds finished OK, slot 1 finished failed; any other flag falls into slot 0.
int PCD_Flag_Slot(int16_t flag) { return flag == kHandshake_Flag_Finished_Failed ? 1 : 0; }

std::array<std::optional<PCD_Flag_Record>, 2> Recall_PCD_Flag_Records(const QString& machine_key) {
    std::array<std::optional<PCD_Flag_Record>, 2> records;
    for (const int16_t flag : {kHandshake_Flag_Finished_Ok, kHandshake_Flag_Finished_Failed}) {
        if (const auto read = From_Memory_Text(Recall_Machine_Fact(machine_key, QLatin1String(Fact_Of(flag))), flag))
            records[static_cast<size_t>(PCD_Flag_Slot(flag))] = read->second;
    }
    // The earlier record fills only its own flag's slot and only when that flag's fact gave
    // nothing, so a current record wins.
    if (const auto earlier = From_Memory_Text(Recall_Machine_Fact(machine_key, QLatin1String(kEarlier_Fact)), 0)) {
        auto& slot = records[static_cast<size_t>(PCD_Flag_Slot(earlier->first))];
        if (!slot) slot = earlier->second;
    }
    return records;
}

bool Remember_PCD_Flag_Record(const QString& machine_key, int16_t flag, const PCD_Flag_Record& record) {
    // An earlier version's record of the other flag moves to that flag's own fact first, so that
    // forgetting it loses nothing; each write leaves a file that reads the same records.
    const auto earlier = From_Memory_Text(Recall_Machine_Fact(machine_key, QLatin1String(kEarlier_Fact)), 0);
    if (earlier && earlier->first != flag &&
        Recall_Machine_Fact(machine_key, QLatin1String(Fact_Of(earlier->first))).isEmpty())
        Remember_Machine_Fact(machine_key, QLatin1String(Fact_Of(earlier->first)), Memory_Text(earlier->second));
    // Written before the earlier fact is blanked, so a failed write keeps the earlier record.
    const bool written = Remember_Machine_Fact(machine_key, QLatin1String(Fact_Of(flag)), Memory_Text(record));
    // An earlier record of this same flag is not moved; the new record replaces it.
    if (written && !Recall_Machine_Fact(machine_key, QLatin1String(kEarlier_Fact)).isEmpty())
        Remember_Machine_Fact(machine_key, QLatin1String(kEarlier_Fact), QString());
    // Reports only this flag's write; the move and the blanking are not checked.
    return written;
}
