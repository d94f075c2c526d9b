/*
 * Tests Read_Washer_Programs against a simulated plant panel. It should read the washer's whole
 * program table, decode program names, step names and step kinds into Washers[kWasher], and leave
 * that record alone when any read fails. Each test builds a Download_Plant and a
 * Download_Operator, writes words into the washer model, runs the reader, then checks the panel's
 * read log, the operator's windows and the record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/archive/washer_programs.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "download_support.h"

namespace washer_programs_test {

namespace {

constexpr int16_t kWasher = 1;

// Packs the text into eight 16-bit words, two characters per word with the first in the low byte.
// Positions past the end of the text are zero, so "AB" gives 0x4241 followed by seven zero words.
// Characters beyond the sixteenth are not written.
void Poke_Text(Washer_Model& washer, int address, const char* text) {
    for (int k = 0; k < 8; ++k) {
        const int low = 2 * k < static_cast<int>(std::strlen(text)) ? text[2 * k] : 0;
        const int high = 2 * k + 1 < static_cast<int>(std::strlen(text)) ? text[2 * k + 1] : 0;
        washer.Poke({2, address + k}, low | (high << 8));
    }
}

}  // namespace

TEST(Washer_Programs, the_whole_table_is_read_in_39_reads_and_decoded_into_the_record) {
    Download_Plant plant;
    Download_Operator operator_;
    Washer_Model& washer = plant.Washer();
    Poke_Text(washer, 10400, "FOURTEEN");
    Poke_Text(washer, 60000, "FIFTEEN");
    // Program p starts at 2000 + 600 * p for p up to 14, and at 60000 + 600 * (p - 15) from
    // program 15 on. Step s sits at program start + 24 + 24 * s. For program 63, step 23 this
    // gives 60000 + 28800 + 24 + 552 = 89376.
    Poke_Text(washer, 89376, "AB");  // step 23 of program 63
    // A step's kind is the word just after its eight name words.
    washer.Poke({2, 89384}, 3);
    Poke_Text(washer, 60000 + 24 * 6, "");  // step 5 of program 15: no name, kind 3
    washer.Poke({2, 60000 + 24 * 6 + 8}, 3);

    EXPECT_EQ(Read_Washer_Programs(kWasher), 0);

    QStringList reads;
    // Nine 1000-word reads from 2000 cover programs up to 14. Twenty-nine reads from 60000 plus
    // one 400-word read end at 89399, the last word of program 63 (60000 + 600 * 49 - 1). That
    // makes 39 reads in all.
    for (int k = 0; k < 9; ++k) reads << QStringLiteral("2:%1+1000").arg(2000 + 1000 * k);
    for (int k = 0; k < 29; ++k) reads << QStringLiteral("2:%1+1000").arg(60000 + 1000 * k);
    reads << "2:89000+400";
    EXPECT_EQ(plant.panel.Reads, reads);
    EXPECT_EQ(operator_.Windows(), QStringList{Get_Text(344.5) + " 39/39"});

    const Washer_Record& record = Washers[kWasher];
    EXPECT_TRUE(record.Programs_Loaded);
    // These names are poked nowhere in this test, so they come from the washer model's own table.
    EXPECT_EQ(record.Programs[1].Name, "INSTRUMENTS");
    EXPECT_EQ(record.Programs[14].Name, "FOURTEEN");
    EXPECT_EQ(record.Programs[15].Name, "FIFTEEN");
    EXPECT_EQ(record.Programs[1].Steps[3].Name, "DISINFECTION");
    EXPECT_EQ(record.Programs[1].Steps[3].Kind, 2);
    EXPECT_EQ(record.Programs[63].Steps[23].Name, "AB");
    EXPECT_EQ(record.Programs[63].Steps[23].Kind, 3);
    EXPECT_EQ(record.Programs[15].Steps[5].Name, Get_Text(409.5));
    EXPECT_EQ(record.Programs[64].Name, "???");  // not on the panel
}

TEST(Washer_Programs, a_step_without_a_name_is_named_by_its_kind) {
    Download_Plant plant;
    Download_Operator operator_;
    const int step_0 = 2000 + 600 * 5 + 24;  // program 5, step 0
    const struct {
        int kind;
        QString name;
    } cases[] = {{1, Get_Text(407.5)}, {2, Get_Text(408.5)}, {3, Get_Text(409.5)},
                 {4, Get_Text(410.5)}, {0, Get_Text(209)},   {5, Get_Text(209)}};
    for (size_t s = 0; s < std::size(cases); ++s) {
        Poke_Text(plant.Washer(), step_0 + 24 * static_cast<int>(s), "");
        plant.Washer().Poke({2, step_0 + 24 * static_cast<int>(s) + 8}, cases[s].kind);
    }
    ASSERT_EQ(Read_Washer_Programs(kWasher), 0);
    for (size_t s = 0; s < std::size(cases); ++s)
        EXPECT_EQ(Washers[kWasher].Programs[5].Steps[s].Name, cases[s].name) << cases[s].kind;
    // The panel's own names for the unnamed steps of program 2 are the kinds' texts as well.
    EXPECT_EQ(Washers[kWasher].Programs[2].Steps[0].Name, Get_Text(407.5));
}

TEST(Washer_Programs, a_failed_read_leaves_the_record_untouched) {
    // Fails the first read and the last one, the 39th, so both the start and the end of the
    // download are covered.
    for (int failing_read : {1, 39}) {
        Download_Plant plant;
        Download_Operator operator_;
        plant.Washer().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, failing_read);
        EXPECT_EQ(Read_Washer_Programs(kWasher), 1);
        EXPECT_FALSE(Washers[kWasher].Programs_Loaded);
        EXPECT_EQ(Washers[kWasher].Programs[1].Name, "???");
        EXPECT_FALSE(operator_.Any_Window_Open());
        // Reading stops at the failed read, so the read count equals that read's number.
        EXPECT_EQ(plant.panel.Reads.size(), failing_read);
    }
}

}  // namespace washer_programs_test
