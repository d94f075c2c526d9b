#include "stats_fixtures.h"

#include "core/archive/archive_writer.h"

void Write_Archive_File(const Temp_App_Dir& dir, const QString& name, const QStringList& plain_lines) {
    dir.Write(QStringLiteral("archive/") + name, Encode_Blocks({Archive_Block{plain_lines}}));
}

QStringList Panel_Cycle_Lines(const Panel_Cycle& cycle) {
    QStringList lines{QStringLiteral("[051-Cycle data]"),
                      QStringLiteral("Factory number: ") + cycle.Factory,
                      QStringLiteral("Address: 21"),
                      QStringLiteral("Start date: ") + cycle.Date,
                      QStringLiteral("Start time: 101500"),
                      QStringLiteral("End date: ") + cycle.Date,
                      QStringLiteral("End time: 111500"),
                      QStringLiteral("Work order: W0815"),
                      QStringLiteral("Cycle: ") + cycle.Cycle,
                      QStringLiteral("Operator: ") + cycle.Operator,
                      QStringLiteral("Sterilizing result: ") + cycle.Result,
                      QStringLiteral("Sterilizing temperature: 134"),
                      QStringLiteral("F0: 12")};
    for (int i = 0; i < cycle.Samples; ++i) lines << QStringLiteral("01 134.0 03.10 134.1 03.12");
    lines << QString();
    if (cycle.With_Events) lines << QStringLiteral("[052-Cycle events]") << cycle.Events << QString();
    return lines;
}

QStringList Washer_Lines(const Washer_Cycle_Lines& cycle) {
    QStringList lines{QStringLiteral("[053-Cycle data]"),
                      QStringLiteral("Factory number: ") + cycle.Factory,
                      QStringLiteral("Address: 127.0.0.31"),
                      QStringLiteral("Start date: ") + cycle.Date,
                      QStringLiteral("Start time: ") + cycle.Start,
                      QStringLiteral("End date: ") + cycle.Date,
                      QStringLiteral("End time: ") + cycle.End,
                      QStringLiteral("Work order: MM0001"),
                      QStringLiteral("Program: ") + cycle.Program,
                      QStringLiteral("Operator: ") + cycle.Operator,
                      QStringLiteral("Washing result: ") + cycle.Result,
                      QStringLiteral("Disinfecting temperature: ") + cycle.Temperature,
                      QStringLiteral("Disinfecting time: 300 s"),
                      QStringLiteral("A0 control: 3000"),
                      QStringLiteral("A0 recorder: 3000"),
                      QStringLiteral("Washer status: 48"),
                      QStringLiteral("Cycle counter: 77")};
    for (int i = 0; i < cycle.Samples; ++i) lines << QStringLiteral("01 08:00:0%1 045.0 045.0 045.0 045.0").arg(i % 10);
    lines << QString();
    if (cycle.With_Events) lines << QStringLiteral("[054-Cycle events]") << cycle.Events << QString();
    if (cycle.With_Consumptions) lines << QStringLiteral("[055-Cycle consumptions]") << cycle.Consumptions << QString();
    return lines;
}

void Recording_Sink::Status(const QString& text) {
    Statuses << text;
    if (On_Status) On_Status(text);
}

void Recording_Sink::Progress(int64_t value, int64_t maximum) {
    Last_Value = value;
    Last_Maximum = maximum;
}

void Recording_Sink::Job_Found(const Job_Row& row) { Jobs << row; }

void Recording_Sink::Entry_Handled() { ++Entries; }

void Recording_Sink::Reading_On() {
    ++Readings;
    if (On_Reading) On_Reading();
}

Statistics_Results Run_On(const Temp_App_Dir& dir, Statistics_Family family, const Statistics_Criteria& criteria,
                          Recording_Sink& sink) {
    std::atomic_bool stop{false};
    return Run_Statistics(family, dir.Path(QStringLiteral("archive")), criteria, sink, stop);
}
