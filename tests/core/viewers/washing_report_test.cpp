/*
 * Checks Fill_Washing_Report, which fills a Washing_Report from a washer cycle state and the cycle
 * request. The tests cover the job code and barcode taken from a code or a file name, the verdict
 * text for test and normal programs, and the units and zero padding of values. They also check
 * every caption in the current language. Read_Cycle reads a real file through the fixtures, so the
 * last test checks fields exactly as they come out of the reader.
 */
#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/viewers/washing_report.h"
#include "viewer_fixtures.h"

namespace washing_report_test {

namespace {

Cycle_Request By_File(const QString& path) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = path;
    return request;
}

// Only the code is set; Source keeps its default value.
Cycle_Request By_Code(const QString& code) {
    Cycle_Request request;
    request.Codice_Commessa = code;
    return request;
}

Washer_Cycle_State Read_Cycle(const Temp_App_Dir& app) {
    QStringList lines{QStringLiteral("[053-Cycle Data]")};
    // Status 0x30 makes both lines carry pressures and conductivity; lines at 10:00:01 and
    // 10:00:03 give enough samples for Read.
    lines << Washer_Header(QStringLiteral("100000"), 0x30) << QStringLiteral("01 10:00:01 80.0 20.0 21.0 79.5 1 1 150")
          << QStringLiteral("01 10:00:03 80.0 20.0 21.0 79.5 1 1 150");
    Washer_Cycle_State cycle;
    EXPECT_EQ(Read_Washing_Cycle(By_File(Write_Cycle_File(app, QStringLiteral("MM7.LAV"), lines)), cycle),
              Read_Outcome::Read);
    return cycle;
}

}  // namespace

// The name is what follows the last "/" or "\\", and four characters are cut from its end:
// "MM.1.LAVX" has nine, leaving "MM.1.", while names of four characters or fewer leave an empty
// code. The barcode is the code between asterisks.
TEST(Washing_Report, the_job_code_is_the_code_or_the_file_name_less_its_extension) {
    Temp_App_Dir app;
    struct Case {
        Cycle_Request request;
        const char* code;
    } cases[] = {
        {By_File(QStringLiteral("D:\\Jobs\\MM00012.LAV")), "MM00012"},
        {By_File(QStringLiteral("/jobs/MM00012.LAV")), "MM00012"},
        {By_File(QStringLiteral("/jobs\\sub/MM00012.LAV")), "MM00012"},
        {By_File(QStringLiteral("MM00012.LAV")), "MM00012"},
        // Four characters are taken off whatever the name ends with.
        {By_File(QStringLiteral("/jobs/MM.1.LAVX")), "MM.1."},
        {By_File(QStringLiteral("/jobs/.LAV")), ""},
        {By_File(QStringLiteral("/jobs/AB")), ""},
        {By_Code(QStringLiteral("MM00099")), "MM00099"},
    };
    for (const Case& c : cases) {
        Washing_Report report;
        Fill_Washing_Report(report, Washer_Cycle_State(), c.request);
        EXPECT_EQ(report.Job_Code, QLatin1String(c.code)) << c.request.Filename.toStdString();
        EXPECT_EQ(report.Barcode, u'*' + QLatin1String(c.code) + u'*');
        EXPECT_TRUE(report.Barcode_Flag);
    }
    Washing_Report kept;
    kept.Job_Code = QStringLiteral("before");
    Cycle_Request other = By_Code(QStringLiteral("MM1"));
    // With Source 2, the request is expected to leave the job code as it was and clear the barcode
    // flag.
    other.Source = 2;
    Fill_Washing_Report(kept, Washer_Cycle_State(), other);
    EXPECT_EQ(kept.Job_Code, QStringLiteral("before"));
    EXPECT_FALSE(kept.Barcode_Flag);
}

TEST(Washing_Report, the_verdict_names_test_programs_in_any_letter_case) {
    Temp_App_Dir app;
    struct Case {
        const char* program;
        int result;
        double text;
    } cases[] = {
        {"Thermal test 93", 1, 331.5}, {"THERMAL TEST", 2, 332.5}, {"Instruments", 1, 331},
        {"Instruments", 2, 332},       {"Thermal test 93", 0, 209}, {"Instruments", 3, 209},
    };
    for (const Case& c : cases) {
        Washer_Cycle_State cycle;
        cycle.Cycle_Description = QLatin1String(c.program);
        cycle.Cycle_Result = c.result;
        Washing_Report report;
        Fill_Washing_Report(report, cycle, By_Code(QStringLiteral("MM1")));
        EXPECT_EQ(report.Verdict, Get_Text(c.text)) << c.program << " " << c.result;
    }
}

