#pragma once
// Importing one cycle of a network-attached sterilizer: its report and sample files are copied from
// the machine's share into its folder under QD_Archive_Directory, read, and written as the cycle
// file "ZZ" & serial & cycle & ".QD" in Commesse_Directory.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

// What the import read of a cycle: the number it was asked for, and what the report says of it.
struct QD_Cycle_Identity {
    int32_t Cycle = 0;
    QString Base_Name;               // of the cycle file
    QString Start_Date, Start_Time;  // DDMMYY and hhmmss, as the report gives them
};

// The late-report wait of one cycle. It starts at the first import of the cycle whose files cannot
// be read into it, and ends at the first later one, the share answering, once two minutes have
// passed since, not counting the time from an import at which the share did not answer to the next
// one at which it did.
struct QD_Report_Wait {
    int32_t Cycle = -1;
    qint64 Since_Ms = 0;
    std::optional<qint64> Share_Away_Since_Ms{};  // the share has not answered since
    QString Share_Away_Since_Text{};              // the same, on the wall clock, for the notice
    std::optional<qint64> Share_Told_Ms{};        // the notice about it, told at
    bool Asked = false;
};
bool QD_Report_Wait_Ended(const QD_Report_Wait& wait, qint64 now_ms);

// Whether a readable report held nowhere is the new cycle's.
struct QD_Report_Standing {
    enum Kind { New, Left_From_Before, Unproved } Is = New;
    std::optional<qint64> First_Seen_Ms{};  // steady clock of the first look that saw it
    QString First_Seen_Text{};              // when, for a person
    bool Seen_After_Count = false;          // first seen after its count: only when is known
};

// What the caller knows of the machine, and learns from the import.
struct QD_Import_Hooks {
    // Whether a cycle the archive or UNSAVED holds already is the one the machine offers again
    // because its acknowledgement was lost (only acknowledged), rather than an old report left on
    // the share under the number of a new cycle (waited for). Unset: never.
    std::function<bool(const QD_Cycle_Identity&)> Offered_Again;
    // Whether a held cycle whose report still stands when the wait for a new one ends is the cycle
    // offered again (only acknowledged, nothing asked). Unset: never, the operator is asked.
    std::function<bool(const QD_Cycle_Identity&)> Offered_After_Wait;
    // Whether a report held nowhere is the new cycle's. One left from before is waited for as a late
    // report, then asked about with waiting on first; one that cannot be told is waited for the same
    // way and asked about with storing it as it is first. Unset: new.
    std::function<QD_Report_Standing(const QD_Cycle_Identity&)> Standing;
    // The machine's wait for this cycle's report, kept by the caller. Unset: kept by the import.
    QD_Report_Wait* Wait = nullptr;
    // The cycle was counted before the machine's counter went back (what a question says of it).
    bool Counted_Before = false;
    // When the notice that the share does not answer was last told (wall clock, seconds), kept by
    // the caller across restarts so that one outage is told once a day, not once a run. Unset: by
    // this run's wait alone.
    std::optional<qint64>* Share_Told_Wall_S = nullptr;
    // The cycle whose missing report was told, kept by the caller across restarts so that it is told
    // once, not once a run. Unset: by this run's memory.
    std::optional<int32_t>* Missing_Told = nullptr;
    // Called once the cycle is known new, before it is first written anywhere.
    std::function<void(const QD_Cycle_Identity&)> Before_Store;
    // Set by the import: the operator gave the cycle up after the wait for its report.
    bool Given_Up_By_Operator = false;
    // Set by the import: the operator chose to wait on for the cycle's report.
    bool Waited_On_By_Operator = false;
    // The cycle read (an empty base name: none was).
    QD_Cycle_Identity Read;
};

