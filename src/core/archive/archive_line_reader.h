#pragma once
// Stored lines of an archive file read in large blocks, for readers that pass over a whole archive
// (the statistics): no line is copied or decoded until the reader asks for it, and a test on a
// line unscrambles only the bytes it looks at. Lines end as Split_Lines ends them (CR LF, LF or CR
// alone; a last line without an end still counts).

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class Archive_Line_Reader {
public:
    // false with Error() set when the file cannot be opened.
    bool Open(const QString& path);
    void Close();

    // The next stored line, valid until the next call; false at the end of the file or when a
    // read failed (Failed() then tells which).
    bool Next(QByteArrayView& stored);
    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }

private:
    bool Fill();

    QFile file_;
    QByteArray buffer_;
    qsizetype start_ = 0;  // first byte not yet returned
    qsizetype end_ = 0;    // bytes held
    bool at_end_ = false;
    bool skip_lf_ = false;  // the last line ended with a CR at the block's end
    QString error_;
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
