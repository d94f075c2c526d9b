/*
 * Builds the one notice of settings lines that a file's writer should hear of. Each load hands
 * Named_Settings_Line entries to a Named_Lines, which keeps them sorted (refusals first, then the
 * notice's own file, then the other file, each by line number), keeps only the first few and
 * counts all of them. Named_Lines_Notice groups the kept lines under a heading per file and
 * renders each one with Named_Line_Text, which fills the text numbers of its reasons with quoted,
 * length-capped arguments. Name_Sections_Not_Read and Name_Key_Lines inspect a parsed file and
 * name the headers and key lines the program will not read as written, offering a near name found
 * by a bounded, case-folded edit distance.
 */
#include "core/settings/named_lines.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/ini_table.h"

namespace {

// These are text numbers for Get_Text. Line_Reason carries its text as a double, so the fractional
// numbers below fit beside the whole ones.
constexpr int kText_Heading = 641;
constexpr int kText_Line = 642;
constexpr int kText_Section_Line_Unclosed = 656;
constexpr int kText_Section_Not_Read = 657;
constexpr int kText_Nearest_Section = 658;
constexpr int kText_More_Lines = 667;
constexpr double kText_Refuses = 653.5;
constexpr double kText_Cut = 654.5;
constexpr double kText_No_Equals = 658.5;
constexpr double kText_Read_As_Key = 659.5;
constexpr double kText_No_Value = 660.5;
constexpr double kText_Second_Key_Line = 661.5;
constexpr double kText_Key_Not_Read = 662.5;
constexpr double kText_Nearest_Key = 663.5;
constexpr double kText_Key_Default = 664.5;
constexpr double kText_Read_When_Written = 665.5;

// A name this many edits from a name the program reads (case aside) was surely meant as it.
constexpr int kNear_Edits = 3;

// Each argument is quoted first, so a long one is cut and a NUL is shown as "\0". With more than
// three arguments, only the first three are filled.
QString Filled(const Line_Reason& reason) {
    const QString text = Get_Text(reason.Text);
    QStringList a;
    for (const QString& argument : reason.Arguments) a << Quoted(argument);
    // One multi-argument fill: an argument's own "%2" stays as it is.
    switch (a.size()) {
        case 0: return text;
        case 1: return text.arg(a[0]);
        case 2: return text.arg(a[0], a[1]);
        default: return text.arg(a[0], a[1], a[2]);
    }
}

// Before: refusals, then this file's lines, then the other file's, each in file order.
bool Before(const Named_Settings_Line& a, const Named_Settings_Line& b) {
    const auto key = [](const Named_Settings_Line& line) {
        return std::tuple(line.Refuses ? 0 : 1, line.File.isEmpty() ? 0 : 1, line.File_Line);
    };
    return key(a) < key(b);
}

// Edits (insert, delete, replace) from `a` to `b` ignoring case, or nothing beyond `most`.
std::optional<int> Edits_Within(const QString& a, const QString& b, int most) {
    // A length difference greater than `most` already needs more edits than that, so the table is
    // never built.
    if (std::abs(a.size() - b.size()) > most) return std::nullopt;
    const QString x = a.toCaseFolded();
    const QString y = b.toCaseFolded();
    // This is a two-row Levenshtein table: `previous` holds row i-1 and `current` holds row i. Row
    // 0 is 0..|y|, the cost of inserting j characters.
    std::vector<int> previous(static_cast<size_t>(y.size()) + 1);
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j) previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        // Column 0 of row i is the cost of deleting i characters.
        current[0] = static_cast<int>(i);
        int row_best = current[0];
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const auto J = static_cast<size_t>(j);
            const int replace = previous[J - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            // The cell takes the cheapest of delete, insert, or replace/keep.
            current[J] = std::min({previous[J] + 1, current[J - 1] + 1, replace});
            row_best = std::min(row_best, current[J]);
        }
        // No cell of a later row can be smaller than the smallest cell of the row before, so once
        // a whole row exceeds `most`, the final count must exceed it too. For example, "abc" to
        // "xyz" with most 1: row 1 is 1,1,2,3, and row 2's best is 2, so nothing is returned.
        if (row_best > most) return std::nullopt;
        // After the swap, `previous` holds the row just filled, which is why `previous.back()`
        // gives the full distance when the loop ends.
        std::swap(previous, current);
    }
    const int edits = previous.back();
    return edits <= most ? std::optional<int>(edits) : std::nullopt;
}

}  // namespace

