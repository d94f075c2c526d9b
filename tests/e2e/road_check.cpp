/*
 * Builds, from the simulators' records, the cycles a run is expected to have archived, and holds
 * the output of the reading, statistics, search and printing tools against them.
 * Ran_Sterilizer_Cycle and Ran_Washer_Cycle produce the Archived_Cycle values the checks take as
 * what ran. Run_Stats_Tool runs vorandel-stats and parses its tab-separated J, G and E lines into
 * a Stats_Tool_Report. Check_Statistics turns the report into counts by key and compares them with
 * counts built from the cycles. Each check returns its problems as readable lines, none when
 * everything matches.
 */
#include "road_check.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <string_view>

#include "archive_check.h"
#include "core/archive/event_texts.h"
#include "core/archive/qd_cycle_file.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/stats/archive_search.h"
#include "sim/qd_sterilizer_model.h"
#include "sim/sterilizer_cycle.h"
#include "sim/washer_model.h"
#include "support/pdf_files.h"

namespace {

// Past 60 s vorandel-stats is killed and its report marked as not run.
constexpr int kStats_Tool_Ms = 60000;
// A value written with one decimal differs by up to 0.05 from the simulated one; 0.001 more
// absorbs floating-point error. Example: ran 121.04, read 121.0 passes; read 120.9 fails.
constexpr double kTemperature_Tolerance = 0.051;  // one decimal as written

// The grids' entry rows by their keys, and the column of their count.
struct Grid_Shape {
    const char* Name;
    // How many leading cells form a row's key.
    int Keys;
    // The cell index of a row's count.
    int Count_Column;
};

// A cycles row is keyed by cycle name, machine and result with its count in cell 6; results and
// alarms rows by two cells with the count in cell 2. Check_Statistics builds its keys in the same
// cell order.
constexpr Grid_Shape kCycles_Grid{"Cicli_Grid", 3, 6};
constexpr Grid_Shape kResults_Grid{"Risultati_Grid", 2, 2};
constexpr Grid_Shape kAlarms_Grid{"Allarmi_Grid", 2, 2};

// The joined key must match between grid rows and cycles, so the field order of both callers
// matters.
QString Key(const QStringList& parts) { return parts.join(QStringLiteral(" | ")); }

// The result text compared with the grids' result cells and sought in printouts.
QString Result_Text(bool ok) { return Get_Text(ok ? 331 : 332); }

// Sums the count per key, so two rows with one key add up. A row with no numeric count is reported
// and adds 0; a grid the report lacks gives an empty map.
QMap<QString, int> Counted(const Stats_Tool_Report& report, const Grid_Shape& grid, QStringList& problems) {
    QMap<QString, int> counts;
    for (const QStringList& row : report.Entries.value(QLatin1String(grid.Name))) {
        bool number = false;
        const int count = row.value(grid.Count_Column).toInt(&number);
        if (!number) problems << QStringLiteral("%1: the row \"%2\" has no count").arg(QLatin1String(grid.Name), row.join(u'\t'));
        counts[Key(row.mid(0, grid.Keys))] += count;
    }
    return counts;
}

// Compares over the union of keys; QMap::value gives 0 for a missing key. Example: ran {A: 1},
// counted {} gives "counted 0, the machines ran 1".
void Compare(const QString& what, const QMap<QString, int>& ran, const QMap<QString, int>& counted, QStringList& problems) {
    QStringList keys = ran.keys() + counted.keys();
    keys.removeDuplicates();
    for (const QString& key : keys)
        if (ran.value(key) != counted.value(key))
            problems << QStringLiteral("%1 [%2]: counted %3, the machines ran %4")
                            .arg(what, key)
                            .arg(counted.value(key))
                            .arg(ran.value(key));
}

// The alarm events of the statistics: panel codes 0 to 79, washer codes 0 to 95.
constexpr int kLast_Panel_Alarm = 79;
constexpr int kLast_Washer_Alarm = 95;

// The alarm a simulated network-attached sterilizer reports when its chamber loses temperature.
QString QD_Low_Temperature_Alarm() {
    // The expected text comes from QD_Event_Text on an event with these fields, not from a
    // literal.
    QD_Event event;
    event.Event_ID = 9;
    event.Alarm = 1;
    event.Alarm_Text = QStringLiteral("LOW TEMPERATURE");
    return QD_Event_Text(event);
}

}  // namespace

