#pragma once
// The sterilizer cycle viewer's report record: what the information tab, the graph printouts and
// the printed header block show of one cycle, as ready-made texts in the current language.

#include <QString>
#include <cstdint>

#include "core/viewers/plateau.h"
#include "core/viewers/sterilizer_cycle.h"

// The 42 fields in the order the plot control reads them. Texts unless noted.
struct Cycle_Report {
    QString Work_Order;
    QString Barcode;             // "*" & code & "*"
    QString Date;                // "dd/mm/yy"
    QString Time;                // "hh:mm:ss"
    QString Machine;
    QString Description;
    QString Cycle_Number;
    QString Operator;
    QString Result;
    QString Header;
    int16_t Code_Valid = 0;      // True = -1
    float Temperature = 0;
    QString Tc_Start, Pc_Start, Tr_Start, Pr_Start;
    QString Tc_Stop, Pc_Stop, Tr_Stop, Pr_Stop;
    QString Start_Time, Stop_Time, Duration;
    QString Tc_Max, Tc_Min, Tr_Max, Tr_Min, Delta_T_Max;
    QString Work_Order_Caption, Date_Caption, Time_Caption, Machine_Caption, Cycle_Caption, Operator_Caption,
        Signature_Caption, Start_Caption, Stop_Caption, Duration_Caption, Result_Caption;
    QString Time_Scale;          // set by the graph print commands
    QString F0;
    QString Test_Note;
};

// The verdict of a cycle: OK, failed or unknown ("????") by its result code (1, 2, other), in the
// words of a test cycle when its name contains "Test" in any letter case.
QString Cycle_Verdict(int cycle_result, const QString& cycle_description);

// The work-order code of a file: its last component (after the last "/" or "\") up to its first ".".
QString Work_Order_Of_File(const QString& filename);

// The cycle number of a work-order code: for a "ZZ" code (a cycle without work order) the machine's
// five-digit cycle number, else the code's first 11 characters. A ".QD" file's code is "ZZ", the
// serial of any length and the number, so its number is its last five characters.
QString Code_Cycle_Number(const QString& code, int file_kind);

// Fills `report` from a cycle read, its plateau (used only when Steril_Temperature > 0) and the
// request that named the file. A Source other than 0 and 1 leaves the work-order fields as they are.
// A network-attached cycle (section 100) gives the code of its header's Work Order Code line,
// whatever its file is named (a file kept aside by Kept_Aside_Path ends in "~n").
void Fill_Cycle_Report(Cycle_Report& report, const Sterilizer_Cycle_State& cycle, const Plateau_Result& plateau,
                       const Cycle_Request& request);
