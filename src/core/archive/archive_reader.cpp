#include "core/archive/archive_reader.h"

#include <algorithm>
#include <limits>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/regular_file.h"
#include "core/common/text_file.h"

QList<int> Sections_After(int data_section) {
    switch (data_section) {
        case 51: return {52};
        case 53: return {54, 55};
        case 100: return {101};
        default: return {};
    }
}

namespace {

bool Is_Digit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QStringList Unscramble_Lines(const QByteArray& bytes) {
    QStringList lines;
    QByteArray plain;
    For_Each_Line(bytes, [&](QByteArrayView stored) {
        Unscramble_Line_Into(stored, plain);
        lines.append(From_Ansi(plain));
    });
    return lines;
}

bool Read_Archive_Lines(const QString& path, QStringList& lines, QString& error) {
    lines.clear();
    Regular_File file;
    QByteArray bytes;
    if (!file.Open(path) || !file.Read_Next(bytes, std::numeric_limits<qint64>::max())) {
        error = file.Error();
        return false;
    }
    lines = Unscramble_Lines(bytes);
    return true;
}

int Section_Number(const QString& line) {
    if (line.size() < 5 || line[0] != u'[' || line[4] != u'-') return -1;
    if (!Is_Digit(line[1]) || !Is_Digit(line[2]) || !Is_Digit(line[3])) return -1;
    return line[1].digitValue() * 100 + line[2].digitValue() * 10 + line[3].digitValue();
}

const Archive_Section* Archive_Cycle::Section(int number) const {
    if (Data.Number == number) return &Data;
    for (const Archive_Section& section : Following)
        if (section.Number == number) return &section;
    return nullptr;
}

Archive_Section Section_At(const QStringList& lines, qsizetype index) {
    Archive_Section section;
    if (index < 0 || index >= lines.size()) return section;
    section.Number = Section_Number(lines[index]);
    section.Line_Index = index;
    qsizetype end = index + 1;
    while (end < lines.size() && !lines[end].startsWith(u'[')) ++end;
    section.Lines = lines.mid(index + 1, end - index - 1);
    return section;
}

namespace {

bool Opens_Cycle(const QString& line, std::span<const int> data_sections) {
    return line.startsWith(u'[') &&
           std::find(data_sections.begin(), data_sections.end(), Section_Number(line)) != data_sections.end();
}

Archive_Cycle Cycle_At(const QStringList& lines, qsizetype start) {
    Archive_Cycle cycle;
    cycle.Data = Section_At(lines, start);
    const QList<int> after = Sections_After(cycle.Data.Number);
    qsizetype next = start + 1 + cycle.Data.Lines.size();
    qsizetype expected = 0;
    // Only the sections of this download, in their order; anything else ends the cycle.
    while (next < lines.size()) {
        const int number = Section_Number(lines[next]);
        const qsizetype at = after.indexOf(number, expected);
        if (at < 0) break;
        cycle.Following.append(Section_At(lines, next));
        next += 1 + cycle.Following.last().Lines.size();
        expected = at + 1;
    }
    return cycle;
}

}  // namespace

std::optional<Archive_Cycle> First_Cycle(const QStringList& lines, std::span<const int> data_sections) {
    for (qsizetype start = 0; start < lines.size(); ++start)
        if (Opens_Cycle(lines[start], data_sections)) return Cycle_At(lines, start);
    return std::nullopt;
}

std::optional<Archive_Cycle> Last_Cycle(const QStringList& lines, std::span<const int> data_sections) {
    for (qsizetype start = lines.size() - 1; start >= 0; --start)
        if (Opens_Cycle(lines[start], data_sections)) return Cycle_At(lines, start);
    return std::nullopt;
}

std::optional<QString> Header_Value(const Archive_Section& section, int position, Value_Marker marker) {
    if (position < 1 || position > section.Lines.size()) return std::nullopt;
    const QString& line = section.Lines[position - 1];
    const qsizetype colon = marker == Value_Marker::Colon ? line.indexOf(u':') : line.indexOf(QLatin1String(": "));
    if (colon < 0) return std::nullopt;
    return line.mid(colon + 2);
}
