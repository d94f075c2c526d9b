// The road's statistics and search checks themselves: a report that counts the cycles right passes,
// and each fault the end-to-end run must catch in a statistics run (a cycle counted twice or not at
// all, under another machine, result or cycle name, an alarm lost) or in the search is found.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "core/common/texts.h"
#include "road_check.h"
#include "support/temp_app_dir.h"

namespace road_check_test {

namespace {

QList<Archived_Cycle> Two_Cycles() {
    Archived_Cycle ok;
    ok.Code = QStringLiteral("C0300001");
    ok.Machine = QStringLiteral("Autoclave 3");
    ok.Cycle_Name = QStringLiteral("Rubber 121");
    Archived_Cycle failed = ok;
    failed.Code = QStringLiteral("C0300002");
    failed.Ok = false;
    failed.Alarms = {QStringLiteral("Low temperature")};
    return {ok, failed};
}

// What vorandel-stats prints for the two cycles.
Stats_Tool_Report Right_Report() {
    Stats_Tool_Report report;
    report.Ran = true;
    for (const char* code : {"C0300001", "C0300002"})
        report.Jobs << QStringList{QLatin1String(code), QStringLiteral("15/12/2026"), QStringLiteral("Rubber 121"),
                                   QStringLiteral("/archive"), QStringLiteral("STANDARD")};
    report.Entries[QStringLiteral("Cicli_Grid")] = {
        {"Rubber 121", "Autoclave 3", Get_Text(331), "2", "2", "2", "1", "50.00"},
        {"Rubber 121", "Autoclave 3", Get_Text(332), "2", "2", "2", "1", "50.00"}};
    report.Entries[QStringLiteral("Risultati_Grid")] = {{Get_Text(331), "Autoclave 3", "1", "50.00"},
                                                        {Get_Text(332), "Autoclave 3", "1", "50.00"}};
    report.Entries[QStringLiteral("Allarmi_Grid")] = {{"Low temperature", "Autoclave 3", "1"}};
    return report;
}

}  // namespace

TEST(Road_Check, statistics_that_count_each_cycle_once_and_right_pass_and_every_miscount_is_found) {
    const QList<Archived_Cycle> cycles = Two_Cycles();
    EXPECT_EQ(Check_Statistics(Right_Report(), cycles, false), QStringList());
    // The washers' run finds none of the sterilizer cycles, and none is expected.
    Stats_Tool_Report empty;
    empty.Ran = true;
    EXPECT_EQ(Check_Statistics(empty, cycles, true), QStringList());

    const std::pair<const char*, std::function<void(Stats_Tool_Report&)>> faults[] = {
        {"a job row twice", [](Stats_Tool_Report& r) { r.Jobs << r.Jobs.first(); }},
        {"a job row lost", [](Stats_Tool_Report& r) { r.Jobs.removeLast(); }},
        {"a job row under another cycle", [](Stats_Tool_Report& r) { r.Jobs[0][2] = QStringLiteral("Prion 134"); }},
        {"a job row of another kind", [](Stats_Tool_Report& r) { r.Jobs[0][4] = QStringLiteral("QD"); }},
        {"a cycle counted twice", [](Stats_Tool_Report& r) { r.Entries[QStringLiteral("Cicli_Grid")][0][6] = QStringLiteral("2"); }},
        {"a cycle under another machine",
         [](Stats_Tool_Report& r) { r.Entries[QStringLiteral("Cicli_Grid")][1][1] = QStringLiteral("Autoclave 4"); }},
        {"a result turned", [](Stats_Tool_Report& r) { r.Entries[QStringLiteral("Risultati_Grid")][1][0] = Get_Text(331); }},
        {"an alarm lost", [](Stats_Tool_Report& r) { r.Entries[QStringLiteral("Allarmi_Grid")].clear(); }},
        {"the tool failed", [](Stats_Tool_Report& r) { r.Ran = false; }},
    };
    for (const auto& [fault, make] : faults) {
        Stats_Tool_Report report = Right_Report();
        make(report);
        EXPECT_FALSE(Check_Statistics(report, cycles, false).isEmpty()) << fault;
    }
}

TEST(Road_Check, the_search_must_find_each_cycle_file_and_nothing_else) {
    Temp_App_Dir dir;
    QList<Archived_Cycle> cycles = Two_Cycles();
    for (Archived_Cycle& cycle : cycles) {
        cycle.Path = dir.Path(QStringLiteral("archive/%1.VRK").arg(cycle.Code));
        dir.Write(QStringLiteral("archive/%1.VRK").arg(cycle.Code), "x");
    }
    const QString archive = dir.Path(QStringLiteral("archive"));
    EXPECT_EQ(Check_Work_Order_Search(archive, cycles), QStringList());
    // A second file of the first code in a sub-folder, and the second cycle's file gone.
    dir.Write(QStringLiteral("archive/2026/C0300001.LAV"), "x");
    ASSERT_TRUE(QFile::remove(cycles[1].Path));
    EXPECT_EQ(Check_Work_Order_Search(archive, cycles).size(), 2);
}

}  // namespace road_check_test
