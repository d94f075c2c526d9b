#pragma once
// What the two cycle file readers share: which file a viewer reads, how a read ends, the progress
// window of a read, the sample times and the one-value-a-second filling of gaps.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/archive/archive_line_reader.h"
#include "core/archive/archive_paths.h"
#include "core/common/prompts.h"

// Which cycle of a file is read: the operator's openings show the first, the automatic printing
// after a download prints the one just appended, the last.
enum class Cycle_Choice { First, Last };

// The public variables a viewer is loaded with.
struct Cycle_Request {
    int32_t Source = 0;        // 0: the work order's file of Codice_Commessa; 1: Filename
    QString Codice_Commessa;
    QString Filename;
    Cycle_Choice Which = Cycle_Choice::First;
};

// A cycle file larger than this is refused before anything is read. Ten cycles of 24,575 samples
// take under 20 MB, and the reading then holds under 3 times the file.
inline constexpr qint64 kCycle_File_Limit_MB = 32;

// How a read ends. The viewers turn every outcome but Read into Result_Code 1.
enum class Read_Outcome {
    Source_Not_Valid,  // nothing done, nothing to show
    Not_Opened,        // Text 248 with the path tried
    Too_Large,         // Text 617 with the path tried and the limit
    No_Usable_Cycle,   // Text 249
    Read,
};

// The notice a viewer shows for an outcome (empty for Source_Not_Valid and Read), and its icon.
QString Read_Failure_Message(Read_Outcome outcome, const QString& path_tried);
int Read_Failure_Icon(Read_Outcome outcome);

// The stored bytes of the file a request names. `path_tried` is set for every Source 0 or 1 (the
// file found for the code, or the path that failed), and `open_error` to the reason a Not_Opened
// file could not be opened or read. Source 0 looks up the code's file in the archive folder
// ignoring case; a refused code opens nothing.
Read_Outcome Open_Cycle_File(const Cycle_Request& request, Archive_Kind kind, QByteArray& bytes, QString& path_tried,
                             QString& open_error);

// A read of a cycle file into a new viewer's state: the file the request names, then
// `read_bytes(bytes, which, cycle)` on its stored bytes.
template <typename Cycle, typename Read_Bytes>
Read_Outcome Read_Cycle_File(const Cycle_Request& request, Archive_Kind kind, Cycle& cycle, Read_Bytes read_bytes) {
    cycle = Cycle();
    QByteArray bytes;
    const Read_Outcome opened = Open_Cycle_File(request, kind, bytes, cycle.Path, cycle.Open_Error);
    if (opened != Read_Outcome::Read) return opened;
    return read_bytes(bytes, request.Which, cycle);
}

// The stored lines of a file's bytes from an offset on, ended as For_Each_Line ends them; nothing
// is copied or unscrambled.
class Stored_Lines {
public:
    explicit Stored_Lines(QByteArrayView bytes, qsizetype from = 0) : bytes_(bytes), next_(from) {}
    bool Next(QByteArrayView& stored);
    qsizetype Line_Start() const { return start_; }  // where the line last returned starts
    qsizetype Next_Start() const { return next_; }   // where the next line starts

private:
    QByteArrayView bytes_;
    qsizetype next_;
    qsizetype start_ = 0;
    qsizetype next_cr_ = -1, next_lf_ = -1;  // where the next CR and LF lie, once looked for
};

// The length of a stored line's plain text.
inline qsizetype Plain_Length(QByteArrayView stored) { return stored.size() > 1 ? stored.size() - 1 : 0; }

// The part of a stored line a reader looks at: its first kMax_Stored_Line bytes, as the archive walks
// keep them. A damaged line of the whole file is then never copied whole.
inline QByteArrayView Read_Part(QByteArrayView stored) { return stored.first(std::min(stored.size(), kMax_Stored_Line)); }

// Where a cycle lies in a file's bytes: from its data section line up to the first line that does
// not belong to it (the rules of First_Cycle and Last_Cycle). A read keeps the file's bytes and
// this span, from which the texts are built when they are asked for.
struct Stored_Cycle {
    int Number = -1;
    qsizetype Begin = 0, End = 0;
    QByteArrayView In(const QByteArray& bytes) const;
};
std::optional<Stored_Cycle> Find_Stored_Cycle(QByteArrayView bytes, std::span<const int> data_sections, Cycle_Choice which);

// The progress window of one read: Text 4, Text 531, a bar of 100 steps. Every 100th line read it
// sets the bar to the share of the file's bytes counted so far.
class Read_Progress {
public:
    explicit Read_Progress(qint64 file_size);
    // One line read; `plain_length` counts (as its stored length plus the line end) when `counted`.
    void Line(qsizetype plain_length, bool counted = true) {
        if (counted) bytes_ += plain_length + 3;
        if (++lines_ % 100 == 0) Update();
    }

private:
    void Update();
    std::unique_ptr<Progress_Window> window_;
    qint64 file_size_;
    qint64 bytes_ = 0;
    qint64 lines_ = 0;
};

// Reads `lines` up to and with the cycle's data section line (every line when no cycle was found),
// each line counted by `progress`.
void Read_Up_To_Cycle(Stored_Lines& lines, Read_Progress& progress, const std::optional<Stored_Cycle>& found);

// A sample line's time "h:mm:ss" or "hh:mm" (hours 0 to 23) in seconds from midnight, or -1.
int Sample_Time(QStringView text);

// The seconds that one sample line stands for after the previous one, from their times of day. A
// time earlier than the previous one is a midnight crossing, unless it is at most 12 hours earlier:
// then the controller's clock was set back, and the step counts as one second.
int Sample_Gap(int previous, int time);

// Stores the held sample `gap` times, of which at most the first 30 are copies of the held values
// and the rest zeros. `store(held)` stores one sample and returns false when the arrays are full.
template <typename Store>
void Fill_Gap(int gap, Store&& store) {
    for (int i = 0; i < gap; ++i)
        if (!store(i < 30)) return;
}
