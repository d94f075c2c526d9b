/*
 * Checks the text sections built from the panel word image: the cycle section, which takes its
 * program name and temperature from the configured sterilizer whose factory number matches the
 * image, and the events section, which turns each event record into one line. Each test sets the
 * shared Panel_Words and Language before building a section, and where needed the sterilizer table
 * too, so each case starts from the state it wrote itself.
 */
#include <gtest/gtest.h>

#include "core/archive/hakko_sections.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"
#include "download_support.h"

namespace hakko_sections_test {

namespace {

// The word image of a cycle with one sample, factory number "F7" and program `program`.
void Fill_Cycle_Image(int16_t program) {
    // The image is addressed from 1 and holds one header and one sample, so the cycle section has
    // exactly one sample line.
    Panel_Words.Redim(1, kHakko_Header_Words + kHakko_Sample_Words);
    // Low byte first: 'F' then '7', which the section reads as factory number "F7".
    Panel_Words.Set(7, static_cast<int16_t>('F' | ('7' << 8)));
    Panel_Words.Set(26, program);
    // The expected date 150323 and time 143005 are the digits of these three words, 1503, 2314 and
    // 3005, read in order.
    Panel_Words.Set(35, 1503);
    Panel_Words.Set(36, 2314);
    Panel_Words.Set(37, 3005);
    // Two sample words each hold 1215 and two hold 210; they appear as 121.5 and 02.10 in the line
    // "01 121.5 02.10 121.5 02.10".
    for (int k : {2, 5}) Panel_Words.Set(50 + 1 + k, 1215);
    for (int k : {3, 6}) Panel_Words.Set(50 + 1 + k, 210);
}

void Configure_Sterilizers(const std::vector<std::pair<QString, float>>& machines) {
    Sterilizer_Count = 0;
    for (const auto& [factory_number, temperature] : machines) {
        // The pre-increment fills the table from index 1, so "Cycle of N" names the Nth machine
        // given; only cycle 2 is defined on each.
        Sterilizer_Record& record = Sterilizers[++Sterilizer_Count];
        record.Factory_Number = factory_number;
        record.Cycles[2] = Cycle_Definition{QStringLiteral("Cycle of %1").arg(Sterilizer_Count), temperature};
    }
}

}  // namespace

TEST(Panel_Sterilizer_Sections, the_program_is_named_by_the_first_sterilizer_with_the_reported_factory_number) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, float>> sterilizers;
        int16_t program;
        QString cycle_line;
        QString temperature_line;
    } cases[] = {
        {"first of two matches", {{"F8", 121}, {"F7", 134}, {"F7", 121}}, 2, "2 - Cycle of 2", "134 \u00B0C"},
        {"no match", {{"f7", 134}, {"F7 ", 134}}, 2, "2 - ???", "??? \u00B0C"},
        {"program 31", {{"F7", 134}}, 31, "31 - ???", "??? \u00B0C"},
        {"program -1", {{"F7", 134}}, -1, "-1 - ???", "??? \u00B0C"},
        {"negative temperature", {{"F7", -1}}, 2, "2 - Cycle of 1", "N.A.(-1)"},
    };
    // A new temporary app directory and operator for each case keep one case's files and windows
    // out of the next.
    for (const Case& c : cases) {
        Temp_App_Dir app;
        Language = 1;
        Download_Operator operator_;
        Configure_Sterilizers(c.sterilizers);
        Fill_Cycle_Image(c.program);
        const QStringList lines = Hakko_Cycle_Section(true).Lines;
        // Fifteen lines: a first line, twelve header lines, the one sample line and a closing
        // empty line.
        ASSERT_EQ(lines.size(), 1 + 12 + 1 + 1) << c.what;
        EXPECT_EQ(lines[3], "Date of cycle beginnig: 150323") << c.what;
        EXPECT_EQ(lines[4], "Time of cycle beginnig: 143005") << c.what;
        EXPECT_EQ(lines[8], "PLC Cycle number: " + c.cycle_line) << c.what;
        EXPECT_EQ(lines[11], "Sterilizing temperature: " + c.temperature_line) << c.what;
        EXPECT_EQ(lines[13], "01 121.5 02.10 121.5 02.10") << c.what;
        EXPECT_EQ(lines[14], QString()) << c.what;
    }
}

TEST(Panel_Sterilizer_Sections, a_failed_cycle_says_so_in_its_result_line) {
    Temp_App_Dir app;
    Language = 1;
    Download_Operator operator_;
    Fill_Cycle_Image(2);
    // The flag is the cycle's result; false turns the result line at index 10 into the FAILED
    // text.
    EXPECT_EQ(Hakko_Cycle_Section(false).Lines[10], "Sterilizing result: 0 - Cycle FAILED");
}

TEST(Panel_Sterilizer_Sections, events_carry_their_text_time_and_values_and_a_change_of_operator_its_names) {
    Temp_App_Dir app;
    Language = 1;
    // 203 at 09:05:07; then 105, whose second name part lies beyond the end of the area.
    const int16_t words[] = {20307, 905, 1340, 210, 10559, 906, -5, -3,
                             'A' | ('N' << 8), 'N' | ('A' << 8), 0, 0, 0, 0};
    // 20307 and 905 give event 203 at 09:05:07, followed by 134.0 and 02.10; 10559 and 906 give
    // event 105 at 09:06:59, followed by -000.5 and -00.03.
    Panel_Words.Redim(1, static_cast<int>(std::size(words)));
    for (size_t k = 0; k < std::size(words); ++k) Panel_Words.Set(static_cast<int64_t>(k) + 1, words[k]);

    EXPECT_EQ(Hakko_Events_Section().Lines,
              (QStringList{"[052-Cycle events]", "0203-Chamge of phase --> STERILIZATION: 09:05:07 134.0 02.10",
                           "0105-Chamge operator: 09:06:59 -000.5 -00.03 ANNA ????", ""}));
}

TEST(Panel_Sterilizer_Sections, an_event_area_of_one_record_gives_one_event_line) {
    Temp_App_Dir app;
    Language = 1;
    Panel_Words.Redim(1, 4);
    // 8345 with 1030 gives event 83 at 10:30:45; the next two words give 134.0 and 02.10.
    Panel_Words.Set(1, 8345);
    Panel_Words.Set(2, 1030);
    Panel_Words.Set(3, 1340);
    Panel_Words.Set(4, 210);
    EXPECT_EQ(Hakko_Events_Section().Lines,
              (QStringList{"[052-Cycle events]", "0083-Start sterilizing: 10:30:45 134.0 02.10", ""}));
}

}  // namespace hakko_sections_test
