#pragma once
// The two XML files a network-attached sterilizer leaves in its share folder for every cycle it
// runs: the report (header, events, footer) and the analog samples.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

struct QD_Sim_Sample {
    QDateTime Time;
    double TE22 = 0;  // controller chamber temperature, °C
    double PT11 = 0;  // controller chamber pressure, mbar
    double TE27 = 0;  // recorder chamber temperature, °C
    double PT16 = 0;  // recorder chamber pressure, mbar
};

struct QD_Sim_Event {
    QDateTime Time;
    int Event_ID = 0;  // 0 periodic, 1 start/pause, 2 alarm reset, 3 change of phase, 4-8 timing, 9 alarm
    QString Phase_Group;
    int Phase = 0;     // 0 data entry, 1 vacuum, 2 steam inlet, 3 sterilization, ..., 999 abort
    int Command = 0;
    int Alarm = 0;
    QString Alarm_Text;
    double TE22 = 0;        // °C
    double PT11 = 0;        // mbar
    double Fo_Control = 0;  // F0 reached so far
};

struct QD_Sim_Cycle {
    QString Serial;
    int32_t Cycle_Number = 0;
    int Program_Number = 0;
    QString Program;
    QDateTime Start;
    QDateTime End;
    double Ster_Temp = 0;  // °C
    QString Operator;
    int Result = 0;  // 0: cycle OK; any other value: the failure code
    QList<QD_Sim_Event> Events;
    QList<QD_Sim_Sample> Samples;
};

enum class QD_Sim_Encoding { Utf8, Windows_1252 };

// How a machine is set up to name and write its files.
struct QD_Sim_Layout {
    QString Report_Filename_Format = QStringLiteral("Report0");
    QString AI_Filename_Format = QStringLiteral("AI0");
    QString ReportData_Tag_Name = QStringLiteral("ReportData");
    QD_Sim_Encoding Encoding = QD_Sim_Encoding::Utf8;
};

// The report file's bytes.
QByteArray QD_Report_Xml(const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout);
// The sample file's bytes.
QByteArray QD_Samples_Xml(const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout);

// Writes both files of a cycle into `folder`, named by the file-name patterns and the cycle
// number, each replaced whole (the sample file first). 0 done; 1 failed with `error` set.
int Write_QD_Cycle_Reports(const QString& folder, const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout, QString& error);

// Writes one file into `folder` whole, replacing any there. false with `error` set.
bool Write_QD_Share_File(const QString& folder, const QString& name, const QByteArray& bytes, QString& error);
