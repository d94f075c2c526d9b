/*
 * Shows stored archive lines as text without unscrambling a whole file at once. A Shown_Line's
 * characters are its prefix, an optional time, then the unscrambled bytes after its key byte.
 * Shown_Lines indexes the lines in steps through a cursor factory and keeps a Walk_Point and a
 * character count every kMark_Lines lines. It later reaches any line by starting a new cursor at
 * the nearest mark. Positions count each line's length plus one for its line end. Position,
 * Line_At, Text and the searches all convert between positions and line/column pairs through Walk.
 */
#include "core/viewers/shown_lines.h"

#include <algorithm>

#include "core/archive/scrambler.h"
#include "core/common/archive_dates.h"
#include "core/common/code_page.h"

// Columns below the head's length come from the prefix and time. The rest map to Stored shifted by
// one, because Stored[0] is the key. For example, with a 9-character head, from 7 and count 5 take
// head[7] and head[8], then the unscrambled Stored[1] to Stored[3].
QString Shown_Line::Text(qsizetype from, qsizetype count) const {
    const qsizetype length = Length();
    from = std::clamp<qsizetype>(from, 0, length);
    const qsizetype end = count < 0 ? length : std::min(length, from + count);
    QString text(end - from, Qt::Uninitialized);
    QChar* out = text.data();
    const QString head = Time < 0 ? Prefix : Prefix + Seconds_Time_Text(Time) + u' ';
    const qsizetype prefix = head.size();
    for (qsizetype i = from; i < std::min(end, prefix); ++i) *out++ = head[i];
    // The key is the line's first byte. A line with no text bytes reads no key.
    const int key = Stored.size() > 1 ? static_cast<unsigned char>(Stored[0]) : 0;
    for (qsizetype i = std::max(from, prefix); i < end; ++i)
        *out++ = QChar(Ansi_Char(static_cast<unsigned char>(
            Unscramble_Byte(static_cast<unsigned char>(Stored[1 + i - prefix]), key))));
    return text;
}

void Plain_Text_Into(QByteArrayView stored, QString& plain, qsizetype limit) {
    const Shown_Line line{QString(), -1, stored};
    // At most limit characters are unscrambled, and plain is resized to exactly that count, so no
    // old text remains.
    const qsizetype length = std::min(line.Length(), limit);
    plain.resize(length);
    QChar* out = plain.data();
    const int key = length > 0 ? static_cast<unsigned char>(stored[0]) : 0;
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QChar(Ansi_Char(static_cast<unsigned char>(Unscramble_Byte(static_cast<unsigned char>(stored[1 + i]), key))));
}

namespace {

class File_Line_Cursor final : public Line_Cursor {
public:
    File_Line_Cursor(const QByteArray& bytes, qsizetype from) : lines_(QByteArrayView(bytes), from) {}
    bool Next(Shown_Line& line) override {
        // File lines carry no prefix. Clearing it drops one left in the reused object by an
        // earlier line.
        line.Prefix.clear();
        return lines_.Next(line.Stored);
    }
    // The point is the offset where the next line starts, so a cursor made from it resumes exactly
    // there.
    Walk_Point Point() const override { return Walk_Point{lines_.Next_Start(), 0, 0}; }

private:
    Stored_Lines lines_;
};

}  // namespace

Cursor_Maker File_Line_Cursors(QByteArray bytes) {
    // The bytes are captured by value, so they live as long as the maker. Each cursor views them
    // from the point's Offset.
    return [bytes](const Walk_Point& at) -> std::unique_ptr<Line_Cursor> {
        return std::make_unique<File_Line_Cursor>(bytes, at.Offset);
    };
}

Shown_Lines::Shown_Lines(Cursor_Maker maker) : maker_(std::move(maker)) {}

bool Shown_Lines::Index_More(qsizetype lines) {
    if (done_) return false;
    if (!indexing_) indexing_ = maker_(Walk_Point{});
    Shown_Line line;
    for (qsizetype i = 0; i < lines; ++i) {
        // The mark is taken before line count_ is read, so marks_[k] holds the point and the
        // character count in front of line k * kMark_Lines.
        if (count_ % kMark_Lines == 0) marks_.push_back(Mark{indexing_->Point(), characters_});
        if (!indexing_->Next(line)) {
            done_ = true;
            end_ = indexing_->Point();
            indexing_.reset();
            return false;
        }
        const qsizetype length = line.Length();
        ++count_;
        widest_ = std::max(widest_, length);
        // The + 1 counts the line end, matching the positions that Position, Line_At and Text use.
        characters_ += length + 1;
    }
    end_ = indexing_->Point();
    return true;
}

