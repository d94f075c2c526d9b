/*
 * Checks that Fill_Cycle_Report turns a Sterilizer_Cycle_State, its Plateau_Result and the
 * Cycle_Request it was read for into the report's texts. Each case builds a cycle, either in
 * memory with Plateau_Cycle or by reading a written .QD file. It then finds the plateau with
 * Find_Sterilization_Plateau, fills a fresh Cycle_Report and compares fields. The tests cover the
 * work order and cycle number, plateau values with their units, the N.A. texts, the verdict text
 * and the code held in a network-attached file's header. Each test starts with a Temp_App_Dir.
 */
#include <gtest/gtest.h>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_file.h"
#include "core/viewers/cycle_report.h"
#include "core/viewers/sterilizer_cycle.h"
#include "viewer_fixtures.h"
#include "support/temp_app_dir.h"

namespace cycle_report_test {

namespace {

// Builds a 60-sample cycle at 90 °C whose elements 9 to 39 (31 samples) sit at 121.04 °C in the
// controller and 121.5 °C in the recorder. The plateau therefore starts 9 s and stops 39 s after
// the 10:00:00 start and lasts 31 s. Sample_Count is one above the 60 stored values, as the reader
// sets it.
Sterilizer_Cycle_State Plateau_Cycle(int kind) {
    Sterilizer_Cycle_State cycle;
    cycle.File_Kind = kind;
    cycle.Steril_Temperature = 121;
    cycle.Cycle_Start_Time = 10 * 3600;
    cycle.First_Sample_Time = 10 * 3600;
    cycle.Cycle_Date = QDate(2030, 1, 1);
    cycle.Cycle_Result = 1;
    cycle.F0_Value = 15.5f;
    cycle.Cycle_Description = QStringLiteral("Wrapped 121");
    for (int k = 0; k < 60; ++k) {
        const bool on = k >= 9 && k < 40;
        cycle.Tc_Values.push_back(on ? 121.04f : 90);
        cycle.Pc_Values.push_back(on ? 2.05f : -0.85f);
        cycle.Tr_Values.push_back(on ? 121.5f : 90);
        cycle.Pr_Values.push_back(on ? 2.04f : -0.86f);
    }
    // The first plateau sample keeps the low chamber pressure, which is why the report's Pc_Start
    // reads "-0.85 bar" while Pc_Stop reads "2.05 bar".
    cycle.Pc_Values[9] = -0.85f;
    cycle.Sample_Count = 61;
    return cycle;
}

// A request naming only a code; Source keeps its default, and these tests fill reports from such
// requests.
Cycle_Request Code(const QString& code) {
    Cycle_Request request;
    request.Codice_Commessa = code;
    return request;
}

// Source 1 makes the request name a file, and the work order is then taken from Filename.
Cycle_Request File(const QString& path) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = path;
    return request;
}

}  // namespace

// Cases mix both kinds of path separator, a name with no extension, a code too short for a cycle
// number, a code longer than 11 characters and a lower-case code. "C:\\Archive\\ZZ123400017.VRK"
// gives work order ZZ123400017 and cycle number 00017, its last five characters. "AB1234567890XY"
// keeps all 14 characters as its work order but gives "AB123456789" as its cycle number. NODOT and
// the lower-case code give their whole text, and ZZ12 gives none.
TEST(Cycle_Report, the_work_order_fields_come_from_the_code_or_the_file_name) {
    Temp_App_Dir app;
    struct Case {
        Cycle_Request request;
        int kind;
        const char* work_order;
        const char* cycle_number;
    } cases[] = {
        {Code(QStringLiteral("ZZ123400017")), 2, "ZZ123400017", "00017"},
        {File(QStringLiteral("/archive/ZZ1234500057.QD")), 3, "ZZ1234500057", "00057"},
        {File(QStringLiteral("/archive/ZZ123400057.QD")), 3, "ZZ123400057", "00057"},
        {File(QStringLiteral("/archive/ZZ123400017.QD")), 3, "ZZ123400017", "00017"},
        {File(QStringLiteral("C:\\Archive\\ZZ123400017.VRK")), 2, "ZZ123400017", "00017"},
        {File(QStringLiteral("ZZ123400017.QD")), 3, "ZZ123400017", "00017"},
        {File(QStringLiteral("/archive/NODOT")), 2, "NODOT", "NODOT"},
        {Code(QStringLiteral("ZZ12")), 2, "ZZ12", ""},
        {Code(QStringLiteral("AB1234567890XY")), 2, "AB1234567890XY", "AB123456789"},
        {Code(QStringLiteral("zz123400017")), 2, "zz123400017", "zz123400017"},
    };
    // Each case gets a fresh cycle built for its File_Kind and a fresh report, so no field carries
    // over between cases.
    for (const Case& c : cases) {
        Sterilizer_Cycle_State cycle = Plateau_Cycle(c.kind);
        Cycle_Report report;
        Fill_Cycle_Report(report, cycle, Find_Sterilization_Plateau(cycle), c.request);
        EXPECT_EQ(report.Work_Order, QLatin1String(c.work_order)) << c.work_order;
        EXPECT_EQ(report.Barcode, u'*' + QLatin1String(c.work_order) + u'*') << c.work_order;
        EXPECT_EQ(report.Cycle_Number, QLatin1String(c.cycle_number)) << c.work_order;
        // Code_Valid is -1 for every request above, whether it names a code or a file.
        EXPECT_EQ(report.Code_Valid, -1) << c.work_order;
    }
    // A request with Source 2 leaves the report's earlier Work_Order as it was and sets Code_Valid
    // to 0.
    Cycle_Report kept;
    kept.Work_Order = QStringLiteral("before");
    Sterilizer_Cycle_State cycle = Plateau_Cycle(2);
    Cycle_Request other = Code(QStringLiteral("AB12"));
    other.Source = 2;
    Fill_Cycle_Report(kept, cycle, Find_Sterilization_Plateau(cycle), other);
    EXPECT_EQ(kept.Work_Order, QStringLiteral("before"));
    EXPECT_EQ(kept.Code_Valid, 0);
}