Archived_Cycle Ran_Sterilizer_Cycle(Cycle_Kind kind, const QString& path, int machine, const Sterilizer_Cycle& record) {
    Archived_Cycle cycle;
    // completeBaseName drops only the last extension: "C0300001.VRK" gives "C0300001".
    cycle.Code = QFileInfo(path).completeBaseName();
    cycle.Path = path;
    cycle.QD = kind == Cycle_Kind::QD_Sterilizer;
    // PCD gives 1, panel 2, any other kind 3.
    cycle.File_Kind = kind == Cycle_Kind::PCD_Sterilizer ? 1 : kind == Cycle_Kind::Panel_Sterilizer ? 2 : 3;
    // `machine` and the program number index the settings tables directly, so both must be in
    // range.
    cycle.Machine = Sterilizers[machine].Name;
    // A simulated network-attached sterilizer names its programs itself.
    cycle.Cycle_Name = cycle.QD ? QD_Sim_Program_Name(record.Order.Program)
                                : Sterilizers[machine].Cycles[static_cast<size_t>(record.Order.Program)].Name;
    cycle.Ok = record.Ok;
    // A PCD controller records the operator's surname only.
    if (kind != Cycle_Kind::PCD_Sterilizer) cycle.First_Name = record.Order.First_Name;
    cycle.Surname = record.Order.Surname;
    cycle.Samples = static_cast<int>(record.Samples.size());
    // A cycle without samples keeps 0 for both temperatures.
    if (!record.Samples.empty()) {
        cycle.First_Temperature = record.Samples.front().Chamber_Temp;
        cycle.Last_Temperature = record.Samples.back().Chamber_Temp;
    }
    // A PCD cycle's events are not analysed for alarms.
    for (const Sterilizer_Event& event : record.Events) {
        // Each matching event adds an entry, so an alarm raised twice in a cycle is expected to be
        // counted twice.
        if (kind == Cycle_Kind::Panel_Sterilizer && event.Code >= 0 && event.Code <= kLast_Panel_Alarm)
            cycle.Alarms << Sterilizer_Event_Text(event.Code);
        if (cycle.QD && event.Code == Event_Low_Temperature) cycle.Alarms << QD_Low_Temperature_Alarm();
    }
    return cycle;
}

Archived_Cycle Ran_Washer_Cycle(const QString& path, int machine, const Washer_Cycle& record) {
    Archived_Cycle cycle;
    cycle.Code = QFileInfo(path).completeBaseName();
    cycle.Path = path;
    // A washer keeps File_Kind 0 and QD false.
    cycle.Washer = true;
    cycle.Machine = Washers[machine].Name;
    cycle.Cycle_Name = record.Program_Name;
    cycle.Ok = record.Ok;
    cycle.First_Name = record.Order.First_Name;
    cycle.Surname = record.Order.Surname;
    cycle.Samples = static_cast<int>(record.Samples.size());
    if (!record.Samples.empty()) {
        cycle.First_Temperature = record.Samples.front().Tank_Temp;
        cycle.Last_Temperature = record.Samples.back().Tank_Temp;
    }
    // Washer alarms are event codes 0 to 95, each occurrence counted.
    for (const Washer_Event& event : record.Events)
        if (event.Code >= 0 && event.Code <= kLast_Washer_Alarm) cycle.Alarms << Washer_Event_Text(event.Code);
    return cycle;
}

QStringList Check_Cycle_Reading(const QJsonObject& json, const Archived_Cycle& cycle) {
    QStringList problems;
    const auto Differs = [&](const char* what, const QString& read, const QString& ran) {
        problems << QStringLiteral("%1: %2 reads \"%3\", the machine ran \"%4\"").arg(cycle.Code, QLatin1String(what), read, ran);
    };
    // A file that was not read gives only this problem; the other checks are skipped.
    if (json.value(QStringLiteral("outcome")).toString() != QLatin1String("read"))
        return {QStringLiteral("%1: vorandel-cycle did not read the file (%2)").arg(cycle.Code, json.value(QStringLiteral("outcome")).toString())};
    // Washers carry no file kind, so it is compared for sterilizers only.
    if (!cycle.Washer) {
        const int kind = json.value(QStringLiteral("File_Kind")).toInt();
        if (kind != cycle.File_Kind) Differs("the file kind", QString::number(kind), QString::number(cycle.File_Kind));
    }
    const QJsonObject header = json.value(QStringLiteral("header")).toObject();
    const int result = header.value(QStringLiteral("Cycle_Result")).toInt();
    // The header's result is 1 for a good cycle and 2 for a failed one.
    if (result != (cycle.Ok ? 1 : 2)) Differs("the result", QString::number(result), cycle.Ok ? QStringLiteral("1") : QStringLiteral("2"));
    const QString description = header.value(QStringLiteral("Cycle_Description")).toString();
    // The description need only contain the cycle name.
    if (!description.contains(cycle.Cycle_Name)) Differs("the cycle", description, cycle.Cycle_Name);
    const QString operator_name = header.value(QStringLiteral("Cycle_Operator")).toString();
    // A PCD cycle's First_Name is empty, and an empty string is contained in any text, so only the
    // surname is checked.
    if (!operator_name.contains(cycle.First_Name) || !operator_name.contains(cycle.Surname))
        Differs("the operator", operator_name, cycle.First_Name + u' ' + cycle.Surname);
    // The sterilizer viewers count one above the samples they keep.
    const int samples = json.value(QStringLiteral("Sample_Count")).toInt() - (cycle.Washer ? 0 : 1);
    // Example: a sterilizer's Sample_Count of 31 means 30 kept samples.
    if (samples != cycle.Samples) Differs("the number of samples", QString::number(samples), QString::number(cycle.Samples));
    // A missing channel gives an empty object, so both ends are reported as "nothing".
    const QJsonObject channel = json.value(QStringLiteral("channels"))
                                    .toObject()
                                    .value(cycle.Washer ? QStringLiteral("Tank_Temp_Values") : QStringLiteral("Tc_Values"))
                                    .toObject();
    for (const auto& [end, ran] : {std::pair{"first", cycle.First_Temperature}, std::pair{"last", cycle.Last_Temperature}}) {
        const QJsonValue read = channel.value(QLatin1String(end));
        if (!read.isDouble() || std::abs(read.toDouble() - ran) > kTemperature_Tolerance)
            Differs(end == std::string_view("first") ? "the first temperature" : "the last temperature",
                    read.isDouble() ? QString::number(read.toDouble()) : QStringLiteral("nothing"), QString::number(ran));
    }
    return problems;
}

