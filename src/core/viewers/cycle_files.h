#pragma once
// What the two cycle file readers share: which file a viewer reads, how a read ends, the progress
// window of a read, the sample times and the one-value-a-second filling of gaps.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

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

// How a read ends. The viewers turn every outcome but Read into Result_Code 1.
enum class Read_Outcome {
    Source_Not_Valid,  // nothing done, nothing to show
    Not_Opened,        // Text 248 with the path tried
    No_Usable_Cycle,   // Text 249
    Read,
};

// The notice a viewer shows for an outcome (empty for Source_Not_Valid and Read), and its icon.
QString Read_Failure_Message(Read_Outcome outcome, const QString& path_tried);
int Read_Failure_Icon(Read_Outcome outcome);

// The plain lines of the file a request names. `path_tried` is set for every Source 0 or 1 (the
// file found for the code, or the path that failed). Source 0 looks up the code's file in the
// archive folder ignoring case; a refused code opens nothing.
Read_Outcome Open_Cycle_File(const Cycle_Request& request, Archive_Kind kind, QStringList& lines,
                             QString& path_tried, qint64& file_size);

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
