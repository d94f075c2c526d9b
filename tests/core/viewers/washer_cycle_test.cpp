/*
 * Checks the washing cycle reader against files written through the fixtures. It covers how sample
 * lines are placed by their offset from the header's start time, how the status header line
 * selects which value columns a line carries, and how consumption lines become coloured rows. It
 * also covers how header lines are read by position, which of two cycles in one file is chosen,
 * and whether a golden download reads back. Every case writes W01.LAV afresh in the same test
 * folder, so the cases in a loop overwrite one another's file.
 */
#include <gtest/gtest.h>

#include "core/viewers/washer_cycle.h"
#include "viewer_fixtures.h"

namespace washer_cycle_test {

namespace {

// Section line that opens each washer cycle; every file here starts with it, followed by the 16
// header lines.
const QString kSection = QStringLiteral("[053-Cycle Data]");

// Source 1 with a filename makes the reader load that file; Which picks the first or the last
// cycle when the file holds more than one.
Read_Outcome Read_File(const Temp_App_Dir& app, const QStringList& lines, Washer_Cycle_State& cycle,
                       Cycle_Choice which = Cycle_Choice::First) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = Write_Cycle_File(app, QStringLiteral("W01.LAV"), lines);
    request.Which = which;
    return Read_Washing_Cycle(request, cycle);
}

// Builds one sample line with the tank value in the third field and that value less one in the
// sixth, both printed five wide with one decimal and zero fill: Line("10:00:00", 1) gives "01
// 10:00:00 001.0 040.0 095.0 000.0".
QString Line(const char* time, double tank) {
    return QStringLiteral("01 %1 %2 040.0 095.0 %3").arg(QLatin1String(time)).arg(tank, 5, 'f', 1, u'0').arg(tank - 1, 5, 'f', 1, u'0');
}

}  // namespace

