/*
 * Checks Read_Sterilizer_Cycle on files that Write_Cycle_File writes into a Temp_App_Dir. ".QD"
 * files (section 100) carry a time on each line and are placed on a one-second grid, with values
 * held or zeros filled over gaps. ".VRK" panel files (section 051) take one sample a second from
 * the header's start time. Other tests cover header values read by position, the first or last
 * cycle of a file, files with fewer than two samples, the sample limit, lines that cannot be
 * placed, golden downloads, finding a code's file in the archive, failure texts and progress. In
 * these tests Sample_Count is one more than the number of stored values.
 */
#include <gtest/gtest.h>

#include "core/archive/archive_writer.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/viewers/sterilizer_cycle.h"
#include "support/scripted_prompts.h"
#include "viewer_fixtures.h"

namespace sterilizer_cycle_test {

namespace {

const QString kQD_Section = QStringLiteral("[100-Cycle Data]");
const QString kPanel_Section = QStringLiteral("[051-Cycle Data]");

QString QD_Line(const char* time, double tc, double pc = 2.0, double tr = 0, double pr = 0) {
    return QStringLiteral("01 %1 %2 %3 %4 %5").arg(QLatin1String(time)).arg(tc, 5, 'f', 1, u'0').arg(pc, 5, 'f', 2, u'0')
        .arg(tr, 5, 'f', 1, u'0').arg(pr, 5, 'f', 2, u'0');
}

// Writes the lines under `name`, by default a .QD name, and reads them back as a file request.
// `which` picks the cycle in files that hold several.
Read_Outcome Read_File(const Temp_App_Dir& app, const QStringList& lines, Sterilizer_Cycle_State& cycle,
                       Cycle_Choice which = Cycle_Choice::First, const QString& name = QStringLiteral("ZZ123400057.QD")) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = Write_Cycle_File(app, name, lines);
    request.Which = which;
    return Read_Sterilizer_Cycle(request, cycle);
}

}  // namespace

// Line i's controller temperature is i + 1, so Tc_Values shows which line fills each second. In "1
// + 4 + 1" the lines at 10:00:00, 10:00:01 and 10:00:05 give [1, 2, 2, 2, 2, 3], because the
// second line's value holds through seconds 1 to 4.
TEST(Sterilizer_Cycle_Reader, qd_samples_fill_every_second_up_to_the_next_sample_time) {
    Temp_App_Dir app;
    struct Case {
        const char* name;
        std::vector<const char*> times;
        std::vector<float> tc;  // the stored controller temperatures, one a second
        // When null, the header takes the first line's time with its colons removed.
        const char* start = nullptr;  // the header's start time; the first line's when null
    } cases[] = {
        // Each line's values hold until the next line's second.
        {"1 + 4 + 1", {"10:00:00", "10:00:01", "10:00:05"}, {1, 2, 2, 2, 2, 3}},
        // A gap above 30 s: the values held 30 s, then zeros.
        {"45 s gap", {"10:00:00", "10:00:45"}, [] {
             std::vector<float> v(30, 1);
             v.resize(45, 0);
             v.push_back(2);
             return v;
         }()},
        {"midnight", {"23:59:59", "00:00:00", "00:00:01"}, {1, 2, 3}},
        // The controller clock set back an hour: one second, nothing lost, no zeros.
        {"clock set back", {"02:59:58", "02:59:59", "02:00:00", "02:00:01"}, {1, 2, 3, 4}},
        // Lines before the header's start time: the line at the start time keeps its own second.
        {"line at the start time", {"09:59:58", "09:59:59", "10:00:00", "10:00:01"}, {1, 2, 3, 4}, "10:00:00"},
    };
    for (const Case& c : cases) {
        QStringList lines{kQD_Section};
        // The header's date 150324 reads as 15 March 2024, and its start time is six digits such
        // as 100000.
        lines << QD_Header(QStringLiteral("150324"), QString::fromLatin1(c.start ? c.start : c.times[0]).remove(u':'));
        for (size_t i = 0; i < c.times.size(); ++i) lines << QD_Line(c.times[i], double(i + 1));
        Sterilizer_Cycle_State cycle;
        Read_File(app, lines, cycle);
        // One more than the stored seconds, and Pc_Values must hold one entry for each Tc value.
        EXPECT_EQ(cycle.Sample_Count, int(c.tc.size()) + 1) << c.name;
        EXPECT_EQ(cycle.Tc_Values, c.tc) << c.name;
        EXPECT_EQ(cycle.Pc_Values.size(), c.tc.size()) << c.name;
    }
}

