#pragma once
// The washer cycle viewer's reading of a ".LAV" file: the first (or last) washer data section with
// the events and consumptions sections right after it, five channels as one value a second, the
// acquired-data text, the events and the consumption rows.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "core/common/archive_dates.h"
#include "core/viewers/cycle_files.h"
#include "core/viewers/shown_lines.h"

// At most this many samples are stored (element 35,999 of the 36,000 is never filled).
inline constexpr int kWasher_Sample_Limit = 35999;

// A channel check box of the graph tab; a new window has them enabled and not ticked.
struct Channel_Check {
    bool Enabled = true;
    bool Ticked = false;
};

// Consumption lines beyond this many rows are shown on the data tab only: a cycle has far fewer
// steps, and a damaged section of short lines would otherwise cost a row each.
inline constexpr size_t kConsumption_Row_Limit = 1000;

// A row of Consumi_Grid: column 0 the step ("03 - Rinse"), 1 to 19 the values, and its back colour
// (BGR) for all 20 columns.
struct Consumption_Row {
    std::array<QString, 20> Cells;
    uint32_t Color = 0xFFFFFF;
};

// One washer cycle as read. A new object holds the state of a freshly loaded viewer.
struct Washer_Cycle_State {
    QString Path;
    QString Open_Error;  // why Path could not be opened or read
    std::vector<float> Tank_Temp_Values, Tank_Temp_Recorder_Values, Impeller_Pressure_Values,
        Basket_Pressure_Values, Conductivity_Values;
    int Sample_Count = 0;              // filled elements: element k is Cycle_Start_Time + k seconds
    QString Cycle_Machine;
    QDate Cycle_Date = kDate_Zero;
    int Cycle_Start_Time = 0;          // seconds from midnight
    QDate Cycle_Stop_Date = kDate_Zero;
    int Cycle_Stop_Time = 0;
    QString Cycle_Description;
    QString Cycle_Operator;            // at most 20 characters
    int Cycle_Result = 0;              // 1 OK, 2 failed, 0 none
    int16_t Disinfection_Temperature = 0;
    int16_t Disinfection_Time = 0;
    int32_t Cycle_A0_Control = 0;
    int32_t Cycle_A0_Recorder = 0;
    int16_t Washer_Status = 0;
    bool Has_Pressures = false;        // status bit &H20
    bool Has_Conductivity = false;     // status bit &H10
    QString Machine_Cycle_Counter;
    QByteArray Stored_Bytes;           // the file's stored bytes, kept for the texts below
    Stored_Cycle Stored;               // where the cycle read lies in them
    int Event_Lines = 0;               // events: the non-empty lines of the events section
    std::vector<Consumption_Row> Consumi_Rows = std::vector<Consumption_Row>(1);
    Channel_Check Temp_Vasca_Contr_Check, Temp_Vasca_Reg_Check, Pressione_Giranti_Check, Pressione_Cesti_Check,
        Conducibilita_Check;
};

// The events section's lines, each with CR LF.
QString Events_Text(const Washer_Cycle_State& cycle);

// The acquired-data tab: the heading, the data section's lines, then the events and consumptions
// sections with their section lines; empty when no data section was read. Built when asked for.
QString Data_Text(const Washer_Cycle_State& cycle);
// The same lines, made one by one as they are shown; `cycle` must outlive the cursors.
Cursor_Maker Data_Lines(const Washer_Cycle_State& cycle);

// Reads the washer cycle that `request` names into `cycle`, which always starts from a new
// viewer's state: a line missing from the file never shows a value of the cycle read before.
// Read when at least 3 samples were stored.
Read_Outcome Read_Washing_Cycle(const Cycle_Request& request, Washer_Cycle_State& cycle);

// The same on a file's stored bytes.
Read_Outcome Read_Washing_Bytes(const QByteArray& bytes, Cycle_Choice which, Washer_Cycle_State& cycle);
