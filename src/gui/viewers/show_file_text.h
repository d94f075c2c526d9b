#pragma once
// What the work-order file viewer shows and finds, without its window: the file's plain text in
// blocks of 500 lines with the share read so far, the find rules, and which cycle viewer a file
// name opens.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

inline constexpr int kShow_File_Block_Lines = 500;

// The file is read in pieces: appends `piece` to `pending` and takes out the stored lines that are
// complete (line ends as every archive reader splits them). A CR at the end of a piece waits for a
// possible LF. An empty piece is the end of the file: the rest is taken, a last line without an end
// included.
QList<QByteArray> Take_Complete_Lines(QByteArray& pending, const QByteArray& piece);

// The share of the file read, in whole percent (half to the even neighbour); nothing when it cannot
// be shown on a bar of 0 to 100 (an empty file, or line ends counted beyond the file's length).
std::optional<int> Read_Percent(qint64 characters, qint64 file_length);

// Collects a file's lines as the window shows them: every stored line unscrambled (an empty one
// stays empty), one line per text line; each 500th line completes a block.
class Show_File_Text {
public:
    explicit Show_File_Text(qint64 file_length) : file_length_(file_length) {}

    // Takes one stored line without its line end, which counts as two characters. True when the
    // line completes a block: Take_Block() and Percent() then give what the window shows.
    bool Add_Stored_Line(const QByteArray& stored);
    // The text collected since the last block (each line followed by a line end), and empties it.
    QString Take_Block();
    std::optional<int> Percent() const { return Read_Percent(characters_, file_length_); }
    qint64 Lines() const { return lines_; }

private:
    qint64 file_length_;
    qint64 characters_ = 0;
    qint64 lines_ = 0;
    QString buffer_;
};

struct Text_Match {
    qsizetype Start = -1;
    qsizetype Length = 0;
    bool Found() const { return Start >= 0; }
};

// Find: the first occurrence anywhere in the text, letter case ignored, also inside a word. An empty
// search text finds nothing.
Text_Match Find_First(const QString& text, const QString& wanted);

// Find next: the first occurrence that begins after `selection_start` (the start of the selection,
// or the caret when nothing is selected), up to the end of the text; it never wraps around.
Text_Match Find_Next(const QString& text, const QString& wanted, qsizetype selection_start);

// The cycle viewer for a file name: "Graph" when it ends in "VRK" or "QD", "Washing_Graph" when it
// ends in "LAV", in capitals as the system writes them; "" for any other ending.
QString Cycle_Viewer_For(const QString& filename);