void Shown_Lines::Walk(qsizetype first, qsizetype count,
                       const std::function<bool(qsizetype, const Shown_Line&)>& take) const {
    first = std::max<qsizetype>(first, 0);
    const qsizetype last = std::min(count_, first + count);
    if (first >= last) return;
    // The walk starts at the mark at or before first and reads through the lines in between
    // without passing them to take.
    const size_t mark = size_t(first / kMark_Lines);
    std::unique_ptr<Line_Cursor> cursor = maker_(marks_[mark].Point);
    Shown_Line line;
    for (qsizetype index = qsizetype(mark) * kMark_Lines; index < last; ++index) {
        if (!cursor->Next(line)) return;
        if (index >= first && !take(index, line)) return;
    }
}

Shown_Line Shown_Lines::Line(qsizetype index) const {
    Shown_Line found;
    Walk(index, 1, [&](qsizetype, const Shown_Line& line) {
        found = line;
        return false;
    });
    return found;
}

qint64 Shown_Lines::Position(qsizetype line) const {
    if (line >= count_) return characters_;
    if (line <= 0) return 0;
    const qsizetype first = line / kMark_Lines * kMark_Lines;
    qint64 position = marks_[size_t(first / kMark_Lines)].Characters;
    Walk(first, line - first, [&](qsizetype, const Shown_Line& shown) {
        position += shown.Length() + 1;
        return true;
    });
    return position;
}

std::pair<qsizetype, qsizetype> Shown_Lines::Line_At(qint64 position) const {
    if (position <= 0 || count_ == 0) return {0, 0};
    if (position >= characters_) return {count_, 0};
    // upper_bound finds the first mark past the position. marks_[0] counts 0 characters and the
    // position is positive, so the mark before it always exists.
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), position,
                                        [](qint64 at, const Mark& mark) { return at < mark.Characters; });
    const qsizetype mark = qsizetype(after - marks_.begin()) - 1;
    qint64 start = marks_[size_t(mark)].Characters;
    std::pair<qsizetype, qsizetype> found{count_, 0};
    Walk(mark * kMark_Lines, count_, [&](qsizetype index, const Shown_Line& line) {
        const qint64 end = start + line.Length() + 1;
        // The position just before end is the line's line-end character. It stays on that line, at
        // column Length().
        if (position < end) {
            found = {index, qsizetype(position - start)};
            return false;
        }
        start = end;
        return true;
    });
    return found;
}

QString Shown_Lines::Text(qint64 start, qint64 length) const {
    QString text;
    if (length <= 0) return text;
    const auto [first, column] = Line_At(start);
    qint64 left = length;
    qsizetype from = column;
    // Each line gives its text from the column, then a newline that also counts against length.
    Walk(first, count_, [&](qsizetype, const Shown_Line& line) {
        const QString part = line.Text(from, qsizetype(std::min<qint64>(left, line.Length())));
        text += part;
        left -= part.size();
        from = 0;
        if (left <= 0) return false;
        text += u'\n';
        // --left counts the newline, and the walk stops once length characters are taken.
        return --left > 0;
    });
    return text;
}

namespace {

// A long line is searched in pieces that overlap by the search text's length.
constexpr qsizetype kSearch_Piece = 1 << 16;

}  // namespace

Text_Match Find_First(const Shown_Lines& text, const QString& wanted) { return Find_Next(text, wanted, -1); }

Text_Match Find_Next(const Shown_Lines& text, const QString& wanted, qint64 selection_start) {
    Text_Match match;
    // The search starts one past the selection start, so searching again moves past the last
    // match. Find_First passes -1 to start at 0.
    const qint64 from = selection_start + 1;
    if (wanted.isEmpty() || from < 0 || from > text.Characters()) return match;
    // Named apart: clang 14 lets no lambda capture a structured binding.
    const auto start = text.Line_At(from);
    const qsizetype first = start.first;
    qsizetype column = start.second;
    qint64 line_start = from - column;
    text.Walk(first, text.Count(), [&](qsizetype, const Shown_Line& line) {
        const qsizetype length = line.Length();
        // Pieces overlap by wanted.size() - 1 characters, so a match across a piece boundary is
        // still found. The loop ends once fewer than wanted.size() characters are left from at.
        for (qsizetype at = column; at + wanted.size() <= length; at += kSearch_Piece) {
            const qsizetype found =
                line.Text(at, kSearch_Piece + wanted.size() - 1).indexOf(wanted, 0, Qt::CaseInsensitive);
            if (found >= 0) {
                match.Start = line_start + at + found;
                match.Length = wanted.size();
                return false;
            }
        }
        // Each line is searched on its own, so a match never spans a line end. The + 1 steps over
        // that line end.
        line_start += length + 1;
        column = 0;
        return true;
    });
    return match;
}