TEST(Washer_Cycle_Reader, samples_count_seconds_from_the_start_time) {
    Temp_App_Dir app;
    struct Case {
        const char* name;
        std::vector<const char*> times;
        std::vector<float> tank;
    } cases[] = {
        {"three lines a second apart", {"10:00:00", "10:00:01", "10:00:02"}, {1, 2, 3}},
        {"two lines", {"10:00:00", "10:00:01"}, {1, 2}},
        {"first line 5 s late", {"10:00:05", "10:00:06"}, {0, 0, 0, 0, 0, 1, 2}},
        {"31 s apart", {"10:00:00", "10:00:31"}, [] {
             std::vector<float> v(30, 1);
             v.push_back(0);
             v.push_back(2);
             return v;
         }()},
        {"same time twice", {"10:00:00", "10:00:01", "10:00:01", "10:00:02"}, {1, 3, 4}},
        {"midnight", {"23:59:58", "23:59:59", "00:00:00"}, {1, 2, 3}},
        {"clock set back", {"10:00:00", "10:00:01", "09:00:00", "09:00:01"}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        QStringList lines{kSection};
        // The midnight case starts at 23:59:58 so that its first line sits at offset zero, as the
        // 10:00:00 lines do in the other cases.
        lines << Washer_Header(std::string(c.name) == "midnight" ? QStringLiteral("235958") : QStringLiteral("100000"));
        for (size_t i = 0; i < c.times.size(); ++i) lines << Line(c.times[i], double(i + 1));
        Washer_Cycle_State cycle;
        const Read_Outcome outcome = Read_File(app, lines, cycle);
        EXPECT_EQ(cycle.Tank_Temp_Values, c.tank) << c.name;
        EXPECT_EQ(cycle.Sample_Count, int(c.tank.size())) << c.name;
        // Fewer than three samples is expected to give No_Usable_Cycle, yet the two-lines case
        // shows its samples are still stored.
        EXPECT_EQ(outcome, c.tank.size() >= 3 ? Read_Outcome::Read : Read_Outcome::No_Usable_Cycle) << c.name;
    }
}

// The first value is the tank value and the fourth the recorder value. Status bit 0x20 adds two
// pressure values after these and bit 0x10 a conductivity value after them, so 0x30 reads all
// seven. A decimal comma is accepted: 80,5 reads as 80.5.
TEST(Washer_Cycle_Reader, the_status_says_which_channels_the_lines_carry) {
    Temp_App_Dir app;
    struct Case {
        int status;
        const char* line;
        float tank, recorder, impeller, basket, conductivity;
        bool pressures, conductivity_box;
    } cases[] = {
        {0x30, "01 10:00:01 80.0 20.0 21.0 79.5 1.20 0.80 150", 80, 79.5f, 1.2f, 0.8f, 150, true, true},
        {0, "01 10:00:01 80.0 20.0 21.0 79.5", 80, 79.5f, 0, 0, 0, false, false},
        {0x20, "01 10:00:01 80,5 20.0 21.0 79.5 1,25 0.80", 80.5f, 79.5f, 1.25f, 0.8f, 0, true, false},
        {0x10, "01 10:00:01 80.0 20.0 21.0 79.5 150", 80, 79.5f, 0, 0, 150, false, true},
        // A line cut short keeps the values it did not reach.
        {0x30, "01 10:00:01 80.0 20.0", 80, 0, 0, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        QStringList lines{kSection};
        // The case line at 10:00:01 lands in slot 1, which the checks read; the zero line at
        // 10:00:03 brings the count to four, so the reader reports Read.
        lines << Washer_Header(QStringLiteral("100000"), c.status) << QString::fromLatin1(c.line)
              << "01 10:00:03 0 0 0 0 0 0 0";
        Washer_Cycle_State cycle;
        ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read) << c.line;
        EXPECT_FLOAT_EQ(cycle.Tank_Temp_Values[1], c.tank) << c.line;
        EXPECT_FLOAT_EQ(cycle.Tank_Temp_Recorder_Values[1], c.recorder) << c.line;
        EXPECT_FLOAT_EQ(cycle.Impeller_Pressure_Values[1], c.impeller) << c.line;
        EXPECT_FLOAT_EQ(cycle.Basket_Pressure_Values[1], c.basket) << c.line;
        EXPECT_FLOAT_EQ(cycle.Conductivity_Values[1], c.conductivity) << c.line;
        EXPECT_TRUE(cycle.Temp_Vasca_Contr_Check.Ticked && cycle.Temp_Vasca_Reg_Check.Ticked) << c.line;
        // Enabled is checked for the impeller pressure and conductivity boxes, Ticked for the
        // basket pressure box; both tank boxes are expected ticked whatever the status.
        EXPECT_EQ(cycle.Pressione_Giranti_Check.Enabled, c.pressures) << c.line;
        EXPECT_EQ(cycle.Pressione_Cesti_Check.Ticked, c.pressures) << c.line;
        EXPECT_EQ(cycle.Conducibilita_Check.Enabled, c.conductivity_box) << c.line;
    }
}

// In the rinse line each "0" is expected as "---" and other values are kept. In the drying line
// "0000" also shows as "---" and "0012" as "12", so zeros are judged by value and leading zeros
// are dropped. The line without a step makes no row, but it still appears in the data text ended
// by CR LF.
TEST(Washer_Cycle_Reader, consumption_lines_fill_coloured_rows) {
    Temp_App_Dir app;
    QStringList lines{kSection};
    // Lines at 10:00:00 and 10:00:02 fill slots 0 to 2, enough samples for Read.
    lines << Washer_Header(QStringLiteral("100000")) << Line("10:00:00", 1) << Line("10:00:02", 2) << QString()
          << "[055-Cycle consumptions]" << "03 - Rinse: 60,120,118,0,0,0,0,0,0,0,0,10,0,0,0,9,0,0,0"
          << "a line without a step" << "04 - DRYING: ---,----,0000,0012,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---"
          << "01 - SHORT: 5,6" << "";
    Washer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    // Three rows come from the rinse, drying and short lines; the line without a step is not
    // counted, and each of the three steps is expected with its own colour.
    ASSERT_EQ(cycle.Consumi_Rows.size(), size_t(3));
    const Consumption_Row& rinse = cycle.Consumi_Rows[0];
    EXPECT_EQ(rinse.Color, 0xFF9090u);
    EXPECT_EQ(rinse.Cells[0], QStringLiteral("03 - Rinse"));
    const char* expected[] = {"60", "120", "118", "---", "---", "---", "---", "---", "---", "---", "---", "10",
                              "---", "---", "---", "9", "---", "---", "---"};
    for (int column = 1; column <= 19; ++column)
        EXPECT_EQ(rinse.Cells[size_t(column)], QLatin1String(expected[column - 1])) << column;
    EXPECT_EQ(cycle.Consumi_Rows[1].Color, 0x8080FFu);
    EXPECT_EQ(cycle.Consumi_Rows[1].Cells[3], QStringLiteral("---"));
    EXPECT_EQ(cycle.Consumi_Rows[1].Cells[4], QStringLiteral("12"));
    EXPECT_EQ(cycle.Consumi_Rows[1].Cells[19], QStringLiteral("---"));
    // A value with no "," after it is not cut out: the cells from there stay empty.
    EXPECT_EQ(cycle.Consumi_Rows[2].Color, 0x80FFFFu);
    EXPECT_EQ(cycle.Consumi_Rows[2].Cells[1], QStringLiteral("5"));
    EXPECT_EQ(cycle.Consumi_Rows[2].Cells[2], QString());
    EXPECT_TRUE(Data_Text(cycle).contains(QStringLiteral("a line without a step\r\n")));
}

TEST(Washer_Cycle_Reader, a_file_lacking_header_lines_shows_defaults_not_the_cycle_read_before) {
    Temp_App_Dir app;
    QStringList complete{kSection};
    complete << Washer_Header(QStringLiteral("100000"), 0x30) << Line("10:00:00", 1) << Line("10:00:01", 2)
             << Line("10:00:02", 3);
    QStringList lacking = complete;
    for (int position = 14; position >= 10; --position) lacking[position] = QStringLiteral("-");
    Washer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, complete, cycle), Read_Outcome::Read);
    ASSERT_EQ(cycle.Cycle_Result, 1);
    ASSERT_EQ(cycle.Cycle_A0_Control, 259);
    ASSERT_EQ(Read_File(app, lacking, cycle), Read_Outcome::Read);
    EXPECT_EQ(cycle.Cycle_Result, 0);
    EXPECT_EQ(cycle.Disinfection_Temperature, 0);
    EXPECT_EQ(cycle.Disinfection_Time, 0);
    EXPECT_EQ(cycle.Cycle_A0_Control, 0);
    EXPECT_EQ(cycle.Cycle_A0_Recorder, 0);
    EXPECT_EQ(cycle.Washer_Status, 0x30);
    EXPECT_EQ(cycle.Machine_Cycle_Counter, QStringLiteral("17"));
}