// 23:00:00 followed by 10:00:00 steps back 13 hours, so it is read as the next morning, 11 hours
// later. By contrast, the one-hour step of the "clock set back" case counts as one second.
TEST(Sterilizer_Cycle_Reader, a_step_back_of_more_than_12_hours_is_a_midnight_crossing) {
    Temp_App_Dir app;
    QStringList lines{kQD_Section};
    lines << QD_Header(QStringLiteral("150324"), QStringLiteral("230000")) << QD_Line("23:00:00", 1)
          << QD_Line("10:00:00", 2);
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    // 11 hours: 30 s held, then zeros up to the limit.
    EXPECT_EQ(cycle.Sample_Count, kSterilizer_Sample_Limit);
    EXPECT_EQ(cycle.Tc_Values[29], 1);
    EXPECT_EQ(cycle.Tc_Values[30], 0);
    EXPECT_EQ(cycle.Tc_Values.back(), 0);
}

TEST(Sterilizer_Cycle_Reader, panel_lines_are_one_second_apart_from_the_start_time) {
    Temp_App_Dir app;
    QStringList lines{kPanel_Section};
    lines << Panel_Header(QStringLiteral("150324"), QStringLiteral("235950"));
    // 600 lines with comma decimals and controller temperatures cycling through 100 to 129.
    // Data_Text puts each sample after its running time: the first at 23:59:50, the 600th 599 s
    // later at 00:09:49.
    for (int i = 0; i < 600; ++i)
        lines << QStringLiteral("01 %1 02,05 %2 02,04").arg(100 + i % 30).arg(QStringLiteral("121,1"));
    lines << QStringLiteral("[052-Cycle events]") << QStringLiteral("0083-Start sterilizing: 23:59:55") << QString();
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle, Cycle_Choice::First, QStringLiteral("AB12.VRK")), Read_Outcome::Read);
    EXPECT_EQ(cycle.File_Kind, 2);
    EXPECT_EQ(cycle.Stored_Samples(), 600);
    EXPECT_FLOAT_EQ(cycle.Pc_Values[0], 2.05f);
    EXPECT_FLOAT_EQ(cycle.Tr_Values[599], 121.1f);
    EXPECT_FLOAT_EQ(cycle.Tc_Values[599], float(100 + 599 % 30));
    // Data_Text lines are split at CR LF: the first is text 532, the samples start at index 14,
    // and section 052 follows the last sample.
    const QStringList shown = Data_Text(cycle).split(QStringLiteral("\r\n"));
    EXPECT_EQ(shown[0], Get_Text(532));
    EXPECT_EQ(shown[2], QStringLiteral("Factory type number: F002"));
    EXPECT_EQ(shown[14], QStringLiteral("23:59:50 01 100 02,05 121,1 02,04"));
    // The running time crosses midnight with the samples.
    EXPECT_EQ(shown[14 + 599], QStringLiteral("00:09:49 01 129 02,05 121,1 02,04"));
    EXPECT_EQ(shown[14 + 600], QStringLiteral("[052-Cycle events]"));
    // Events_Text keeps the event line and the empty line after it, each ended by CR LF.
    EXPECT_EQ(Events_Text(cycle), QStringLiteral("0083-Start sterilizing: 23:59:55\r\n\r\n"));
    // The description, operator, result and F0 come from the header that Panel_Header writes.
    EXPECT_EQ(cycle.Cycle_Description, QStringLiteral("Prion 134"));
    EXPECT_EQ(cycle.Cycle_Operator, QStringLiteral("ANNA"));
    EXPECT_EQ(cycle.Cycle_Result, 1);
    EXPECT_EQ(cycle.F0_Value, 12);
    EXPECT_EQ(cycle.Cycle_Start_Time, 23 * 3600 + 59 * 60 + 50);
}

