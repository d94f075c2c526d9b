#pragma once
// The statistics' reading of a sterilizer cycle file (".VRK" or ".QD"): the header of its first
// data section, the criteria, the job row, the duration from the sample lines and the alarms of
// the events section that belongs to that cycle.

#include <QDate>
#include <QString>
#include <cstdint>

#include "core/stats/file_analysis.h"

struct Sterilization_Cycle_Header {
    int32_t File_Kind = 2;  // 1 section 050, 2 section 051, 3 section 100
    QString Factory_Number = QStringLiteral("0000");
    QString Machine_Name = QStringLiteral("???");
    int16_t Cycle_Number = 0;
    QString Cycle_Name = QStringLiteral("???");
    QDate Cycle_Date = kDate_Zero;  // before every real cycle date
    QString Operator = QStringLiteral("???");
    QString Work_Order_Code;  // section 100: the value of its Work Order Code line
    int32_t Result = 0;  // 1 OK, 2 failed, 0 not stated
};

// Reads from the start of the reader's file up to the end of the header (nine lines for 050,
// twelve for 051 and 100, or an earlier "[" line). "" when read, kNo_Data when the file holds no
// data section line (or it is the last line), else the failure of a read.
QString Read_Sterilization_Header(Sterilization_Cycle_Header& header, Archive_Line_Reader& reader);

// "" when the file was handled (whether or not it met the criteria), else the failure.
QString Analyze_Sterilization_File(const QString& file_name, const QString& folder, Analysis_Context& context);