// Imports cycle `Cycle_Number` of sterilizer `Machine` (from 1); the result is a Download_Result.
// Download_Stored: the report copies are kept and the cycle file is written, `File_Base_Name`
// holds its base name. Download_Already_Stored when the archive or UNSAVED holds this very cycle
// (under any name) and `hooks` say it is offered again: nothing is written.
//
// A report not readable yet (the share not reached, a report or sample file missing, cut or not
// well-formed, or one of a cycle held already that is not offered again: the machine has not
// written its new one yet) gives Download_Out_Of_Step with nothing shown, kept or written, and is
// read again at the next polls until its late-report wait ends (QD_Report_Wait). Then one question
// names the report and what No does; it does not hold the polls (machine_questions.h) and its
// answer is taken by a later import of the cycle whose report is still not readable: Yes waits two
// minutes more before asking again, No gives the cycle up (Download_Given_Up, `Given_Up_By_Operator`
// set). A report left from before or not proved new (`hooks`) is asked about with a third choice, to
// store it as it is. A report read meanwhile is stored whatever the answer. A held report that
// `hooks` take for the cycle offered again ends its wait acknowledged only, with no question. While
// the share does not answer nothing is asked or given up: one notice names the machine and since
// when, again once a day while it lasts. While link faults are quiet nothing is asked and the wait
// goes on. A missing report while the report of the machine's last
// finished cycle is there is told to the operator once (Tell_Operator). Once the program is asked to
// stop (Stop_Asked), no file is read: nothing is waited, asked, told or written, and the result is
// Download_Out_Of_Step; a cycle whose files were read is stored whole.
//
// Every other result comes after one message with the critical icon and leaves `File_Base_Name`
// unchanged: Download_Failed when the reports cannot be read into a cycle file, or when the cycle
// file, or either report copy, could not be kept: the cycle file's blocks are then handed to
// Keep_Refused_Download, so that the cycle is kept in UNSAVED or left offered, never dropped.
//
// The cycle file is written whole, and only once both files have been read: any failure leaves the
// file of an earlier import as it was. A file there of another cycle (the machine's counter came
// round to the same number) is kept beside the new one under its Kept_Aside_Path. The serial of the
// report and the machine's Factory_Number must each name a plain file or folder; otherwise nothing
// is written. The progress window opens only once both files have been read, and not at all while
// the cycle is waited for.
int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name,
                          QD_Import_Hooks* hooks = nullptr);

// What the machine's share holds under a cycle number, read quietly (nothing shown, kept or
// written): a readable report and sample file of a cycle not held anywhere, nothing at all (the
// report file is absent), a file that could not be read, a share not reached, files that do not
// parse into a cycle, or a cycle the archive or UNSAVED holds already.
enum class QD_Report_Look { Readable, Absent, Unreadable, Share_Unreachable, Cut, Held };
struct QD_Report_Seen {
    QD_Report_Look Look = QD_Report_Look::Unreadable;
    QD_Cycle_Identity Cycle;  // of a readable or held report
};
QD_Report_Seen Look_At_QD_Report(int16_t Machine, int32_t Cycle_Number);

// The topic of the question that ends the wait for a cycle's report (machine_questions.h).
QString QD_Wait_Topic(int32_t Cycle_Number);

// Whom the questions about sterilizer `Machine` name (machine_questions.h): its name and place.
QString QD_Question_Machine(int16_t Machine);

// The clock of the wait for readable reports, in milliseconds; a test moves it by hand. Null: the
// steady clock.
void Set_QD_Import_Clock(qint64 (*now_ms)());
qint64 QD_Import_Clock_Ms();

// The longest serial a report may carry (what names its files, and what the machine's memory keeps
// of it, take). A longer one makes the report one that cannot be read.
inline constexpr qsizetype kQD_Most_Serial_Chars = 8192;

// How long a report that cannot be read yet, or is not the new cycle's yet, is waited for quietly.
inline constexpr qint64 kQD_Report_Wait_Ms = 120'000;

// "DD/MM/YY hh:mm:ss" of a report's start date (DDMMYY) and time (hhmmss), as the report gives them.
QString QD_Start_Text(const QD_Cycle_Identity& cycle);

// No report is waited for and no missing report has been told, as at program start.
void Reset_QD_Imports();
