#pragma once
// A long text shown a line at a time, as the cycle viewers' data tab and the work-order file viewer
// show a file: a line is made from the file's stored bytes only when it is drawn or searched, and
// only every 64th line's place is kept. Showing a file then costs its bytes and a small index,
// whatever it holds (millions of empty lines, or one line of the whole file).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "core/viewers/cycle_files.h"

// Where a walk over a text stands: the next stored line's start, and the walk's own count and
// phase (a data text counts its sample lines for their running time).
struct Walk_Point {
    qsizetype Offset = 0;
    int Count = 0;
    int Phase = 0;
};

// One line of a shown text: `Prefix`, the running time `Time` as "hh:mm:ss " when it is not
// negative, then the plain text of the stored line `Stored` (a view of the bytes the text is made
// from). Counting lines makes none of it.
struct Shown_Line {
    QString Prefix;
    int Time = -1;
    QByteArrayView Stored;
    qsizetype Length() const { return Prefix.size() + (Time < 0 ? 0 : 9) + Plain_Length(Stored); }
    // `count` characters from `from` on (all the rest when `count` is negative).
    QString Text(qsizetype from = 0, qsizetype count = -1) const;
};

// A stored line's plain text into `plain`, whose storage is reused from line to line; at most its
// first `limit` characters.
void Plain_Text_Into(QByteArrayView stored, QString& plain, qsizetype limit);

// A walk over the lines of one text.
class Line_Cursor {
public:
    virtual ~Line_Cursor() = default;
    // The next line; false at the end of the text.
    virtual bool Next(Shown_Line& line) = 0;
    // Where the walk stands now: a cursor made from this point goes on with the same lines.
    virtual Walk_Point Point() const = 0;
};

// Makes a cursor that starts at a point an earlier cursor stood at (the default point: the start).
using Cursor_Maker = std::function<std::unique_ptr<Line_Cursor>(const Walk_Point&)>;

// Every stored line of `bytes`, unscrambled, one text line each: the work-order file viewer's text.
// The maker keeps the bytes (shared, not copied).
Cursor_Maker File_Line_Cursors(QByteArray bytes);

class Shown_Lines {
public:
    explicit Shown_Lines(Cursor_Maker maker);

    // Goes on counting lines, `lines` more at most; false once the text's end is reached. Count()
    // and the rest answer for the lines counted so far.
    bool Index_More(qsizetype lines);
    void Index_All() { while (Index_More(1 << 16)) {} }
    // Where the counting stands in the stored bytes.
    qsizetype Indexed_Offset() const { return end_.Offset; }

    qsizetype Count() const { return count_; }
    // The length of the longest line, in characters.
    qsizetype Widest() const { return widest_; }
    // The whole text's length, a line end after every line.
    qint64 Characters() const { return characters_; }

    // Lines `first` to `first` + `count` - 1 (those counted), each through `take(index, line)`, until
    // it returns false.
    void Walk(qsizetype first, qsizetype count, const std::function<bool(qsizetype, const Shown_Line&)>& take) const;
    Shown_Line Line(qsizetype index) const;

    // Positions count characters through the whole text, a line end after every line.
    qint64 Position(qsizetype line) const;
    // The line and column of a position (the last line's end for one beyond the text).
    std::pair<qsizetype, qsizetype> Line_At(qint64 position) const;
    // `length` characters from `start`, "\n" between lines.
    QString Text(qint64 start, qint64 length) const;
    // The whole text, "\n" after every line.
    QString Plain_Text() const { return Text(0, characters_); }

private:
    struct Mark {
        Walk_Point Point;
        qint64 Characters = 0;  // before the mark's line
    };
    static constexpr qsizetype kMark_Lines = 64;

    Cursor_Maker maker_;
    // Lines 0, 64, 128, ...: a file of millions of empty lines makes many, and a deque grows without
    // a second copy of them all.
    std::deque<Mark> marks_;
    std::unique_ptr<Line_Cursor> indexing_;
    Walk_Point end_;
    qsizetype count_ = 0;
    qsizetype widest_ = 0;
    qint64 characters_ = 0;
    bool done_ = false;
};

struct Text_Match {
    qint64 Start = -1;
    qsizetype Length = 0;
    bool Found() const { return Start >= 0; }
};

// Find: the first occurrence anywhere in the text, letter case ignored, also inside a word. An empty
// search text finds nothing.
Text_Match Find_First(const Shown_Lines& text, const QString& wanted);

// Find next: the first occurrence that begins after `selection_start` (the start of the selection,
// or the caret when nothing is selected), up to the end of the text; it never wraps around.
Text_Match Find_Next(const Shown_Lines& text, const QString& wanted, qint64 selection_start);
