/*
 * Checks the text side of network-attached cycle files: how a name pattern takes a cycle number,
 * how events, samples and header lines are spelled, how a clock time is read from a local date
 * column, and when two sets of stored lines count as one cycle. Most tests build a Temp_App_Dir
 * and set the global Language and decimal separator first, because the texts and number formats
 * read that shared state. Cycle_File_Lines puts header, sample and event lines together as an
 * import would, so Same_QD_Cycle can be checked on whole files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/archive/archive_writer.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_report.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "support/temp_app_dir.h"

namespace qd_cycle_file_test {

// Each run of '0' in a pattern takes digits of the cycle: 'AI000' with 7 pads to 'AI007', while
// 12345 overflows the run to 'AI12345'. With two runs, as in '0-0' with 1234, the last run takes
// the last digit and the first takes the rest, giving '123-4'. A minus sign goes before the whole
// name, and a pattern with no '0', such as 'Report' or 'AI1', comes back unchanged.
TEST(QD_Cycle_File, file_name_patterns_fill_their_digit_places_and_keep_their_letters) {
    struct Case {
        const char* pattern;
        int64_t cycle;
        const char* name;
    } cases[] = {
        {"Report0", 57, "Report57"}, {"AI0", 57, "AI57"},     {"AI000", 7, "AI007"},   {"AI000", 12345, "AI12345"},
        {"R00X", 1234, "R1234X"},    {"0-0", 1234, "123-4"},  {"AI0", 0, "AI0"},       {"AI0", -5, "-AI5"},
        {"Report", 57, "Report"},    {"AI1", 57, "AI1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format_Cycle_Pattern(c.cycle, c.pattern).toStdString(), c.name) << c.pattern << " " << c.cycle;
    // The XML file name is the filled pattern with '.XML' added.
    EXPECT_EQ(QD_XML_File_Name(57, "Report0"), QStringLiteral("Report57.XML"));
}

TEST(QD_Cycle_File, event_texts_name_the_event_the_phase_and_the_alarm) {
    Temp_App_Dir app;
    // Event texts come from the text table in the language set here, so the expected strings below
    // are the English ones.
    Language = 1;
    // Builds an event holding only the fields the text reads, leaving the rest at their defaults.
    const auto text = [](int16_t id, int16_t phase = 0, int16_t alarm = 0, const QString& alarm_text = {}) {
        QD_Event event;
        event.Event_ID = id;
        event.Phase = phase;
        event.Alarm = alarm;
        event.Alarm_Text = alarm_text;
        return QD_Event_Text(event);
    };
    // Text ids for events 0 to 8; the -1 marks event 3, a phase change, which is checked below
    // together with its phase.
    const double plain[] = {530.5, 531.5, 532.5, -1, 533.5, 534.5, 535.5, 536.5, 537.5};
    for (int16_t id = 0; id <= 8; ++id) {
        if (plain[id] < 0) continue;
        EXPECT_EQ(text(id), Get_Text(plain[id])) << id;
    }
    // Event 9 is an alarm: its number and alarm text go into the pattern, and an empty alarm text
    // still leaves the brackets.
    EXPECT_EQ(text(9, 0, 12, "Door open"), QStringLiteral("Alarm: 12 (Door open)"));
    EXPECT_EQ(text(9, 0, 4), QStringLiteral("Alarm: 4 ()"));
    EXPECT_EQ(text(10), QStringLiteral("???"));
    EXPECT_EQ(text(-1), QStringLiteral("???"));

    const QString change = Get_Text(479.5) + QStringLiteral(" --> ");
    const struct {
        int16_t phase;
        double text;
    } phases[] = {{0, 538.5}, {1, 539.5}, {2, 542.5}, {3, 543.5}, {4, 544.5}, {5, 545.5}, {6, 546.5}, {999, 548.5}};
    for (const auto& p : phases) EXPECT_EQ(text(3, p.phase), change + Get_Text(p.text)) << p.phase;
    EXPECT_EQ(text(3, 7), change + QStringLiteral("??? (7)"));
    EXPECT_EQ(text(3, 2), QStringLiteral("Chamge of phase --> Steam inlet"));
}

TEST(QD_Cycle_File, sample_and_event_lines_use_fixed_patterns_and_the_decimal_separator) {
    Temp_App_Dir app;
    Language = 1;
    // The separator is shared state and is read when each line is built.
    Set_Decimal_Separator(".");
    const QD_Sample sample{"10:15:31", 121.3, 2.1, 121.1, 2.09};
    // Temperatures show one decimal; pressures show two integer digits and two decimals, so 2.1
    // becomes '02.10'.
    EXPECT_EQ(QD_Sample_Line(sample), QStringLiteral("01 10:15:31 121.3 02.10 121.1 02.09"));

    QD_Event event;
    event.Event_ID = 9;
    event.Alarm = 12;
    event.Alarm_Text = "Door open";
    // Only the time part of the local column is kept: 10:15:31 is 36931 seconds, printed back as
    // '10:15:31'.
    event.Time_Seconds = Local_Time_Seconds("14/05/2024 10:15:31");
    event.TE22 = 98.25;
    event.PT11 = 1.013;
    // The event id takes four digits; TE22 shows one decimal (98.25 as '98.3') and PT11 shows two
    // (1.013 as '1.01').
    EXPECT_EQ(QD_Event_Line(event), QStringLiteral("0009-Alarm: 12 (Door open): 10:15:31 98.3 1.01"));

    // Changing only the separator changes only the decimal marks, not the field widths.
    Set_Decimal_Separator(",");
    EXPECT_EQ(QD_Sample_Line(sample), QStringLiteral("01 10:15:31 121,3 02,10 121,1 02,09"));
    EXPECT_EQ(QD_Event_Line(event), QStringLiteral("0009-Alarm: 12 (Door open): 10:15:31 98,3 1,01"));
}

// Local_Time_Seconds reads the hh:mm:ss characters after the date and counts seconds from
// midnight; 25:00:00 gives 90000 s, less a day's 86400, so 3600.
TEST(QD_Cycle_File, event_times_come_from_the_time_characters_of_the_local_column) {
    EXPECT_EQ(Local_Time_Seconds("14/05/2024 10:15:31"), 10 * 3600 + 15 * 60 + 31);
    EXPECT_EQ(Local_Time_Seconds("14/05/2024 00:00:07"), 7);
    EXPECT_EQ(Local_Time_Seconds("14/05/2024 25:00:00"), 3600);  // past midnight wraps round
    // A non-digit in the time, a missing time or an empty column each give zero rather than an
    // error.
    EXPECT_EQ(Local_Time_Seconds("14/05/2024 1x:15:31"), 0);
    EXPECT_EQ(Local_Time_Seconds("14/05/2024"), 0);
    EXPECT_EQ(Local_Time_Seconds(""), 0);
}

// Header lines come in a fixed order of twelve, with the address and work order code passed in,
// and the operator shown as 'N.A.' when the report sets none.
TEST(QD_Cycle_File, header_lines_show_result_temperature_operator_and_f0) {
    Temp_App_Dir app;
    Language = 1;
    Set_Decimal_Separator(",");
    QD_Report report;
    report.Serial = "0007";
    report.Cycle_Number = 57;
    report.Program_Number = 3;
    report.Program = "Prion";
    report.Start_Date = "140524";
    report.Start_Time = "101500";
    report.End_Date = "140524";
    report.End_Time = "110231";
    report.Ster_Temp = 134.5f;
    report.Cycle_Ok = true;
    report.F0 = 12.75;
    // 134.5 and 12.75 are written with the ',' separator set above.
    EXPECT_EQ(QD_Header_Lines(report, "127.168.1.20", "ZZ000700057"),
              (QStringList{"Factory type number: 0007", "Address: 127.168.1.20", "Date of cycle beginnig: 140524",
                           "Time of cycle beginnig: 101500", "End cycle data: 140524", "End cycle hour: 110231",
                           "Work Order Code: ZZ000700057", "PLC Cycle number: 3 - Prion", "Machine Operator: N.A.",
                           "Sterilizing result: 1 - Cycle OK", "Sterilizing temperature: 134,5 \u00B0C", "F0: 12,75"}));

    // A failed cycle and a negative temperature and F0 change only the last three lines, checked
    // at positions 9 to 11.
    report.Cycle_Ok = false;
    report.Ster_Temp = -1;
    report.F0 = -1;
    const QStringList lines = QD_Header_Lines(report, "127.168.1.20", "ZZ000700057");
    EXPECT_EQ(lines[9], QStringLiteral("Sterilizing result: 0 - Cycle FAILED"));
    EXPECT_EQ(lines[10], QStringLiteral("Sterilizing temperature: N.A."));
    EXPECT_EQ(lines[11], QStringLiteral("F0: N.A."));
}

namespace {

// The plain lines of a cycle file as the import writes them, in the language and with the decimal
// separator in force.
QStringList Cycle_File_Lines(const QD_Report& report, const QList<QD_Sample>& samples) {
    // Section 100 wraps the header lines, the sample lines follow, and a blank line ends the
    // samples.
    QStringList lines = Section_Block(100, QD_Header_Lines(report, "127.168.1.20", "ZZ000700057")).Lines;
    for (const QD_Sample& sample : samples) lines.append(QD_Sample_Line(sample));
    lines.append(QString());
    // One event, id 8 at 36000 s (10:00:00), goes under section 101.
    QD_Event event;
    event.Event_ID = 8;
    event.Time_Seconds = 36000;
    return lines + Section_Block(101, {QD_Event_Line(event)}).Lines;
}

}  // namespace

TEST(QD_Cycle_File, a_cycle_is_the_same_by_its_recorded_times_and_samples_whatever_the_language) {
    Temp_App_Dir app;
    QD_Report report;
    report.Serial = "0007";
    report.Cycle_Number = 57;
    report.Start_Date = "140524";
    report.Start_Time = "101500";
    report.End_Date = "140524";
    report.End_Time = "110231";
    const QList<QD_Sample> samples{{"10:15:31", 121.3, 2.1, 121.1, 2.09}, {"10:15:32", 121.5, 2.11, 121.2, 2.1}};
    Language = 1;
    Set_Decimal_Separator(".");
    // The first import, in English with '.', is the reference that each case is compared with.
    const QStringList stored = Cycle_File_Lines(report, samples);

    struct Case {
        const char* name;
        std::function<void(QD_Report&, QList<QD_Sample>&)> change;
        bool same;
    } cases[] = {
        {"imported again", [](QD_Report&, QList<QD_Sample>&) {}, true},
        {"in Italian with a decimal comma", [](QD_Report&, QList<QD_Sample>&) { Language = 0; Set_Decimal_Separator(","); }, true},
        {"started a second later", [](QD_Report& r, QList<QD_Sample>&) { r.Start_Time = "101501"; }, false},
        {"started another day", [](QD_Report& r, QList<QD_Sample>&) { r.Start_Date = "150524"; }, false},
        {"ended later", [](QD_Report& r, QList<QD_Sample>&) { r.End_Time = "110232"; }, false},
        {"another serial", [](QD_Report& r, QList<QD_Sample>&) { r.Serial = "0008"; }, false},
        {"one sample differs", [](QD_Report&, QList<QD_Sample>& s) { s[1].PT16 = 2.2; }, false},
        {"one sample more", [](QD_Report&, QList<QD_Sample>& s) { s.append(s.last()); }, false},
    };
    for (const Case& c : cases) {
        // Language and separator are reset each time because the Italian case changes both
        // globals, and every case must start from the reference settings.
        Language = 1;
        Set_Decimal_Separator(".");
        QD_Report later_report = report;
        QList<QD_Sample> later_samples = samples;
        c.change(later_report, later_samples);
        const QStringList later = Cycle_File_Lines(later_report, later_samples);
        // Both orders are checked, so sameness must not depend on which file is the stored one.
        EXPECT_EQ(Same_QD_Cycle(stored, later), c.same) << c.name;
        EXPECT_EQ(Same_QD_Cycle(later, stored), c.same) << c.name;
    }
    // Lines that hold no cycle are the same as nothing, not even as themselves.
    for (const QStringList& no_cycle : {QStringList{}, QStringList{"earlier import"}, stored.mid(0, 5)}) {
        // Lines with no full cycle, even the first five lines of a real one, match neither the
        // stored file nor themselves.
        EXPECT_FALSE(Same_QD_Cycle(no_cycle, stored));
        EXPECT_FALSE(Same_QD_Cycle(no_cycle, no_cycle));
    }
}

}  // namespace qd_cycle_file_test
