#pragma once
// Small scrambled archives for the statistics tests, written from readable plain lines, and a sink
// that records what a run reports.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/stats/statistics_run.h"
#include "support/temp_app_dir.h"

// Writes plain lines as the downloads store them (every non-empty line scrambled, CR LF).
void Write_Archive_File(const Temp_App_Dir& dir, const QString& name, const QStringList& plain_lines);

// A panel sterilizer cycle (section 051, its samples, an empty line, section 052 and its events).
struct Panel_Cycle {
    QString Factory = QStringLiteral("F002");
    QString Date = QStringLiteral("140326");
    QString Cycle = QStringLiteral("3 - Prion 134");
    QString Operator = QStringLiteral("Anna Rossi");
    QString Result = QStringLiteral("1 - Cycle OK");
    int Samples = 3;
    QStringList Events;
    bool With_Events = true;
};
QStringList Panel_Cycle_Lines(const Panel_Cycle& cycle);

// A washer cycle (sections 053, 054, 055).
struct Washer_Cycle_Lines {
    QString Factory = QStringLiteral("W001");
    QString Date = QStringLiteral("140326");
    QString Start = QStringLiteral("080000");
    QString End = QStringLiteral("093015");
    QString Program = QStringLiteral("2 - Instruments");
    QString Operator = QStringLiteral("Piet");
    QString Result = QStringLiteral("1 - Cycle OK");
    QString Temperature = QStringLiteral("093 °C");
    int Samples = 3;
    QStringList Events;
    QStringList Consumptions;
    bool With_Events = true;
    bool With_Consumptions = true;
};
QStringList Washer_Lines(const Washer_Cycle_Lines& cycle);

class Recording_Sink final : public Statistics_Sink {
public:
    void Status(const QString& text) override;
    void Progress(int64_t value, int64_t maximum) override;
    void Job_Found(const Job_Row& row) override;
    void Entry_Handled() override;
    void Reading_On() override;

    QStringList Statuses;
    QList<Job_Row> Jobs;
    int64_t Last_Value = -1;
    int64_t Last_Maximum = -1;
    int64_t Entries = 0;
    int64_t Readings = 0;
    std::function<void(const QString&)> On_Status;
    std::function<void()> On_Reading;
};

// A run on the archive folder of `dir` with English texts.
Statistics_Results Run_On(const Temp_App_Dir& dir, Statistics_Family family, const Statistics_Criteria& criteria,
                          Recording_Sink& sink);
