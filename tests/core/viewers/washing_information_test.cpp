/*
 * Checks Washing_Information_Of, which turns a washer cycle state and a washing report into the
 * strings and colour shown on the information tab. The tests cover zero padding of short values,
 * the verdict text and colour chosen by program and result, and the job code and full-year dates
 * taken from a report filled by Fill_Washing_Report.
 */
#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "core/viewers/washing_information.h"
#include "support/temp_app_dir.h"

namespace washing_information_test {

TEST(Washing_Information, short_values_are_padded_as_the_tab_shows_them) {
    Temp_App_Dir app;
    Washer_Cycle_State cycle;
    cycle.Disinfection_Temperature = 93;
    cycle.Disinfection_Time = 5;
    cycle.Cycle_A0_Control = 1234;
    cycle.Cycle_A0_Recorder = 0;
    const Washing_Information info = Washing_Information_Of(cycle, Washing_Report());
    // Time is padded to two digits and A0 values to five, so 5 gives "05 s", 1234 gives "01234"
    // and 0 gives "00000".
    EXPECT_EQ(info.Tempo_Disinfezione, QStringLiteral("05 s"));
    EXPECT_EQ(info.A0_Controllo, QStringLiteral("01234"));
    EXPECT_EQ(info.A0_Registrazione, QStringLiteral("00000"));
    EXPECT_EQ(info.Temp_Disinfezione, QStringLiteral("93 °C"));
    // Dates and times never read show as midnight.
    EXPECT_EQ(info.Start_Date, QStringLiteral("00:00:00"));
    EXPECT_EQ(info.Stop_Time, QStringLiteral("00:00:00"));
}

TEST(Washing_Information, the_verdict_field_is_green_red_or_yellow) {
    Temp_App_Dir app;
    // Language is a global, so the texts checked here depend on its value 1, which stays set for
    // tests that run after this one.
    Language = 1;
    struct Case {
        const char* program;
        int result;
        const char* verdict;
        std::uint32_t color;
    } cases[] = {
        {"THERMAL TEST", 1, "Test OK", 0xFF00},       {"Thermal tEsT", 2, "Test FAILED", 0xFF},
        {"Instruments", 1, "Cycle OK", 0xFF00},       {"Instruments", 2, "Cycle FAILED", 0xFF},
        {"THERMAL TEST", 0, "????", 0xFFFF},
    };
    for (const Case& c : cases) {
        Washer_Cycle_State cycle;
        cycle.Cycle_Description = QLatin1String(c.program);
        cycle.Cycle_Result = c.result;
        const Washing_Information info = Washing_Information_Of(cycle, Washing_Report());
        EXPECT_EQ(info.Verdict, QLatin1String(c.verdict)) << c.program << c.result;
        EXPECT_EQ(info.Verdict_Color, c.color) << c.program << c.result;
    }
}

TEST(Washing_Information, the_work_order_is_the_reports_and_dates_are_written_in_full) {
    Temp_App_Dir app;
    Washer_Cycle_State cycle;
    cycle.Cycle_Date = QDate(2024, 3, 15);
    cycle.Cycle_Start_Time = 10 * 3600 + 5;
    Washing_Report report;
    Cycle_Request request;
    request.Source = 1;
    request.Filename = QStringLiteral("/archive/sub/MM0001.LAV");
    // The job code comes from the file name in the report, so "MM0001.LAV" gives "MM0001"; the tab
    // writes the year in four digits.
    Fill_Washing_Report(report, cycle, request);
    const Washing_Information info = Washing_Information_Of(cycle, report);
    EXPECT_EQ(info.Commessa, QStringLiteral("MM0001"));
    EXPECT_EQ(info.Start_Date, QStringLiteral("15/03/2024"));
    // 10 * 3600 + 5 seconds is 10:00:05.
    EXPECT_EQ(info.Start_Time, QStringLiteral("10:00:05"));
}

}  // namespace washing_information_test