// Maps each parser fault to the text number its notice shows. A value matching no case falls
// through to 0.
double Ini_Fault_Text(Ini_Line_Fault fault) {
    switch (fault) {
        case Ini_Line_Fault::Before_First_Section: return 650;
        case Ini_Line_Fault::Incomplete_Section_Line: return 651;
        case Ini_Line_Fault::Too_Many_Sections: return 652;
        case Ini_Line_Fault::Section_Named_Twice: return 653;
        case Ini_Line_Fault::Line_Cut: return 657.5;
        case Ini_Line_Fault::Nul_Byte: return 689;
    }
    return 0;
}

void Named_Lines::Add(Named_Settings_Line line) {
    // Every call is counted, whether or not the line is kept.
    ++count_;
    // A later entry for the same line follows the earlier ones.
    const auto place = std::upper_bound(shown_.begin(), shown_.end(), line, Before);
    // A line that would sort after every kept line of a full list is only counted. Otherwise it is
    // inserted and the list is cut back to kNamed_Lines_Shown by dropping the last. For example,
    // with 20 kept, a line sorting third is inserted and the old 20th line is dropped.
    if (place == shown_.end() && shown_.size() >= kNamed_Lines_Shown) return;
    shown_.insert(place, std::move(line));
    if (shown_.size() > kNamed_Lines_Shown) shown_.removeLast();
}

void Named_Lines::Clear() {
    // Both the kept lines and the count are cleared, so Empty is true again.
    shown_.clear();
    count_ = 0;
}

QString Quoted(const QString& raw) {
    // A NUL would end the notice wherever it is printed: it is shown as written in C.
    const QString text = raw.contains(QChar(0)) ? QString(raw).replace(QChar(0), QStringLiteral("\\0")) : raw;
    // The cut is made only beyond kQuoted_Most characters, counted after the NUL expansion, so
    // each NUL counts as two.
    if (text.size() <= kQuoted_Most) return text;
    qsizetype kept = kQuoted_Most;
    // Cutting between a surrogate pair would leave half a character, so the high surrogate is
    // dropped too and 199 characters are kept.
    if (text[kept - 1].isHighSurrogate()) --kept;
    return text.left(kept) + Get_Text(kText_Cut);
}

QString Named_Line_Text(const Named_Settings_Line& line) {
    QString text;
    QList<Line_Reason> reasons = line.Reasons;
    if (line.Refuses) reasons.append(Line_Reason{kText_Refuses, {}});
    if (line.File_Line > 0) {
        if (!line.Section.isEmpty()) text += u'[' + Quoted(line.Section) + QStringLiteral("], ");
        text += Get_Text(kText_Line) + u' ' + QString::number(line.File_Line) + QStringLiteral(": '") +
                Quoted(line.Text) + u'\'';
    }
    for (qsizetype i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? (text.isEmpty() ? QString() : QStringLiteral(" - ")) : QStringLiteral("; ")) +
                Filled(reasons[i]);
    return text;
}

QString Named_Lines_Notice(const QString& path, const Named_Lines& lines, const QString& separator) {
    if (lines.Empty()) return QString();
    QString notice;
    // This starts empty so the first line always writes a heading, even for the notice's own file
    // (File ""). A new heading follows at every change of file between consecutive kept lines.
    // Because refusals of both files come first, a file can get two headings.
    std::optional<QString> file;
    for (const Named_Settings_Line& line : lines.Shown()) {
        if (file != line.File) {
            file = line.File;
            if (!notice.isEmpty()) notice += separator;
            notice += Get_Text(kText_Heading) + QStringLiteral(": ") + (line.File.isEmpty() ? path : line.File);
        }
        notice += separator + Named_Line_Text(line);
    }
    // Lines that were counted but not kept are reported as one final count. For example, 25 added
    // with 20 shown gives 5.
    if (const qsizetype more = lines.Count() - lines.Shown().size(); more > 0)
        notice += separator + Get_Text(kText_More_Lines).arg(more);
    return notice;
}

QString Nearest_Name(const QString& name, std::span<const QLatin1String> known) {
    QString nearest;
    // Starting one past the limit makes any candidate within kNear_Edits the first winner.
    int best = kNear_Edits + 1;
    bool tied = false;
    for (const QLatin1String candidate : known) {
        const auto edits = Edits_Within(name, candidate, kNear_Edits);
        // Farther candidates are skipped. One as near as the best so far marks a tie, and a nearer
        // one clears it.
        if (!edits || *edits > best) continue;
        tied = *edits == best;
        best = *edits;
        nearest = candidate;
    }
    // Two names as near (COM5 to COM1 and COM2) make no sense to offer.
    return tied ? QString() : nearest;
}

