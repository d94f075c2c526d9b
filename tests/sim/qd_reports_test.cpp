#include <gtest/gtest.h>

#include "core/archive/qd_import.h"
#include "platform/qd_plant.h"
#include "sim/qd_reports.h"
#include "support/scripted_prompts.h"

namespace qd_reports_test {

namespace {

QDateTime At(const char* time) { return QDateTime(QDate(2024, 5, 14), QTime::fromString(time, "HH:mm:ss")); }

QD_Sim_Cycle Bowie_Dick_Cycle() {
    QD_Sim_Cycle cycle;
    cycle.Serial = "42";
    cycle.Cycle_Number = 1234;
    cycle.Program_Number = 5;
    cycle.Program = QString::fromUtf8("Bowie-Dick 134 °C");
    cycle.Start = At("10:00:00");
    cycle.End = At("10:20:05");
    cycle.Ster_Temp = 134;
    cycle.Operator = QString::fromUtf8("Zoë & Jan <B>");
    cycle.Result = 0;
    cycle.Events = {
        {At("10:00:01"), 3, "PRE", 1, 0, 0, "", 22.5, 1013, 0},
        {At("10:10:00"), 3, "STE", 3, 0, 0, "", 134.2, 3100, 0.5},
        {At("10:12:30"), 9, "STE", 3, 0, 7, QString::fromUtf8("Low water < 3 bar — ≤ 2 l"), 134.1, 3090, 8.25},
        {At("10:13:30"), 8, "STE", 3, 0, 0, "", 134.0, 3080, 10.5},
    };
    cycle.Samples = {
        {At("10:00:01"), 22.5, 1013, 22.4, 1012},
        {At("10:00:02"), 22.75, 1005, 22.5, 1004},
        {At("10:00:03"), 23.0, 990, 22.8, 989.5},
    };
    return cycle;
}

QStringList Bowie_Dick_Lines() {
    return {
        "[100-Cycle Data]",
        "Factory type number: 0042",
        "Address: 127.168.1.20",
        "Date of cycle beginnig: 140524",
        "Time of cycle beginnig: 100000",
        "End cycle data: 140524",
        "End cycle hour: 102005",
        "Work Order Code: ZZ004201234",
        QString::fromUtf8("PLC Cycle number: 5 - Bowie-Dick 134 °C"),
        QString::fromUtf8("Machine Operator: Zoë & Jan <B>"),
        "Sterilizing result: 1 - Cycle OK",
        QString::fromUtf8("Sterilizing temperature: 134 °C"),
        "F0: 10.5",
        "01 10:00:01 022.5 01.01 022.4 01.01",
        "01 10:00:02 022.8 01.01 022.5 01.00",
        "01 10:00:03 023.0 00.99 022.8 00.99",
        "",
        "[101-Cycle events]",
        "0003-Chamge of phase --> Vacuum: 10:00:01 22.5 1.01",
        "0003-Chamge of phase --> Sterilization: 10:10:00 134.2 3.10",
        "0009-Alarm: 7 (Low water < 3 bar \u2014 ? 2 l): 10:12:30 134.1 3.09",
        "0008-Timing ended: 10:13:30 134.0 3.08",
    };
}

}  // namespace

TEST(QD_Sim_Reports, a_simulated_cycle_is_imported_as_the_machine_ran_it) {
    QD_Plant plant;
    QString error;
    ASSERT_EQ(Write_QD_Cycle_Reports(plant.app.Path("share"), Bowie_Dick_Cycle(), QD_Sim_Layout(), error), 0)
        << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(plant.app.Path("share/Report1234.XML")));
    EXPECT_TRUE(QFileInfo::exists(plant.app.Path("share/AI1234.XML")));
    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 1234, base_name), 0);
    EXPECT_EQ(base_name, QStringLiteral("ZZ004201234"));
    // "≤" has no place in the ANSI code page of the archive.
    EXPECT_EQ(Joined(Unscramble_Lines(plant.app.Read("Commesse/ZZ004201234.QD"))), Joined(Bowie_Dick_Lines()));
}

TEST(QD_Sim_Reports, a_machine_writing_windows_1252_with_its_own_names_is_read_alike) {
    QD_Plant plant;
    Report_Filename_Format = "Rep00000";
    AI_Filename_Format = "AI_0";
    ReportData_Tag_Name = "Event";
    QD_Sim_Layout layout;
    layout.Report_Filename_Format = Report_Filename_Format;
    layout.AI_Filename_Format = AI_Filename_Format;
    layout.ReportData_Tag_Name = ReportData_Tag_Name;
    layout.Encoding = QD_Sim_Encoding::Windows_1252;
    QD_Sim_Cycle cycle = Bowie_Dick_Cycle();
    cycle.Result = 3;
    QString error;
    ASSERT_EQ(Write_QD_Cycle_Reports(plant.app.Path("share"), cycle, layout, error), 0) << error.toStdString();
    const QByteArray report = plant.app.Read("share/Rep01234.XML");
    EXPECT_TRUE(report.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    EXPECT_TRUE(report.contains("Zo\xEB"));
    EXPECT_TRUE(report.contains("\x97 &#8804; 2 l"));

    Scripted_Prompts prompts;
    QString base_name;
    ASSERT_EQ(Download_QD_Cycle(1, 1234, base_name), 0);
    QStringList expected = Bowie_Dick_Lines();
    expected[10] = "Sterilizing result: 0 - Cycle FAILED";
    EXPECT_EQ(Joined(Unscramble_Lines(plant.app.Read("Commesse/ZZ004201234.QD"))), Joined(expected));
}

TEST(QD_Sim_Reports, a_share_folder_that_cannot_be_written_is_reported) {
    QD_Plant plant;
    QString error;
    EXPECT_EQ(Write_QD_Cycle_Reports(plant.app.Path("no/such/folder"), Bowie_Dick_Cycle(), QD_Sim_Layout(), error), 1);
    EXPECT_FALSE(error.isEmpty());
    QD_Sim_Layout layout;
    layout.AI_Filename_Format = "../AI0";
    EXPECT_EQ(Write_QD_Cycle_Reports(plant.app.Path("share"), Bowie_Dick_Cycle(), layout, error), 1);
    EXPECT_TRUE(QDir(plant.app.Path("share")).isEmpty());
}

}  // namespace qd_reports_test
