/*
 * Tests the text sections built from a washer's downloaded image: the cycle section's header and
 * sample lines and its saving window, the events section when the image ends inside an event, and
 * the consumptions section. All input passes through globals. One_Washer sets the language, washer
 * table and decimal separator, and the image goes into Panel_Words, before a section function
 * reads them.
 */
#include <gtest/gtest.h>

#include "core/archive/washer_sections.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/links/panel_words.h"
#include "core/settings/machine_tables.h"
#include "download_support.h"

namespace washer_sections_test {

namespace {

// One washer at 127.0.0.31 with the given temperature factor, English texts.
void One_Washer(double temperature_factor) {
    Language = 1;
    Washer_Count = 1;
    Washers[1].IP_Address = QStringLiteral("127.0.0.31");
    Washers[1].Temperature_Factor = temperature_factor;
    Set_Decimal_Separator(QStringLiteral("."));
}

// The image of a cycle of `samples` samples, each at 14:05:07 with temperatures 935, -5, 0, 1000,
// pressures 5 and 120, conductivity 150, and header words 41 and 38 as given.
void Fill_Cycle_Image(int samples, int16_t status) {
    // Panel_Words is 1-based: the header words come first, then sample s starts at word
    // kWasher_Header_Words + 1 + kWasher_Sample_Words * s.
    Panel_Words.Redim(1, kWasher_Header_Words + kWasher_Sample_Words * samples);
    // Words 35 to 37 carry the cycle's start, shown below as date 050324 and time 103045.
    Panel_Words.Set(35, 503);
    Panel_Words.Set(36, 2410);
    Panel_Words.Set(37, 3045);
    Panel_Words.Set(38, status);
    Panel_Words.Set(41, 9399);
    Panel_Words.Set(44, 1200);
    for (int s = 0; s < samples; ++s) {
        const int first = kWasher_Header_Words + 1 + kWasher_Sample_Words * s;
        // The sample's time words 1405 and 7 give 14:05:07. The temperatures are scaled by the
        // washer's factor. The pressures 5 and 120 appear as 00.05 and 01.20, and conductivity
        // prints as is.
        const int16_t words[] = {0, 1405, 7, 935, -5, 0, 1000, 5, 120, 150};
        for (int k = 0; k < kWasher_Sample_Words; ++k) Panel_Words.Set(first + k, words[k]);
    }
}

}  // namespace

// Status bit 0x10 adds the conductivity column and bit 0x20 the two pressures; 0x30 gives
// pressures then conductivity. With factor 0.1 the temperature 935 prints as 093.5; with factor
// 1.0 it prints as 935.0.
TEST(Washer_Sections, the_status_word_chooses_the_optional_sample_columns) {
    const struct {
        int16_t status;
        double factor;
        QString line;
    } cases[] = {
        {0, 0.1, "01 14:05:07 093.5 -000.5 000.0 100.0"},
        {0x30, 0.1, "01 14:05:07 093.5 -000.5 000.0 100.0 00.05 01.20 150"},
        {0x10, 0.1, "01 14:05:07 093.5 -000.5 000.0 100.0 150"},
        {0x20, 1.0, "01 14:05:07 935.0 -005.0 000.0 1000.0 00.05 01.20"},
    };
    for (const auto& c : cases) {
        Temp_App_Dir app;
        Download_Operator operator_;
        One_Washer(c.factor);
        Fill_Cycle_Image(1, c.status);
        const QStringList lines = Washer_Cycle_Section(1, true).Lines;
        // One title line, sixteen header lines, the single sample line and one closing line.
        ASSERT_EQ(lines.size(), 1 + 16 + 1 + 1);
        EXPECT_EQ(lines[3], "Date of cycle beginnig: 050324");
        EXPECT_EQ(lines[4], "Time of cycle beginnig: 103045");
        EXPECT_EQ(lines[11], "Disinfecting temperature: 093 \u00B0C");
        EXPECT_EQ(lines[12], "Disinfecting time: 1200 s");
        EXPECT_EQ(lines[15], "Instrument washers status: " + QString::number(c.status));
        EXPECT_EQ(lines[17], c.line) << c.status;
    }
}

// With 30 samples the window advances three times, so it ends at 3/3.
TEST(Washer_Sections, the_saving_window_steps_after_samples_5_15_and_25) {
    Temp_App_Dir app;
    Download_Operator operator_;
    One_Washer(0.1);
    Fill_Cycle_Image(30, 0);
    EXPECT_EQ(Washer_Cycle_Section(1, true).Lines.size(), 1 + 16 + 30 + 1);
    EXPECT_EQ(operator_.Windows(), QStringList{Get_Text(346) + " 3/3"});
}

TEST(Washer_Sections, an_image_ending_inside_a_change_of_operator_ends_the_events_with_unknown_names) {
    Temp_App_Dir app;
    One_Washer(0.1);
    // A start of phase, then a change of operator whose name slots end after 8 words: the second
    // text runs past the end of the image.
    const int16_t words[] = {9630, 1005, 40, 3, 12130, 1006, 7, 103, 'A' | ('N' << 8), 'N' | ('A' << 8), 0, 0,
                             0,    0,    0,  0};
    Panel_Words.Redim(1, static_cast<int>(std::size(words)));
    for (size_t k = 0; k < std::size(words); ++k) Panel_Words.Set(static_cast<int64_t>(k) + 1, words[k]);
    Washers[1].Programs[2].Steps[3].Name = QStringLiteral("RINSE");
    // Both events print step name RINSE because Downloaded_Program selects program 2, whose step 3
    // it is.
    Washers[1].Downloaded_Program = 2;

    const QStringList lines = Washer_Events_Section(1).Lines;
    EXPECT_EQ(lines, (QStringList{"[054-Cycle events]", "0096-Start phase: 10:05:30 \"RINSE\" 040",
                                  "0121-Chamge operator: 10:06:30 \"RINSE\" 007 ANNA ????", ""}))
        << lines.join(u'|').toStdString();
}

TEST(Washer_Sections, consumptions_end_at_the_first_step_of_kind_zero) {
    Temp_App_Dir app;
    One_Washer(0.1);
    Washers[1].Downloaded_Program = 2;
    Panel_Words.Redim(1, kWasher_Step_Records * kWasher_Step_Record_Words);
    // An all-zero image makes the first step kind 0, so the section holds only its title and
    // closing line.
    EXPECT_EQ(Washer_Consumptions_Section(1).Lines, (QStringList{"[055-Cycle consumptions]", ""}));

    // Giving every record kind 4 means no step ends the list, which yields 24 step lines between
    // the title and the closing line.
    for (int r = 0; r < kWasher_Step_Records; ++r) Panel_Words.Set(1 + kWasher_Step_Record_Words * r, 4);
    const QStringList lines = Washer_Consumptions_Section(1).Lines;
    EXPECT_EQ(lines.size(), 1 + 24 + 1);
    EXPECT_TRUE(lines[1].startsWith("04 - : ---,----,")) << lines[1].toStdString();
}

}  // namespace washer_sections_test