Stats_Tool_Report Run_Stats_Tool(const QString& app_dir, bool washers) {
    Stats_Tool_Report report;
    QStringList arguments{QStringLiteral("--app-dir"), app_dir};
    if (washers) arguments << QStringLiteral("--washers");
    QProcess tool;
    // Merged channels put stderr into Output too, so the failure message shows it; the parse below
    // ignores lines of other kinds.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VORANDEL_STATS), arguments);
    const bool ended = tool.waitForFinished(kStats_Tool_Ms);
    report.Output = QString::fromUtf8(tool.readAll());
    // Ran needs an end in time, a normal exit and status 0.
    report.Ran = ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ended) tool.kill();
    QString grid;
    // The first cell is the line's kind. A G line names the grid that the following E lines belong
    // to; E lines before any G go under an empty grid name.
    for (const QString& line : report.Output.split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        const QString& kind = fields.first();
        if (kind == QLatin1String("J")) report.Jobs << fields.mid(1);
        if (kind == QLatin1String("G")) grid = fields.value(1);
        if (kind == QLatin1String("E")) report.Entries[grid] << fields.mid(1);
    }
    return report;
}

QStringList Check_Statistics(const Stats_Tool_Report& report, const QList<Archived_Cycle>& cycles, bool washers) {
    // A tool that did not run well gives only this problem, with its output.
    if (!report.Ran) return {QStringLiteral("vorandel-stats did not end well:\n") + report.Output};
    QStringList problems;
    QMap<QString, const Archived_Cycle*> by_code;
    QMap<QString, int> codes, cycles_ran, results_ran, alarms_ran;
    for (const Archived_Cycle& cycle : cycles) {
        // Only the family asked for is expected: washers or sterilizers.
        if (cycle.Washer != washers) continue;
        // `codes` counts each code, so a code two cycles share expects two job rows; `by_code`
        // keeps the last such cycle.
        by_code.insert(cycle.Code, &cycle);
        ++codes[cycle.Code];
        ++cycles_ran[Key({cycle.Cycle_Name, cycle.Machine, Result_Text(cycle.Ok)})];
        ++results_ran[Key({Result_Text(cycle.Ok), cycle.Machine})];
        for (const QString& alarm : cycle.Alarms) ++alarms_ran[Key({alarm, cycle.Machine})];
    }

    // One job row for each work order, naming its cycle and (sterilizers) the kind of its file.
    QMap<QString, int> job_codes;
    for (const QStringList& row : report.Jobs) {
        // Every job row is counted, even one whose code no cycle has, so Compare reports it
        // against 0.
        ++job_codes[row.value(0)];
        const Archived_Cycle* cycle = by_code.value(row.value(0));
        if (!cycle) continue;
        if (row.value(2) != cycle->Cycle_Name)
            problems << QStringLiteral("job row %1 names the cycle \"%2\", the machine ran \"%3\"")
                            .arg(cycle->Code, row.value(2), cycle->Cycle_Name);
        // Cell 2 must equal the cycle name; cell 4 must be empty for washers and QD or STANDARD
        // for sterilizers.
        const QString kind_word = washers ? QString() : cycle->QD ? QStringLiteral("QD") : QStringLiteral("STANDARD");
        if (row.value(4) != kind_word)
            problems << QStringLiteral("job row %1 has the kind \"%2\", expected \"%3\"").arg(cycle->Code, row.value(4), kind_word);
    }
    Compare(QStringLiteral("job rows"), codes, job_codes, problems);
    Compare(QLatin1String(kCycles_Grid.Name), cycles_ran, Counted(report, kCycles_Grid, problems), problems);
    Compare(QLatin1String(kResults_Grid.Name), results_ran, Counted(report, kResults_Grid, problems), problems);
    Compare(QLatin1String(kAlarms_Grid.Name), alarms_ran, Counted(report, kAlarms_Grid, problems), problems);
    return problems;
}

