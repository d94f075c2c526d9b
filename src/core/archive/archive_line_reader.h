#pragma once
// Stored lines of an archive file read in large blocks, for readers that pass over a whole archive
// (the statistics and the set search): no line is copied or decoded until the reader asks for it,
// and a test on a line unscrambles only the bytes it looks at. Lines end as Split_Lines ends them
// (CR LF, LF or CR alone; a last line without an end still counts). A damaged file may hold one
// line of hundreds of megabytes: only its first kMax_Stored_Line bytes are kept, the rest is passed
// over block by block, and the reader asks its caller between blocks whether to go on, so a stop
// is answered at once.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>

#include "core/common/regular_file.h"

inline constexpr qsizetype kMax_Stored_Line = 1024 * 1024;

class Archive_Line_Reader {
public:
    Archive_Line_Reader() = default;
    Archive_Line_Reader(const Archive_Line_Reader&) = delete;
    Archive_Line_Reader& operator=(const Archive_Line_Reader&) = delete;
    ~Archive_Line_Reader() { Close(); }

    // false with Error() set when the file cannot be opened, as Regular_File opens it: by its
    // path's bytes, never waiting, and only a regular file. A read that would wait fails.
    bool Open(const QString& path);
    void Close();

    // The next stored line, valid until the next call; false at the end of the file, when a read
    // failed (Failed() then tells which) or when the caller said not to go on. A longer line than
    // kMax_Stored_Line gives its first kMax_Stored_Line bytes.
    bool Next(QByteArrayView& stored);
    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }

    // Asked before a block is read when `interval` has passed since the file was opened or the
    // last question: the caller lets its window's events in; false ends the file there.
    static constexpr std::chrono::milliseconds kAsk_Interval{50};
    void Set_Going_On(std::function<bool()> going_on, std::chrono::milliseconds interval = kAsk_Interval) {
        going_on_ = std::move(going_on);
        ask_interval_ = interval;
    }

private:
    bool Fill();
    const char* Line_End(qsizetype limit);

    Regular_File file_;
    QByteArray buffer_;
    qsizetype start_ = 0;  // first byte not yet returned
    qsizetype end_ = 0;    // bytes held
    bool at_end_ = false;
    bool skip_lf_ = false;  // the last line ended with a CR at the block's end
    bool cut_ = false;      // the last line was longer than kMax_Stored_Line: its rest is still unread
    // What the line-end search already knows: no LF in [start_, lf_), no CR in [start_, cr_).
    qsizetype lf_ = 0;
    qsizetype cr_ = 0;
    QString error_;
    std::function<bool()> going_on_;
    std::chrono::milliseconds ask_interval_ = kAsk_Interval;
    std::chrono::steady_clock::time_point last_asked_;
};

// A stored line's plain text is empty (a stored line of its key alone reads empty too).
inline bool Is_Empty_Stored_Line(QByteArrayView stored) { return stored.size() <= 1; }

// The first plain byte of a stored line, or 0 for an empty line.
char First_Plain_Byte(QByteArrayView stored);

// The number of the section line (its first five plain characters are "[", three digits and
// "-"), or -1; only those five bytes are unscrambled.
int Stored_Section_Number(QByteArrayView stored);

// The plain text of a stored line in the ANSI code page.
QString Plain_Line(QByteArrayView stored);