TEST(Washer_Cycle_Reader, header_values_read_by_position) {
    Temp_App_Dir app;
    struct Case {
        int position;
        const char* line;
        const char* field;
        QString value;
    } cases[] = {
        {1, "Factory type number W001", "machine", "???"},
        {3, "Date: 10524", "date", "2024-05-01"},
        {3, "Date: 010130", "date", "2030-01-01"},
        {4, "Time: 0512", "start", "312"},
        {4, "Time 100000", "start", "0"},
        {6, "End: 1", "stop", "1"},
        {6, "End: 1234567", "stop", "36000"},  // a length not known keeps the start time's parts
        {9, "Operator:   A VERY LONG OPERATOR NAME  ", "operator", "A VERY LONG OPERATOR"},
        {11, "Disinfecting temperature: 40000 °C", "temperature", "0"},
        {11, "Disinfecting temperature: 90,5 °C", "temperature", "90"},
        {13, "A0 control tank: 3000000", "a0", "3000000"},
        {16, "Machine Cycle: 0017", "counter", "17"},
        {16, "Machine Cycle 17", "counter", "???"},
        {8, "PLC Cycle number: 12", "description", ""},
    };
    for (const Case& c : cases) {
        QStringList header = Washer_Header(QStringLiteral("100000"));
        header[c.position - 1] = QString::fromUtf8(c.line);
        Washer_Cycle_State cycle;
        // The outcome is not checked: with no sample lines there is no usable cycle, yet the
        // header fields are expected to be filled.
        Read_File(app, QStringList{kSection} + header, cycle);
        const std::string field = c.field;
        // Picks the field of the state that the case names; any name not listed reads the
        // description.
        const QString actual = field == "machine"       ? cycle.Cycle_Machine
                               : field == "date"        ? cycle.Cycle_Date.toString(Qt::ISODate)
                               : field == "start"       ? QString::number(cycle.Cycle_Start_Time)
                               : field == "stop"        ? QString::number(cycle.Cycle_Stop_Time)
                               : field == "operator"    ? cycle.Cycle_Operator
                               : field == "temperature" ? QString::number(cycle.Disinfection_Temperature)
                               : field == "a0"          ? QString::number(cycle.Cycle_A0_Control)
                               : field == "counter"     ? cycle.Machine_Cycle_Counter
                                                        : cycle.Cycle_Description;
        EXPECT_EQ(actual, c.value) << c.line;
    }
}

