/*
 * Holds the steps the cycle file readers share: opening the file a request names under a size cap,
 * splitting its bytes into stored lines without copying them, locating one cycle's span in those
 * bytes, showing read progress, and turning sample times into seconds. Open_Cycle_File yields the
 * bytes that Find_Stored_Cycle and Stored_Lines walk. Read_Up_To_Cycle moves a Stored_Lines to the
 * cycle's first line, counting each line through Read_Progress. Sample_Time and Sample_Gap turn
 * each sample line's time into the number of seconds it covers.
 */
#include "core/viewers/cycle_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_reader.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {
constexpr int kSeconds_Per_Day = 86400;
// A backward step up to this size is read as a clock set back, not as a midnight crossing.
constexpr int kLargest_Clock_Change = 12 * 3600;
}  // namespace

QString Read_Failure_Message(Read_Outcome outcome, const QString& path_tried) {
    switch (outcome) {
        case Read_Outcome::Not_Opened: return Get_Text(248) + QStringLiteral(" (") + path_tried + u')';
        case Read_Outcome::Too_Large: return Get_Text(640).arg(path_tried, QString::number(kCycle_File_Limit_MB));
        case Read_Outcome::No_Usable_Cycle: return Get_Text(249);
        default: return {};
    }
}

int Read_Failure_Icon(Read_Outcome outcome) {
    // Only failures to reach or accept the file are critical. An unusable cycle, and the outcomes
    // that show no message, get the information icon.
    return outcome == Read_Outcome::Not_Opened || outcome == Read_Outcome::Too_Large ? Icon_Critical : Icon_Information;
}

Read_Outcome Open_Cycle_File(const Cycle_Request& request, Archive_Kind kind, QByteArray& bytes, QString& path_tried,
                             QString& open_error) {
    bytes.clear();
    open_error.clear();
    if (request.Source == 0) {
        const QString name = request.Codice_Commessa + Archive_Extension(kind);
        const auto path = Archive_File_Path(kind, request.Codice_Commessa);
        // A refused code names no file: the message shows what was asked for.
        path_tried = path ? *path : Commesse_Directory + u'/' + name;
        if (!path) return Read_Outcome::Not_Opened;
        // The case-insensitive match replaces the built path only when a file is found. Otherwise
        // the open below fails on the built path, and that path is the one reported.
        if (const auto found = Find_File_Ignoring_Case(Commesse_Directory, name)) path_tried = *found;
    } else if (request.Source == 1) {
        path_tried = request.Filename;
    } else {
        return Read_Outcome::Source_Not_Valid;
    }
    Regular_File file;
    if (!file.Open(path_tried)) {
        open_error = file.Error();
        return Read_Outcome::Not_Opened;
    }
    // With a 32 MB cap this is 33,554,432 bytes.
    constexpr qint64 kLimit = kCycle_File_Limit_MB * 1024 * 1024;
    if (file.Size() > kLimit) return Read_Outcome::Too_Large;
    // At most one byte past the limit: a file that grew since its size was taken is refused too.
    if (!file.Read_Next(bytes, kLimit + 1)) {
        open_error = file.Error();
        return Read_Outcome::Not_Opened;
    }
    if (bytes.size() > kLimit) {
        bytes.clear();
        return Read_Outcome::Too_Large;
    }
    return Read_Outcome::Read;
}

// Returns the line that starts at next_, without its line end. CR LF counts as one end, and a lone
// CR or a lone LF also ends a line. For example, "a\r\nb\n" gives "a" (next_ becomes 3), then "b"
// (next_ becomes 5), then false.
bool Stored_Lines::Next(QByteArrayView& stored) {
    const qsizetype n = bytes_.size();
    if (next_ >= n) return false;
    start_ = next_;
    // The next CR and LF are each looked for again only once passed: a file without one of them
    // is not searched to its end for every line.
    const auto find = [&](char c, qsizetype& at) {
        if (at >= start_) return;
        const void* found = std::memchr(bytes_.data() + start_, c, size_t(n - start_));
        at = found ? static_cast<const char*>(found) - bytes_.data() : n;
    };
    find('\r', next_cr_);
    find('\n', next_lf_);
    // The nearer of the two ends closes the line. When neither is left, i equals n and the last
    // line runs to the end of the bytes.
    qsizetype i = std::min(next_cr_, next_lf_);
    stored = bytes_.sliced(start_, i - start_);
    if (i < n) {
        if (bytes_[i] == '\r' && i + 1 < n && bytes_[i + 1] == '\n') ++i;
        ++i;
    }
    next_ = i;
    return true;
}