QStringList Check_Work_Order_Search(const QString& archive, const QList<Archived_Cycle>& cycles) {
    QStringList problems;
    // One search object is run once per code.
    Work_Order_Search search({});
    for (const Archived_Cycle& cycle : cycles) {
        search.Run(cycle.Code, archive, true);
        QStringList found;
        for (const QString& path : search.Found_Files()) found << QDir::cleanPath(path);
        // The cleaned paths must be exactly the cycle's own file: a second file with the code, or
        // none at all, is a problem.
        if (found != QStringList{QDir::cleanPath(cycle.Path)})
            problems << QStringLiteral("the search for %1 found [%2]").arg(cycle.Code, found.join(QStringLiteral(", ")));
    }
    return problems;
}

namespace {

bool Holds_Word(const QString& text, const QString& word) {
    // The code must stand between whitespace or the text's ends, so C0300001 is not found inside
    // C03000012; escape keeps special characters literal.
    const QRegularExpression whole(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(word)));
    return whole.match(text).hasMatch();
}

}  // namespace

Printout_Check Check_Printouts(const QStringList& pdfs, const QList<Archived_Cycle>& cycles, const Auto_Print_Choice& choice) {
    Printout_Check check;
    // A printout whose text contains this title counts as an event list, any other as a graph.
    const QString events_title = Get_Text(347.5);
    QMap<QString, int> graphs, event_lists;  // by work order
    for (const QString& pdf : pdfs) {
        const QString name = QFileInfo(pdf).fileName();
        // simplified() collapses whitespace, which is why the cycle name is simplified before it
        // is sought.
        const QString text = Pdf_Text(pdf).simplified();
        const Archived_Cycle* cycle = nullptr;
        int matches = 0;
        for (const Archived_Cycle& candidate : cycles) {
            if (!Holds_Word(text, candidate.Code)) continue;
            cycle = &candidate;
            ++matches;
        }
        // A PDF naming no archived code, or several, is reported with its first 300 characters and
        // not counted.
        if (matches != 1) {
            check.Problems << QStringLiteral("%1 names %2 archived work orders: %3").arg(name).arg(matches).arg(text.left(300));
            continue;
        }
        const bool events = text.contains(events_title);
        ++(events ? event_lists : graphs)[cycle->Code];
        ++(events ? check.Event_Lists : check.Graphs);
        const QString what = QStringLiteral("%1 (%2 of %3)").arg(name, events ? QStringLiteral("event list") : QStringLiteral("graph"), cycle->Code);
        if (const int pages = Pdf_Page_Count(pdf); pages != 1)
            check.Problems << QStringLiteral("%1 has %2 pages").arg(what).arg(pages);
        for (const QString& expected : {cycle->Cycle_Name.simplified(), cycle->Surname, Result_Text(cycle->Ok)})
            if (!text.contains(expected)) check.Problems << QStringLiteral("%1 does not say \"%2\"").arg(what, expected);
    }

    for (const Archived_Cycle& cycle : cycles) {
        const bool graph = cycle.Washer ? choice.Washer_Graph : choice.Sterilizer_Graph;
        // The conditional binds looser than &&: a sterilizer expects an event list only when asked
        // and not PCD (File_Kind 1). Example: a PCD cycle with Sterilizer_Events on expects 0.
        const bool events = cycle.Washer ? choice.Washer_Events : choice.Sterilizer_Events && cycle.File_Kind != 1;
        // Each archived cycle expects exactly 1 or 0 of each printout, so a duplicate or a missing
        // printout is reported.
        if (graphs.value(cycle.Code) != (graph ? 1 : 0))
            check.Problems << QStringLiteral("%1: %2 graph printouts, the settings ask for %3")
                                  .arg(cycle.Code).arg(graphs.value(cycle.Code)).arg(graph ? 1 : 0);
        if (event_lists.value(cycle.Code) != (events ? 1 : 0))
            check.Problems << QStringLiteral("%1: %2 event list printouts, the settings ask for %3")
                                  .arg(cycle.Code).arg(event_lists.value(cycle.Code)).arg(events ? 1 : 0);
    }
    return check;
}