TEST(Sterilizer_Cycle_Reader, header_values_read_by_position_with_their_defaults) {
    Temp_App_Dir app;
    struct Case {
        int position;  // of a section 051 header line, from 1
        const char* line;
        QDate date;
        int start_time;
        float temperature;
        float f0;
        QString machine;
    } cases[] = {
        {3, "Date: 010130", QDate(2030, 1, 1), 36000, 121, 12, "F002"},
        {3, "Date: 10324", QDate(2024, 3, 1), 36000, 121, 12, "F002"},
        {3, "Date 150324", kDate_Zero, 36000, 121, 12, "F002"},
        {4, "Time: 93015", QDate(2024, 3, 15), 9 * 3600 + 30 * 60 + 15, 121, 12, "F002"},
        {4, "Time: 15", QDate(2024, 3, 15), 15, 121, 12, "F002"},
        {4, "Time 100000", QDate(2024, 3, 15), 0, 121, 12, "F002"},
        {11, "Sterilizing temperature: N.A.(-1)", QDate(2024, 3, 15), 36000, -1, 12, "F002"},
        {11, "Sterilizing temperature: N.A.", QDate(2024, 3, 15), 36000, -1, 12, "F002"},
        {11, "Sterilizing temperature: 121,5 °C", QDate(2024, 3, 15), 36000, 121.5f, 12, "F002"},
        {11, "Sterilizing temperature 121", QDate(2024, 3, 15), 36000, 0, 12, "F002"},
        {12, "F0: N.A.", QDate(2024, 3, 15), 36000, 121, -1, "F002"},
        {12, "F0 12", QDate(2024, 3, 15), 36000, 121, -1, "F002"},
        {12, "F0: 15,25", QDate(2024, 3, 15), 36000, 121, 15.25f, "F002"},
        {1, "Factory type number F002", QDate(2024, 3, 15), 36000, 121, 12, "???"},
    };
    for (const Case& c : cases) {
        QStringList header = Panel_Header(QStringLiteral("150324"), QStringLiteral("100000"));
        header[c.position - 1] = QString::fromUtf8(c.line);
        Sterilizer_Cycle_State cycle;
        // Two complete sample lines give the two samples a usable cycle needs.
        Read_File(app, QStringList{kPanel_Section} + header + QStringList{"01 121.0 02.00 121.0 02.00", "01 122.0 02.00 121.0 02.00"},
                  cycle, Cycle_Choice::First, QStringLiteral("AB12.VRK"));
        EXPECT_EQ(cycle.Cycle_Date, c.date) << c.line;
        EXPECT_EQ(cycle.Cycle_Start_Time, c.start_time) << c.line;
        EXPECT_FLOAT_EQ(cycle.Steril_Temperature, c.temperature) << c.line;
        EXPECT_FLOAT_EQ(cycle.F0_Value, c.f0) << c.line;
        EXPECT_EQ(cycle.Cycle_Machine, c.machine) << c.line;
    }
}

// The header is written by QD_Header with -1 for the temperature, and the reader gives -1 back. F0
// still reads the header's 15.5.
TEST(Sterilizer_Cycle_Reader, the_network_attached_writer_s_bare_na_temperature_reads_as_minus_one) {
    Temp_App_Dir app;
    Sterilizer_Cycle_State cycle;
    QStringList lines{kQD_Section};
    lines << QD_Header(QStringLiteral("150324"), QStringLiteral("100000"), -1) << QD_Line("10:00:00", 20)
          << QD_Line("10:00:01", 21);
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    EXPECT_FLOAT_EQ(cycle.Steril_Temperature, -1);
    EXPECT_FLOAT_EQ(cycle.F0_Value, 15.5f);
}

// The file holds two cycles that differ only in the operator line, position 9, and their event
// lines. First and Last must each pick a whole cycle, header and events together.
TEST(Sterilizer_Cycle_Reader, a_work_order_file_shows_its_first_cycle_or_for_the_printing_its_last) {
    Temp_App_Dir app;
    QStringList lines;
    for (const char* operator_name : {"FIRST", "SECOND"}) {
        QStringList header = Panel_Header(QStringLiteral("150324"), QStringLiteral("100000"));
        header[8] = QStringLiteral("Machine Operator: ") + QLatin1String(operator_name);
        lines << kPanel_Section << header << "01 121.0 02.00 121.0 02.00" << "01 122.0 02.00 121.0 02.00"
              << "[052-Cycle events]" << QStringLiteral("event of ") + QLatin1String(operator_name);
    }
    Sterilizer_Cycle_State first, last;
    ASSERT_EQ(Read_File(app, lines, first, Cycle_Choice::First, QStringLiteral("AB12.VRK")), Read_Outcome::Read);
    ASSERT_EQ(Read_File(app, lines, last, Cycle_Choice::Last, QStringLiteral("AB12.VRK")), Read_Outcome::Read);
    EXPECT_EQ(first.Cycle_Operator, QStringLiteral("FIRST"));
    EXPECT_EQ(Events_Text(first), QStringLiteral("event of FIRST\r\n"));
    EXPECT_EQ(last.Cycle_Operator, QStringLiteral("SECOND"));
    EXPECT_EQ(Events_Text(last), QStringLiteral("event of SECOND\r\n"));
}