// Both cycles share one file and differ only in their counter (1 and 2, replacing "Cycle: 17") and
// their event line, so the counter and events show which cycle the reader picked.
TEST(Washer_Cycle_Reader, the_first_cycle_is_shown_and_the_last_one_printed) {
    Temp_App_Dir app;
    QStringList lines;
    for (const char* counter : {"1", "2"})
        lines << kSection << Washer_Header(QStringLiteral("100000")).replaceInStrings(QStringLiteral("Cycle: 17"), QStringLiteral("Cycle: ") + QLatin1String(counter))
              << Line("10:00:00", 1) << Line("10:00:02", 2) << "[054-Cycle events]"
              << QStringLiteral("event %1").arg(QLatin1String(counter)) << "[055-Cycle consumptions]"
              << "02 - TREATMENT: 55,25,25,50,0,0,0,49,0,0,0,0,12,0,0,0,12,0,0";
    Washer_Cycle_State first, last;
    ASSERT_EQ(Read_File(app, lines, first), Read_Outcome::Read);
    ASSERT_EQ(Read_File(app, lines, last, Cycle_Choice::Last), Read_Outcome::Read);
    EXPECT_EQ(first.Machine_Cycle_Counter, QStringLiteral("1"));
    EXPECT_EQ(Events_Text(first), QStringLiteral("event 1\r\n"));
    EXPECT_EQ(first.Consumi_Rows.size(), size_t(1));
    EXPECT_EQ(last.Machine_Cycle_Counter, QStringLiteral("2"));
    EXPECT_EQ(Events_Text(last), QStringLiteral("event 2\r\n"));
    // The second cycle's section line ends the first cycle's reading.
    EXPECT_FALSE(Data_Text(first).contains(QStringLiteral("event 2")));
}

// In seconds from midnight, the expected start 8 * 3600 + 10 is 08:00:10 and the stop is 08:01:50;
// the golden file is expected to give 100 samples, six event lines and five consumption rows.
TEST(Washer_Cycle_Reader, the_golden_download_reads_back) {
    Temp_App_Dir app;
    Washer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, Read_Golden_Lines(QStringLiteral("washer_cycle.txt")), cycle), Read_Outcome::Read);
    EXPECT_EQ(cycle.Cycle_Machine, QStringLiteral("W001"));
    EXPECT_EQ(cycle.Cycle_Date, QDate(2024, 3, 15));
    EXPECT_EQ(cycle.Cycle_Start_Time, 8 * 3600 + 10);
    EXPECT_EQ(cycle.Cycle_Stop_Time, 8 * 3600 + 60 + 50);
    EXPECT_EQ(cycle.Cycle_Description, QStringLiteral("ANAESTHESIA"));
    EXPECT_EQ(cycle.Disinfection_Temperature, 93);
    EXPECT_EQ(cycle.Disinfection_Time, 20);
    EXPECT_EQ(cycle.Cycle_A0_Control, 474);
    EXPECT_EQ(cycle.Cycle_A0_Recorder, 464);
    EXPECT_TRUE(cycle.Has_Pressures);
    EXPECT_TRUE(cycle.Has_Conductivity);
    EXPECT_EQ(cycle.Sample_Count, 100);
    EXPECT_FLOAT_EQ(cycle.Tank_Temp_Values.front(), 35.0f);
    EXPECT_FLOAT_EQ(cycle.Conductivity_Values.back(), 120.0f);
    EXPECT_EQ(cycle.Event_Lines, 6);
    ASSERT_EQ(cycle.Consumi_Rows.size(), size_t(5));
    EXPECT_EQ(cycle.Consumi_Rows[0].Cells[1], QStringLiteral("---"));
    EXPECT_EQ(cycle.Consumi_Rows[0].Cells[12], QStringLiteral("10"));
    EXPECT_EQ(cycle.Consumi_Rows[1].Color, 0x80FF80u);
}

}  // namespace washer_cycle_test
