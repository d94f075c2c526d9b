#pragma once
// A statistics run over the cycle archive, as a window drives it: the criteria are taken once as a
// snapshot, the folder walk hands every archive file of the family to its analysis, and the rows,
// the progress and a notice after every directory entry go to a sink. The window keeps its
// controls, its polling timer and its stop command; the run only reads the stop flag.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/stats/statistics_grids.h"
#include "core/stats/statistics_tables.h"

// What the window's criteria controls hold when the run starts.
struct Statistics_Criteria {
    QString Machine;   // "" every machine; else the machine name, exactly
    QString Cycle;     // "" every cycle; else contained in the cycle name, ignoring case
    QString Result;    // exactly Text 331 or Text 332 filters; any other text does not
    QString Operator;  // "" every operator; else contained in the operator, ignoring case
    std::optional<QDate> From;  // inclusive
    std::optional<QDate> To;    // inclusive
    QString Temperature;        // washers: "" every temperature; else its numeric value must match
    bool Sub_Folders = false;
};

// One work order found: the job grid's row.
struct Job_Row {
    QString Code;
    QDate Date;
    QString Cycle;
    QString Folder;
    QString Kind_Word;  // sterilizers: "STANDARD" or "QD"; washers: ""
    // The file as the walk met it: the viewer opens this, never a name rebuilt from the cells (a
    // file's ending may disagree with its data section).
    QString Path;

    // The row's cells: code, "dd/mm/yyyy" with the date separator, cycle, folder and (sterilizers)
    // the kind word.
    QStringList Cells(Statistics_Family family, QChar date_separator = u'/') const;
};

// Where a run reports while it walks. Every call comes from the thread that runs it.
class Statistics_Sink {
public:
    virtual ~Statistics_Sink() = default;
    // The status line: "Enumering files..." during the count, then one line per file analysed.
    virtual void Status(const QString&) {}
    // Files analysed so far of `maximum` (at least 1). Called once per file: a window keeps the
    // numbers and shows them on a timer of its own.
    virtual void Progress(int64_t, int64_t) {}
    // A work order that meets the criteria, as soon as it is found.
    virtual void Job_Found(const Job_Row&) {}
    // After every directory entry of the scan: the window handles its pending events here (its stop
    // command among them).
    virtual void Entry_Handled() {}
    // The same about every 50 ms while one long file is read, so a stop is answered at once.
    virtual void Reading_On() {}
};

struct Statistics_Results {
    QList<Job_Row> Jobs;
    Statistics_Tables Tables;
    QList<Statistics_Grid> Grids;  // in the order of Statistics_Grid_Kinds
    int64_t Files_Count = 0;       // found by the count
    int64_t Files_Analysed = 0;
    bool Stopped = false;
    int64_t Failures = 0;  // files and folders that could not be read

    // W of the grids: the job grid's data rows, 1 when it holds only its empty row.
    int32_t Work_Orders() const;
};

// The whole run over `root`: count, scan with the analyses, then the tables sorted, written into
// their grids and the groups ordered. The first file or folder that cannot be read is told at once
// (critical icon), later ones together at the end (Later_Failures_Text); with Debug on, the trace
// log names every one with its reason. A stop ends the file being read too.
Statistics_Results Run_Statistics(Statistics_Family family, const QString& root, const Statistics_Criteria& criteria,
                                  Statistics_Sink& sink, const std::atomic_bool& stop);

// The closing box of a run with more than one failure: Text 616 and the number of failures after
// the first, then those named one a line (at most kNamed_Later_Failures, as a box shows them whole
// on a 768-pixel screen) and Text 616.5 with the number not named.
inline constexpr int kNamed_Later_Failures = 15;
QString Later_Failures_Text(const QStringList& named, int64_t count);

// Where a progress bar (its numbers are int) stands after `value` files of `maximum`: the numbers
// themselves while they fit, so the bar runs to its end with the status line's count.
struct Progress_Bar_Position {
    int Value = 0;
    int Maximum = 1;
};
Progress_Bar_Position Progress_Bar_At(int64_t value, int64_t maximum);

// The grids of a run's tables: sorted, filled with W, groups ordered and (washers) units added.
QList<Statistics_Grid> Statistics_Grids(Statistics_Family family, Statistics_Tables& tables, int32_t work_orders);