// No case has two full sample lines: nothing, only events, one sample, or two lines too short to
// be samples. The outcome is No_Usable_Cycle, and Sample_Count stays at 2 or below.
TEST(Sterilizer_Cycle_Reader, files_without_two_samples_hold_no_usable_cycle) {
    Temp_App_Dir app;
    const QStringList header = Panel_Header(QStringLiteral("150324"), QStringLiteral("100000"));
    struct Case {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"empty", {}},
        {"no data section", {"[052-Cycle events]", "0083-Start"}},
        {"one sample line", QStringList{kPanel_Section} + header + QStringList{"01 121.0 02.00 121.0 02.00"}},
        {"sample lines without a second blank", QStringList{kPanel_Section} + header + QStringList{"01 121.0", "01 122.0"}},
    };
    for (const Case& c : cases) {
        Sterilizer_Cycle_State cycle;
        EXPECT_EQ(Read_File(app, c.lines, cycle, Cycle_Choice::First, QStringLiteral("AB12.VRK")),
                  Read_Outcome::No_Usable_Cycle)
            << c.name;
        EXPECT_LE(cycle.Sample_Count, 2) << c.name;
    }
}

// Midnight to 09:00:00 is 32400 s, beyond the limit. The value 50 therefore holds for 30 s, zeros
// fill the rest, and the lines at 09:00:00 and 09:00:01 are dropped. Sample_Count equals
// kSterilizer_Sample_Limit while 24574 values are stored, one fewer as elsewhere.
TEST(Sterilizer_Cycle_Reader, samples_beyond_the_limit_are_dropped) {
    Temp_App_Dir app;
    QStringList lines{kQD_Section};
    lines << QD_Header(QStringLiteral("150324"), QStringLiteral("000000")) << QD_Line("00:00:00", 50)
          << QD_Line("09:00:00", 60) << QD_Line("09:00:01", 70);
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    EXPECT_EQ(cycle.Sample_Count, kSterilizer_Sample_Limit);
    EXPECT_EQ(cycle.Tc_Values.size(), size_t(24574));
    EXPECT_EQ(cycle.Tc_Values[29], 50);
    EXPECT_EQ(cycle.Tc_Values[30], 0);
}

// A time holding a letter and a line with only one value are both skipped and take no second, so
// the 51 at 10:00:01 follows 50 directly and their 99.0 appears nowhere in Data_Text.
TEST(Sterilizer_Cycle_Reader, qd_lines_that_cannot_be_placed_are_neither_shown_nor_stored) {
    Temp_App_Dir app;
    QStringList lines{kQD_Section};
    lines << QD_Header(QStringLiteral("150324"), QStringLiteral("100000")) << QD_Line("10:00:00", 50)
          << "01 10:0x:01 99.0 1.00 99.0 1.00" << "01 10:00:02 99.0" << QD_Line("10:00:01", 51);
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    EXPECT_EQ(cycle.Tc_Values, (std::vector<float>{50, 51}));
    EXPECT_FALSE(Data_Text(cycle).contains(QStringLiteral("99.0")));
    EXPECT_EQ(cycle.First_Sample_Time, 36000);
}

// Both golden downloads are written as AB12.VRK. The panel file reads as kind 2 with 11 event
// lines and the pcd file as kind 1 with none, each with 100 samples starting at 08:00:10 on 15
// March 2024.
TEST(Sterilizer_Cycle_Reader, the_golden_downloads_read_back) {
    Temp_App_Dir app;
    struct Case {
        const char* file;
        int kind;
        int stored;
        const char* machine;
        float temperature;
        int events;
        float first_tc, last_tc;
    } cases[] = {
        {"panel_sterilizer_cycle.txt", 2, 100, "F002", 134, 11, 62.0f, 87.0f},
        {"pcd_sterilizer_cycle.txt", 1, 100, "F001", 134, 0, 62.0f, 87.0f},
    };
    for (const Case& c : cases) {
        const QStringList lines = Read_Golden_Lines(QLatin1String(c.file));
        Sterilizer_Cycle_State cycle;
        ASSERT_EQ(Read_File(app, lines, cycle, Cycle_Choice::First, QStringLiteral("AB12.VRK")), Read_Outcome::Read) << c.file;
        EXPECT_EQ(cycle.File_Kind, c.kind) << c.file;
        EXPECT_EQ(cycle.Stored_Samples(), c.stored) << c.file;
        EXPECT_EQ(cycle.Cycle_Machine, QLatin1String(c.machine)) << c.file;
        EXPECT_EQ(cycle.Cycle_Date, QDate(2024, 3, 15)) << c.file;
        EXPECT_EQ(cycle.Cycle_Start_Time, 8 * 3600 + 10) << c.file;
        EXPECT_FLOAT_EQ(cycle.Steril_Temperature, c.temperature) << c.file;
        EXPECT_EQ(cycle.Event_Lines, c.events) << c.file;
        EXPECT_FLOAT_EQ(cycle.Tc_Values.front(), c.first_tc) << c.file;
        EXPECT_FLOAT_EQ(cycle.Tc_Values.back(), c.last_tc) << c.file;
    }
}

