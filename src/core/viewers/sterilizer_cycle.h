#pragma once
// The sterilizer cycle viewer's reading of a cycle file: the first (or last) data section of a
// ".VRK" or ".QD" file, its header by line position, its samples as one value a second, the events
// that follow it, and the text of the acquired-data tab.

#include <QDate>
#include <QString>
#include <vector>

#include "core/common/archive_dates.h"
#include "core/viewers/cycle_files.h"
#include "core/viewers/shown_lines.h"

// Samples are stored while Sample_Count is below this: at most 24,574 of them.
inline constexpr int kSterilizer_Sample_Limit = 24575;

// One sterilizer cycle as read. A new object holds the state of a freshly loaded viewer.
struct Sterilizer_Cycle_State {
    QString Path;                      // the file read, or the path that failed
    QString Open_Error;                // why that path could not be opened or read
    int File_Kind = 0;                 // 1 section 050, 2 section 051, 3 section 100; 0 none found
    QString Work_Order_Code;           // the value of the header's Work Order Code line (051, 100)
    QString Cycle_Machine;
    QDate Cycle_Date = kDate_Zero;
    int Cycle_Start_Time = 0;          // seconds from midnight
    QString Cycle_Description;
    QString Cycle_Operator;
    int Cycle_Result = 0;              // 1 OK, 2 failed, 0 not read
    float Steril_Temperature = 0;      // -1: a cycle without sterilizing temperature
    float F0_Value = 0;                // -1: not available
    QByteArray Stored_Bytes;           // the file's stored bytes, kept for the texts below
    Stored_Cycle Stored;               // where the cycle read lies in them
    // Element k is second k from the first sample; Tr and Pr hold zeros for File_Kind 1.
    std::vector<float> Tc_Values, Pc_Values, Tr_Values, Pr_Values;
    int Sample_Count = 0;              // stored samples plus one once a data section is found
    int First_Sample_Time = 0;         // File_Kind 3: the first sample line's time
    int Event_Lines = 0;               // events: the non-empty lines of the events section

    int Stored_Samples() const { return Sample_Count > 0 ? Sample_Count - 1 : 0; }
    // The time of day that element 0 stands for: the first sample's for ".QD" files, whose
    // samples carry their own times, else the header's start time.
    int Time_Origin() const { return File_Kind == 3 ? First_Sample_Time : Cycle_Start_Time; }
};

// The events section's lines, each with CR LF.
QString Events_Text(const Sterilizer_Cycle_State& cycle);

// The acquired-data tab: the heading, the section lines shown (kinds 1 and 2 with their running
// time) and the events section; empty when no data section was found. Built when asked for: the
// reading keeps only the stored bytes, and most openings never show the tab.
QString Data_Text(const Sterilizer_Cycle_State& cycle);
// The same lines, made one by one as they are shown; `cycle` must outlive the cursors.
Cursor_Maker Data_Lines(const Sterilizer_Cycle_State& cycle);

// Reads the cycle that `request` names into `cycle` (which starts from a new viewer's state).
// Read when at least two samples were stored; No_Usable_Cycle otherwise.
Read_Outcome Read_Sterilizer_Cycle(const Cycle_Request& request, Sterilizer_Cycle_State& cycle);

// The same on a file's stored bytes.
Read_Outcome Read_Sterilizer_Bytes(const QByteArray& bytes, Cycle_Choice which, Sterilizer_Cycle_State& cycle);
