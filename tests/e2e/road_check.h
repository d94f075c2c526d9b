#pragma once
// What the rest of the road makes of the cycles a run archived, held against what the simulated
// machines ran: vorandel-cycle reads each file to the values of its cycle; vorandel-stats, run as a
// user runs it, counts every cycle once under its machine, cycle name and result, with every alarm
// the machine raised in it; the search by work-order code finds each cycle's file, and only it.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "archive_check.h"

struct Archived_Cycle {
    QString Code;  // the file's name without its extension: the job row's code
    QString Path;
    bool Washer = false;
    bool QD = false;
    int File_Kind = 0;  // a sterilizer file's kind as the viewers tell it: 1 PCD, 2 panel, 3 network-attached
    QString Machine;     // as the settings name it
    QString Cycle_Name;  // as the machine ran it
    bool Ok = true;
    QStringList Alarms;  // the alarm texts the statistics count for the cycle
    QString First_Name;  // of the operator
    QString Surname;
    int Samples = 0;
    double First_Temperature = 0;  // chamber or tank, degrees C
    double Last_Temperature = 0;
};

// Where what vorandel-cycle read of the cycle's file (`json`) differs from the cycle: its kind,
// result, operator, cycle name, number of samples and first and last temperature.
QStringList Check_Cycle_Reading(const QJsonObject& json, const Archived_Cycle& cycle);

// What vorandel-stats printed: its job rows and the entry rows of each grid by grid name, each row
// as its cells.
struct Stats_Tool_Report {
    QList<QStringList> Jobs;
    QMap<QString, QList<QStringList>> Entries;
    QString Output;
    bool Ran = false;  // the tool ended by itself with status 0
};

// Runs vorandel-stats over the archive of the installation `app_dir` (its settings' archive folder).
Stats_Tool_Report Run_Stats_Tool(const QString& app_dir, bool washers);

// The report's differences from the cycles of its family; none when it counts each cycle once and
// right.
QStringList Check_Statistics(const Stats_Tool_Report& report, const QList<Archived_Cycle>& cycles, bool washers);

// Where the work-order search from `archive` does not find exactly each cycle's own file by the
// cycle's code.
QStringList Check_Work_Order_Search(const QString& archive, const QList<Archived_Cycle>& cycles);

// What the settings ask the automatic printing to print of each downloaded cycle.
struct Auto_Print_Choice {
    bool Sterilizer_Graph = false;
    bool Sterilizer_Events = false;  // the PCD controllers' cycles have no event list printed
    bool Washer_Graph = false;
    bool Washer_Events = false;
};

// What the printouts of a run came to.
struct Printout_Check {
    int Graphs = 0;
    int Event_Lists = 0;
    QStringList Problems;
};

// Holds the PDF files a run printed against the cycles it archived: each cycle's graph and event list
// printed once where `choice` asks for them and not at all where it does not, each on one page (the
// road's cycles are short) with the cycle's work order, cycle name, operator and result, and no file
// that no archived cycle explains.
Printout_Check Check_Printouts(const QStringList& pdfs, const QList<Archived_Cycle>& cycles, const Auto_Print_Choice& choice);

// The cycle a file holds as the statistics must count it, from the record of what the machine ran:
// `machine` is the settings' machine number of a sterilizer, the washer's of a washer.
Archived_Cycle Ran_Sterilizer_Cycle(Cycle_Kind kind, const QString& path, int machine, const Sterilizer_Cycle& record);
Archived_Cycle Ran_Washer_Cycle(const QString& path, int machine, const Washer_Cycle& record);