// Set_Decimal_Separator(".") makes every number use a point, and the global Graph_Header is copied
// into the report's Header. Tc_Start rounds 121.04 to "121.0°C". Delta_T_Max is the gap between
// the recorder's 121.5 and the controller's 121.04, 0.46, written with three integer digits and
// one decimal as "000.5°C".
TEST(Cycle_Report, plateau_values_are_written_with_their_units) {
    Temp_App_Dir app;
    Set_Decimal_Separator(QStringLiteral("."));
    Graph_Header = QStringLiteral("Hospital");
    Sterilizer_Cycle_State cycle = Plateau_Cycle(2);
    Cycle_Report report;
    Fill_Cycle_Report(report, cycle, Find_Sterilization_Plateau(cycle), Code(QStringLiteral("AB12")));
    EXPECT_EQ(report.Date, QStringLiteral("01/01/30"));
    EXPECT_EQ(report.Time, QStringLiteral("10:00:00"));
    EXPECT_EQ(report.Tc_Start, QStringLiteral("121.0°C"));
    EXPECT_EQ(report.Pc_Start, QStringLiteral("-0.85 bar"));
    EXPECT_EQ(report.Pc_Stop, QStringLiteral("2.05 bar"));
    EXPECT_EQ(report.Tr_Stop, QStringLiteral("121.5°C"));
    EXPECT_EQ(report.Start_Time, QStringLiteral("10:00:09"));
    EXPECT_EQ(report.Stop_Time, QStringLiteral("10:00:39"));
    // Duration counts both ends: elements 9 to 39 are 31 samples of one second each, giving
    // 00:00:31.
    EXPECT_EQ(report.Duration, QStringLiteral("00:00:31"));
    EXPECT_EQ(report.Delta_T_Max, QStringLiteral("000.5°C"));
    EXPECT_EQ(report.F0, QStringLiteral("15.5"));
    // The verdict text follows from Cycle_Result 1 and a description that names no test cycle;
    // compare the cases of the verdict test below.
    EXPECT_EQ(report.Result, Get_Text(331));
    EXPECT_EQ(report.Header, QStringLiteral("Hospital"));
    EXPECT_EQ(report.Result_Caption, Get_Text(330));
    EXPECT_EQ(report.Operator_Caption, Get_Text(338.5));
    EXPECT_EQ(report.Test_Note, QString());
}

// Each case changes one input of Plateau_Cycle and checks which fields fall back to "N.A.". F0
// reads "N.A." in all five cases, even where F0_Value is 15.5. The recorder fields are N.A. for
// kind 1 although its Tr_Values are filled. A 130 °C sterilizing temperature is above every
// sample, so no plateau is found.
TEST(Cycle_Report, values_not_available_read_na) {
    Temp_App_Dir app;
    struct Case {
        const char* name;
        int kind;
        float temperature;
        float f0;
        int result;
        bool tc_filled, tr_filled;
        const char* f0_text;
        const char* note;
    } cases[] = {
        {"kind 1", 1, 121, 15.5f, 1, true, false, "N.A.", ""},
        {"F0 not available", 2, 121, -1, 1, true, true, "N.A.", ""},
        {"no plateau", 2, 130, 15.5f, 1, false, false, "N.A.", ""},
        {"no temperature, OK", 2, -1, 15.5f, 1, false, false, "N.A.", "pmax <= 13mbar"},
        {"no temperature, failed", 2, -1, 15.5f, 2, false, false, "N.A.", ""},
    };
    for (const Case& c : cases) {
        Sterilizer_Cycle_State cycle = Plateau_Cycle(c.kind);
        cycle.Steril_Temperature = c.temperature;
        cycle.F0_Value = c.f0;
        cycle.Cycle_Result = c.result;
        // With no sterilizing temperature the plateau search is skipped and a default
        // Plateau_Result is passed instead.
        const Plateau_Result plateau =
            c.temperature > 0 ? Find_Sterilization_Plateau(cycle) : Plateau_Result{};
        Cycle_Report report;
        Fill_Cycle_Report(report, cycle, plateau, Code(QStringLiteral("AB12")));
        EXPECT_EQ(report.Tc_Max != QStringLiteral("N.A."), c.tc_filled) << c.name;
        EXPECT_EQ(report.Duration != QStringLiteral("N.A."), c.tc_filled) << c.name;
        EXPECT_EQ(report.Tr_Min != QStringLiteral("N.A."), c.tr_filled) << c.name;
        EXPECT_EQ(report.Delta_T_Max != QStringLiteral("N.A."), c.tr_filled) << c.name;
        EXPECT_EQ(report.F0, QLatin1String(c.f0_text)) << c.name;
        // Test_Note reads "pmax <= 13mbar" only for the cycle without a sterilizing temperature
        // whose Cycle_Result is 1.
        EXPECT_EQ(report.Test_Note, QLatin1String(c.note)) << c.name;
    }
}

