#pragma once
// The washer cycle viewer's report record: the texts that identify a printed washer cycle (work
// order, times, machine, program, disinfection values, verdict) with their captions, in the
// language current when it is filled. The graph pages print it, and the information tab shows its
// work-order code.

#include <QString>

#include "core/viewers/cycle_files.h"
#include "core/viewers/washer_cycle.h"

struct Washing_Report {
    QString Job_Code;
    QString Barcode;            // "*" & Job_Code & "*"
    QString Start_Date;         // "dd/mm/yy"
    QString Stop_Date;
    QString Start_Time;         // "hh:mm:ss"
    QString Stop_Time;
    QString Machine;
    QString Cycle;
    QString Batch_Code;         // Text 564 & ": " & the machine's cycle counter
    QString Operator;
    QString Verdict;
    QString Header_Text;        // the "Graph Header" setting
    bool Barcode_Flag = false;
    QString Disinfection_Temp;  // "93 °C"
    QString Disinfection_Time;  // "300 s"
    QString A0_Control;         // "00000"
    QString A0_Recorder;
    QString Job_Caption, Start_Date_Caption, Start_Time_Caption, Stop_Date_Caption, Stop_Time_Caption,
        Machine_Caption, Cycle_Caption, Operator_Caption, Signature_Caption, Disinfection_Temp_Caption,
        Disinfection_Time_Caption, A0_Control_Caption, A0_Recorder_Caption, Result_Caption;
};

// The work-order code of a washer file: its last path component (after the last "/" or "\") less
// its last four characters, the ".LAV"; "" when the name is shorter than that.
QString Washer_Job_Code(const QString& filename);

// Fills `report` from a cycle read and the request that named its file: the code is
// Codice_Commessa for Source 0 and comes from Filename for Source 1; any other Source leaves the
// code and barcode as they are.
void Fill_Washing_Report(Washing_Report& report, const Washer_Cycle_State& cycle, const Cycle_Request& request);