TEST(Washing_Report, values_are_written_with_their_units_and_patterns) {
    Temp_App_Dir app;
    Washer_Cycle_State cycle;
    cycle.Disinfection_Temperature = 93;
    // The time keeps all its digits ("300 s"), and A0 values are padded to at least five, so 3000
    // gives "03000" while 123456 stays whole.
    cycle.Disinfection_Time = 300;
    cycle.Cycle_A0_Control = 3000;
    cycle.Cycle_A0_Recorder = 123456;
    Washing_Report report;
    Fill_Washing_Report(report, cycle, By_Code(QStringLiteral("MM1")));
    EXPECT_EQ(report.Disinfection_Temp, QStringLiteral("93 °C"));
    EXPECT_EQ(report.Disinfection_Time, QStringLiteral("300 s"));
    EXPECT_EQ(report.A0_Control, QStringLiteral("03000"));
    EXPECT_EQ(report.A0_Recorder, QStringLiteral("123456"));
    // No header text is expected here; the last test sets Graph_Header and expects it copied.
    EXPECT_EQ(report.Header_Text, QString());
}

TEST(Washing_Report, a_read_cycle_fills_every_field_in_the_current_language) {
    Temp_App_Dir app;
    // Language and Graph_Header are globals and must be set before filling, since the captions and
    // header text are taken from them.
    Language = 1;
    Graph_Header = QStringLiteral("Ospedale Maggiore CSSD");
    const Washer_Cycle_State cycle = Read_Cycle(app);
    Washing_Report report;
    // Passing the cycle's own path gives job code "MM7" from "MM7.LAV". The dates come from header
    // date 150324 as "15/03/24", the stop time from end hour 110000 and the batch code from
    // Machine Cycle 17.
    Fill_Washing_Report(report, cycle, By_File(cycle.Path));
    EXPECT_EQ(report.Job_Code, QStringLiteral("MM7"));
    EXPECT_EQ(report.Start_Date, QStringLiteral("15/03/24"));
    EXPECT_EQ(report.Stop_Date, QStringLiteral("15/03/24"));
    EXPECT_EQ(report.Start_Time, QStringLiteral("10:00:00"));
    EXPECT_EQ(report.Stop_Time, QStringLiteral("11:00:00"));
    EXPECT_EQ(report.Machine, QStringLiteral("W001"));
    EXPECT_EQ(report.Cycle, QStringLiteral("ANAESTHESIA"));
    EXPECT_EQ(report.Batch_Code, QStringLiteral("Parcel code: 17"));
    EXPECT_EQ(report.Operator, QStringLiteral("ANNA BIANCHI"));
    EXPECT_EQ(report.Verdict, QStringLiteral("Cycle OK"));
    EXPECT_EQ(report.Header_Text, QStringLiteral("Ospedale Maggiore CSSD"));
    EXPECT_EQ(report.Disinfection_Temp, QStringLiteral("91 °C"));
    EXPECT_EQ(report.Disinfection_Time, QStringLiteral("16 s"));
    EXPECT_EQ(report.A0_Control, QStringLiteral("00259"));
    EXPECT_EQ(report.A0_Recorder, QStringLiteral("00254"));
    // Each caption is checked to be non-empty and equal to the text of its number, so a missing
    // text cannot pass as two empty strings matching.
    const std::pair<const QString*, double> captions[] = {
        {&report.Job_Caption, 142},          {&report.Start_Date_Caption, 349},
        {&report.Start_Time_Caption, 350},   {&report.Stop_Date_Caption, 349.5},
        {&report.Stop_Time_Caption, 350.5},  {&report.Machine_Caption, 402.5},
        {&report.Cycle_Caption, 306},        {&report.Operator_Caption, 338.5},
        {&report.Signature_Caption, 525.5},  {&report.Disinfection_Temp_Caption, 413.5},
        {&report.Disinfection_Time_Caption, 415.5}, {&report.A0_Control_Caption, 416.5},
        {&report.A0_Recorder_Caption, 417.5}, {&report.Result_Caption, 507},
    };
    for (const auto& [caption, number] : captions) {
        EXPECT_FALSE(caption->isEmpty()) << number;
        EXPECT_EQ(*caption, Get_Text(number)) << number;
    }
    // These two captions are spelled out, so the language in use is checked and not only the
    // lookup.
    EXPECT_EQ(report.Machine_Caption, QStringLiteral("Instrument washer"));
    EXPECT_EQ(report.Result_Caption, QStringLiteral("Washing result"));
}

}  // namespace washing_report_test