namespace {

// A line opens a cycle only when its first plain byte is '[' and its section number is one of
// data_sections.
bool Opens_Cycle(QByteArrayView stored, std::span<const int> data_sections) {
    if (First_Plain_Byte(stored) != '[') return false;
    return std::find(data_sections.begin(), data_sections.end(), Stored_Section_Number(stored)) != data_sections.end();
}

}  // namespace

std::optional<Stored_Cycle> Find_Stored_Cycle(QByteArrayView bytes, std::span<const int> data_sections, Cycle_Choice which) {
    std::optional<Stored_Cycle> found;
    Stored_Lines lines(bytes);
    QByteArrayView stored;
    // With Last, found is overwritten on every opening line, so the last one wins. End starts at
    // the end of the bytes, so a cycle that nothing foreign follows runs to the end of the file.
    while (lines.Next(stored)) {
        if (!Opens_Cycle(stored, data_sections)) continue;
        found = Stored_Cycle{Stored_Section_Number(stored), lines.Line_Start(), bytes.size()};
        if (which == Cycle_Choice::First) break;
    }
    if (!found) return found;
    // The data section, then only the sections of the same download, in their order.
    const QList<int> after = Sections_After(found->Number);
    // Each search starts past the previous match, so sections may be skipped but may not repeat or
    // go backwards. For example, with after = {A, B}, lines A then B stay in the cycle, while a
    // second A after B is looked for from index 2, is not found, and ends the cycle at that line.
    qsizetype expected = 0;
    Stored_Lines cycle(bytes, found->Begin);
    // Skips the data section line that opened the cycle. Lines that are not section lines are
    // passed over in the loop below.
    cycle.Next(stored);
    while (cycle.Next(stored)) {
        if (First_Plain_Byte(stored) != '[') continue;
        const qsizetype at = after.indexOf(Stored_Section_Number(stored), expected);
        if (at < 0) {
            found->End = cycle.Line_Start();
            break;
        }
        expected = at + 1;
    }
    return found;
}

QByteArrayView Stored_Cycle::In(const QByteArray& bytes) const {
    // A span that does not lie within these bytes gives an empty view instead of a slice past
    // their end.
    return Begin >= 0 && End <= bytes.size() && Begin <= End ? QByteArrayView(bytes).sliced(Begin, End - Begin)
                                                             : QByteArrayView();
}

Read_Progress::Read_Progress(qint64 file_size)
    : window_(Active_Prompts().Open_Progress(Get_Text(4), Get_Text(531), 100, Icon_Information, 6000)),
      file_size_(file_size) {}

void Read_Progress::Update() {
    // With no window, or an empty file, the bar is left as it is, which also avoids dividing by
    // zero.
    if (!window_ || file_size_ <= 0) return;
    window_->Set_Percent(static_cast<int>(std::lround(100.0 * double(bytes_) / double(file_size_))));
}

// Reads up to three fields of one or two digits separated by ':'. At least two fields are needed
// and nothing may follow. For example, "7:05:30" gives 25530 and "7:5" gives 25500, while "7",
// "123:00" and "7:05:" all give -1.
int Sample_Time(QStringView text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    while (count < 3) {
        const qsizetype start = i;
        int value = 0;
        // The i - start < 2 bound stops a field at two digits, so a third digit falls to the ':'
        // check and is rejected.
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 2)
            value = value * 10 + (text[i++].unicode() - u'0');
        if (i == start) return -1;
        parts[count++] = value;
        if (i == text.size()) break;
        if (text[i] != u':') return -1;
        ++i;
    }
    if (i != text.size() || count < 2) return -1;
    // A missing seconds field stays 0 and passes this check.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// For example, 23:59:50 followed by 00:00:05 gives -86385, which is below -43200, so the result is
// 15. 10:00:00 followed by 09:30:00 gives -1800, so the result is 1. Equal times give 0.
int Sample_Gap(int previous, int time) {
    const int gap = time - previous;
    if (gap >= 0) return gap;
    if (gap >= -kLargest_Clock_Change) return 1;
    return gap + kSeconds_Per_Day;
}

void Read_Up_To_Cycle(Stored_Lines& lines, Read_Progress& progress, const std::optional<Stored_Cycle>& found) {
    QByteArrayView stored;
    while (lines.Next(stored)) {
        progress.Line(Plain_Length(stored));
        // Found's Begin is a line start taken from the same splitting, so this test stops right
        // after the cycle's opening line is read.
        if (found && lines.Line_Start() == found->Begin) break;
    }
}