TEST(Sterilizer_Cycle_Reader, the_file_of_a_code_is_found_in_the_archive_ignoring_case) {
    Temp_App_Dir app;
    // The archive lies inside the temp directory, and the code's file is stored there in lower
    // case; a second copy sits beside the archive.
    Commesse_Directory = app.Path(QStringLiteral("archive"));
    const QStringList lines = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    Write_Cycle_File(app, QStringLiteral("archive/ab12.vrk"), lines);
    Write_Cycle_File(app, QStringLiteral("x.VRK"), lines);  // beside the archive, not in it

    struct Case {
        int source;
        const char* code;
        Read_Outcome outcome;
        QString path;
    } cases[] = {
        {0, "AB12", Read_Outcome::Read, app.Path(QStringLiteral("archive/ab12.vrk"))},
        {0, "../x", Read_Outcome::Not_Opened, Commesse_Directory + QStringLiteral("/../x.VRK")},
        {0, "CD34", Read_Outcome::Not_Opened, Commesse_Directory + QStringLiteral("/CD34.VRK")},
        {2, "AB12", Read_Outcome::Source_Not_Valid, QString()},
    };
    // Source 0 looks a code up as Commesse_Directory/<code>.VRK and matches "ab12.vrk" for "AB12".
    // "../x" is Not_Opened even though x.VRK lies at that path, and CD34 has no file. Source 2
    // gives Source_Not_Valid with no path. Each failure leaves Sample_Count at 0, and cycle.Path
    // names the path tried.
    for (const Case& c : cases) {
        Cycle_Request request;
        request.Source = c.source;
        request.Codice_Commessa = QLatin1String(c.code);
        Sterilizer_Cycle_State cycle;
        EXPECT_EQ(Read_Sterilizer_Cycle(request, cycle), c.outcome) << c.code;
        EXPECT_EQ(cycle.Path, c.path) << c.code;
        if (c.outcome != Read_Outcome::Read) {
            EXPECT_EQ(cycle.Sample_Count, 0) << c.code;
        }
    }
    // The Not_Opened message is text 248 with the path in parentheses, under a critical icon.
    // No_Usable_Cycle gives text 249 without a path, under an information icon.
    EXPECT_EQ(Read_Failure_Message(Read_Outcome::Not_Opened, QStringLiteral("/a/B.VRK")),
              Get_Text(248) + QStringLiteral(" (/a/B.VRK)"));
    EXPECT_EQ(Read_Failure_Icon(Read_Outcome::Not_Opened), Icon_Critical);
    EXPECT_EQ(Read_Failure_Message(Read_Outcome::No_Usable_Cycle, QString()), Get_Text(249));
    EXPECT_EQ(Read_Failure_Icon(Read_Outcome::No_Usable_Cycle), Icon_Information);
}

TEST(Sterilizer_Cycle_Reader, the_progress_bar_follows_the_bytes_read_up_to_100) {
    Temp_App_Dir app;
    // Scripted_Prompts records what the reader shows: one progress prompt titled from texts 4 and
    // 531, then its percentages.
    Scripted_Prompts prompts;
    QStringList lines{kQD_Section};
    lines << QD_Header(QStringLiteral("150324"), QStringLiteral("100000"));
    // 1000 lines one second apart from 10:00:00 are enough for ten progress updates. They must
    // rise, start at 8 or more and end between 95 and 100.
    for (int i = 0; i < 1000; ++i) lines << QD_Line(qPrintable(Seconds_Time_Text(36000 + i)), 100);
    Sterilizer_Cycle_State cycle;
    ASSERT_EQ(Read_File(app, lines, cycle), Read_Outcome::Read);
    EXPECT_EQ(prompts.Log(), QStringList{QStringLiteral("progress: %1/%2").arg(Get_Text(4), Get_Text(531))});
    const QList<int> percents = prompts.Progress_Percents();
    ASSERT_EQ(percents.size(), 10);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.first(), 8);
    EXPECT_LE(percents.last(), 100);
    EXPECT_GE(percents.last(), 95);
}

}  // namespace sterilizer_cycle_test
