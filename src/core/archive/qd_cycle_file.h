#pragma once
// The cycle file of a network-attached sterilizer ("ZZ" & serial & cycle & ".QD"): what its import
// reads from the machine's reports, and the lines of its sections 100 and 101.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Format(value, pattern) of a report file-name pattern ("Report0", "AI0"): every "0" is a digit
// place, filled from the right with the value's digits (a run of n zeros gives at least n digits,
// extra digits go in front of the first "0"); every other character is copied as it stands. A
// negative value has "-" in front.
QString Format_Cycle_Pattern(int64_t value, const QString& pattern);

// Format(cycle, pattern) & ".XML": the name of a cycle's report or sample file.
QString QD_XML_File_Name(int64_t cycle, const QString& pattern);

// One event of a cycle report.
struct QD_Event {
    int Time_Seconds = 0;  // time of day, seconds since midnight
    int16_t Event_ID = 0;
    QString Phase_Group;   // kept, written nowhere
    int16_t Phase = 0;
    int16_t Command = 0;   // kept, written nowhere
    int16_t Alarm = 0;
    QString Alarm_Text;
    double TE22 = 0;  // chamber temperature, °C
    double PT11 = 0;  // chamber pressure, bar
};

// One analog sample.
struct QD_Sample {
    QString Time;     // the time of day as the machine wrote it
    double TE22 = 0;  // controller chamber temperature, °C
    double PT11 = 0;  // controller chamber pressure, bar
    double TE27 = 0;  // recorder chamber temperature, °C
    double PT16 = 0;  // recorder chamber pressure, bar
};

// What a cycle report says.
struct QD_Report {
    QString Serial;  // with "0" put in front up to 4 characters
    int32_t Cycle_Number = 0;
    int16_t Program_Number = 0;
    QString Program;
    QString Start_Date, Start_Time, End_Date, End_Time;  // DDMMYY and hhmmss
    float Ster_Temp = 0;
    QString Operator = QStringLiteral("N.A.");
    bool Cycle_Ok = false;
    double F0 = -1;  // -1: no event gave one
    QList<QD_Event> Events;
};

// An event's text in the current language, from its Event_ID (and Phase, Alarm, Alarm_Text).
QString QD_Event_Text(const QD_Event& event);

// The 12 header lines of section 100.
QStringList QD_Header_Lines(const QD_Report& report, const QString& ip_address, const QString& base_name);

// "01 hh:mm:ss 000.0 00.00 000.0 00.00".
QString QD_Sample_Line(const QD_Sample& sample);

// Format(Event_ID, "0000") & "-" & text & ": " & hh:mm:ss & " " & "0.0" & " " & "0.00".
QString QD_Event_Line(const QD_Event& event);

// Whether the plain lines of two cycle files hold the same cycle of the same machine: the values
// (not the labels, which follow the language) of the serial and of the start and end dates and
// times, and the sample lines with "," read as "." (the decimal separator is a setting). A file
// without section 100 holds no cycle that anything is the same as.
bool Same_QD_Cycle(const QStringList& earlier, const QStringList& later);
// The same for what a report alone tells: the serial and the start and end dates and times.
bool Same_QD_Report(const QStringList& earlier, const QStringList& later);
