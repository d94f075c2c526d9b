#pragma once
// The statistics' reading of a washer cycle file (".LAV"): the header of its first section 053,
// the criteria, the job row, the duration from the header's times, the alarms of the events
// section 054 and the consumptions of section 055 that belong to that cycle.

#include <QDate>
#include <QString>
#include <cstdint>

#include "core/stats/file_analysis.h"

struct Washing_Cycle_Header {
    QString Factory_Number = QStringLiteral("0000");
    QString Machine_Name = QStringLiteral("???");
    int16_t Cycle_Number = 0;
    QString Cycle_Name = QStringLiteral("???");
    QDate Cycle_Date = kDate_Zero;  // before every real cycle date
    int Start_Time = 0;  // seconds from midnight
    int End_Time = 0;
    QString Operator = QStringLiteral("???");  // at most 20 characters
    int32_t Result = 0;                        // 1 OK, 2 failed, 0 not stated
    int16_t Disinfection_Temperature = 0;      // degrees C
};

// Reads from the start of the reader's file up to the end of the header (twelve lines or an
// earlier "[" line). "" when read, kNo_Data when the file holds no section 053 line (or it is the
// last line), else the failure of a read.
QString Read_Washing_Header(Washing_Cycle_Header& header, Archive_Line_Reader& reader);

// The cycle's duration in seconds; one that passes midnight ends on the next day, and equal
// times give 0 (cycles last under a day).
int32_t Washing_Duration(int start_time, int end_time);

// "" when the file was handled (whether or not it met the criteria), else the failure.
QString Analyze_Washing_File(const QString& file_name, const QString& folder, Analysis_Context& context);