// The verdict is chosen from the description and Cycle_Result, with an empty plateau. "BOWIE TEST"
// with result 2 and "Vacuum test" with result 1 take texts 332.5 and 331.5, while "Prion 134" with
// result 2 takes 332. Results 0 and 7 both give text 209 whatever the description.
TEST(Cycle_Report, the_verdict_names_test_cycles) {
    Temp_App_Dir app;
    struct Case {
        const char* description;
        int result;
        double text;
    } cases[] = {
        {"BOWIE TEST", 2, 332.5}, {"Vacuum test", 1, 331.5}, {"BOWIE TEST", 0, 209}, {"Prion 134", 2, 332},
        {"Prion 134", 7, 209},
    };
    for (const Case& c : cases) {
        Sterilizer_Cycle_State cycle = Plateau_Cycle(2);
        cycle.Cycle_Description = QLatin1String(c.description);
        cycle.Cycle_Result = c.result;
        Cycle_Report report;
        Fill_Cycle_Report(report, cycle, Plateau_Result{}, Code(QStringLiteral("AB12")));
        EXPECT_EQ(report.Result, Get_Text(c.text)) << c.description << c.result;
    }
}

// A network-attached cycle's file gives the code of its header's Work Order Code line, whatever
// its name: a file kept aside ("~n" after the code), and a serial that holds "~" itself.
TEST(Cycle_Report, a_network_attached_cycle_shows_the_code_its_header_was_written_under) {
    // Each case writes a header made by QD_Header_Lines under the base name
    // QD_File_Base_Name(serial, cycle), then stores the file under the case's own name, which may
    // carry "~n". The expected work order is that base name, such as ZZ07~100014 for serial "7~1"
    // and cycle 14, never the stored name such as ZZ07~100014~2.
    Temp_App_Dir app;
    struct Case {
        const char* serial;
        int32_t cycle;
        const char* file;
        const char* work_order;
        const char* cycle_number;
    } cases[] = {
        {"7", 1, "ZZ000700001.QD", "ZZ000700001", "00001"},
        {"7", 1, "ZZ000700001~1.QD", "ZZ000700001", "00001"},
        {"7", 1, "ZZ000700001~12.QD", "ZZ000700001", "00001"},
        {"7~1", 14, "ZZ07~100014.QD", "ZZ07~100014", "00014"},
        {"7~1", 14, "ZZ07~100014~2.QD", "ZZ07~100014", "00014"},
    };
    for (const Case& c : cases) {
        QD_Report qd;
        qd.Serial = QLatin1String(c.serial);
        qd.Cycle_Number = c.cycle;
        qd.Program_Number = 3;
        qd.Program = QStringLiteral("Wrapped 121");
        qd.Start_Date = qd.End_Date = QStringLiteral("150324");
        qd.Start_Time = qd.End_Time = QStringLiteral("100000");
        qd.Cycle_Ok = true;
        qd.Ster_Temp = 121;
        QStringList lines{QStringLiteral("[100-Cycle Data]")};
        lines << QD_Header_Lines(qd, QStringLiteral("127.0.0.1"), QD_File_Base_Name(qd.Serial, qd.Cycle_Number));
        // Five sample lines at seconds 0 to 4 give the reader more than the two samples a usable
        // cycle needs.
        for (int s = 0; s < 5; ++s) lines << QStringLiteral("01 10:00:0%1 121.0 02.05 121.1 02.04").arg(s);
        const Cycle_Request request = File(Write_Cycle_File(app, QLatin1String(c.file), lines));
        Sterilizer_Cycle_State cycle;
        // The asserts end a case whose file did not read as a kind 3 cycle, since the checks below
        // only mean something for one.
        ASSERT_EQ(Read_Sterilizer_Cycle(request, cycle), Read_Outcome::Read) << c.file;
        ASSERT_EQ(cycle.File_Kind, 3) << c.file;
        Cycle_Report report;
        Fill_Cycle_Report(report, cycle, Find_Sterilization_Plateau(cycle), request);
        EXPECT_EQ(report.Work_Order, QLatin1String(c.work_order)) << c.file;
        EXPECT_EQ(report.Barcode, u'*' + QLatin1String(c.work_order) + u'*') << c.file;
        EXPECT_EQ(report.Cycle_Number, QLatin1String(c.cycle_number)) << c.file;
    }
}

}  // namespace cycle_report_test