void Name_Sections_Not_Read(const Ini_File_Image& image, std::span<const QLatin1String> known,
                            const Named_Line_Sink& add) {
    QSet<QString> seen;
    for (const Ini_Section& section : image.Entries()) {
        // Entries with no section line of their own (Header_File_Line 0) are skipped. A name met
        // again is named only at its first header.
        if (section.Header_File_Line == 0 || seen.contains(section.Name)) continue;
        seen.insert(section.Name);
        QList<Line_Reason> reasons;
        // A header without "]" is named even when its name is one the program reads.
        if (!section.Header.endsWith(u']')) reasons.append(Line_Reason{kText_Section_Line_Unclosed, {section.Name}});
        // The comparison is case-sensitive, while the near-name offer ignores case. So "[debug]"
        // is named as not read, and "Debug" is offered at 0 edits.
        if (std::none_of(known.begin(), known.end(), [&](QLatin1String name) { return section.Name == name; })) {
            reasons.append(Line_Reason{kText_Section_Not_Read, {}});
            if (const QString nearest = Nearest_Name(section.Name, known); !nearest.isEmpty())
                reasons.append(Line_Reason{kText_Nearest_Section, {nearest}});
        }
        if (!reasons.isEmpty())
            add({section.Name, section.Header_File_Line, section.Header, std::move(reasons)});
    }
}

void Name_Key_Lines(const Ini_Section& section, std::span<const Read_Key> keys, const Named_Line_Sink& add) {
    // The line each key is read from, as Get_Ini_Key finds it.
    std::vector<int> read_from(keys.size(), 0);
    // For each key, this finds the first section line that starts with the key text
    // (case-sensitive, no "=" needed). So a line "AI_Filename_Format2=x" is the line read for
    // AI_Filename_Format.
    for (size_t k = 0; k < keys.size(); ++k)
        for (int n = 1; n <= section.Lines.size() && read_from[k] == 0; ++n)
            if (section.Line(n).startsWith(keys[k].Key)) read_from[k] = n;
    const auto default_of = [&](size_t k) {
        return Line_Reason{kText_Key_Default, {keys[k].Key, keys[k].Default}};
    };
    for (int n = 1; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        const qsizetype equals = line.indexOf(u'=');
        // The key a line names is its text before "=", or the whole line when there is none, with
        // blanks trimmed.
        const QString key = Trim_Blanks(equals < 0 ? line : line.left(equals));
        QList<Line_Reason> reasons;
        const auto read = std::find(read_from.begin(), read_from.end(), n);
        if (read != read_from.end()) {
            const auto k = static_cast<size_t>(read - read_from.begin());
            // A read line without "=" is named with the key's default. When text follows the key,
            // the notice also shows the line written as key=value. For example,
            // "AI_Filename_Format AI5" is shown as AI_Filename_Format=AI5.
            if (equals < 0) {
                reasons << Line_Reason{kText_No_Equals, {}} << default_of(k);
                const QString value = Trim_Blanks(line.mid(keys[k].Key.size()));
                if (!value.isEmpty())
                    reasons << Line_Reason{kText_Read_When_Written, {keys[k].Key + u'=' + value}};
            } else {
                // This case is a read line that names some other key, such as
                // "AI_Filename_Format2=x" read for AI_Filename_Format.
                if (key != keys[k].Key) reasons << Line_Reason{kText_Read_As_Key, {keys[k].Key}};
                // Nothing after "=" is named along with the default that then stands.
                if (Trim_Blanks(line.mid(equals + 1)).isEmpty())
                    reasons << Line_Reason{kText_No_Value, {}} << default_of(k);
            }
        } else {
            // This is a line no key is read from that still names a key exactly: a later line for
            // a key already read from an earlier one.
            const auto same = std::find_if(keys.begin(), keys.end(), [&](const Read_Key& k) { return key == k.Key; });
            if (same != keys.end()) {
                reasons << Line_Reason{kText_Second_Key_Line, {same->Key}};
            } else {
                // Otherwise the key is one nothing reads. A near key is offered when there is one,
                // and that key's default is shown only when no line gives it anything.
                reasons << Line_Reason{kText_Key_Not_Read, {}};
                std::vector<QLatin1String> names;
                for (const Read_Key& k : keys) names.push_back(k.Key);
                if (const QString nearest = Nearest_Name(key, names); !nearest.isEmpty()) {
                    reasons << Line_Reason{kText_Nearest_Key, {nearest}};
                    const auto k = static_cast<size_t>(
                        std::find_if(names.begin(), names.end(), [&](QLatin1String name) { return name == nearest; }) -
                        names.begin());
                    if (k < keys.size() && read_from[k] == 0) reasons << default_of(k);
                }
            }
        }
        if (!reasons.isEmpty()) add({section.Name, section.File_Line(n), line, std::move(reasons)});
    }
}
