/*
 * Checks how stored files are read back into plain lines and cut into cycles. Read_Archive_Lines
 * and Unscramble_Lines undo the scrambling, and Section_Number recognises a section line by its
 * start. First_Cycle takes the first data section of the listed numbers together with the sections
 * of its download that follow. Header_Value picks a header value by position. Test files are made
 * with the writer's Encode_Blocks, so the reader is checked against exactly what the writer
 * stores.
 */
#include <gtest/gtest.h>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/common/texts.h"
#include "support/temp_app_dir.h"

namespace archive_reader_test {

namespace {

// A stored file made by the real scrambler from plain lines.
QByteArray Stored(const QStringList& plain) { return Encode_Blocks({Archive_Block{plain}}); }

// Two downloads of sections 51 and 52 that differ in date, values and event, used back to back as
// one file.
const QStringList kPanel_Cycle_1 = {
    "[051-Cycle Data]", "Factory type number: F001", "Address: 3", "Date of cycle beginnig: 150323",
    "01 121.5 02.05 121.3 02.04", "", "[052-Cycle events]", "0083-Start sterilizing: 10:30:45 134.0 02.10", ""};
const QStringList kPanel_Cycle_2 = {
    "[051-Cycle Data]", "Factory type number: F001", "Address: 3", "Date of cycle beginnig: 160323",
    "01 120.0 02.00 120.0 02.00", "", "[052-Cycle events]", "0109-Regular end cycle: 11:00:00 050.0 00.10", ""};

}  // namespace

TEST(Archive_Reader, a_section_is_known_by_its_first_five_characters_only) {
    struct Case {
        const char* line;
        int number;
    } cases[] = {
        {"[050-Cycle Data]", 50}, {"[050-Dati Ciclo]", 50}, {"[100-", 100}, {"[028-Set]", 28},
        {"[05-Cycle Data]", -1},  {"[050]", -1},            {"[0a0-x]", -1},  {" [050-x]", -1},
        {"", -1},                 {"[050", -1},
    };
    // A section line has "[", three digits and "-" at its very start; the title after it is
    // ignored and may be empty, and any other line gives -1.
    for (const Case& c : cases) EXPECT_EQ(Section_Number(c.line), c.number) << c.line;
}

TEST(Archive_Reader, a_section_written_in_italian_is_found_by_a_reader_running_in_english) {
    Temp_App_Dir app;
    app.Write("AB12.VRK", Stored({"[028-Set strumenti]", "01 SET1", "", "[050-Dati Ciclo]", "Numero fabbrica: F001",
                                  "Indirizzo: 3", "Data inizio ciclo: 150323", "Ora inizio ciclo: 143005", "01 134.1 02.05",
                                  "12 012345", "", ""}));
    // Language 1 is set only after the Italian file is written; its sections are still found
    // because only their numbers are read.
    Language = 1;
    QStringList lines;
    QString error;
    ASSERT_TRUE(Read_Archive_Lines(app.Path("AB12.VRK"), lines, error));
    // The set section 028 comes first but is not in kSterilizer_Data_Sections, so the cycle starts
    // at 050.
    const auto cycle = First_Cycle(lines, kSterilizer_Data_Sections);
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->Data.Number, 50);
    // Line_Index counts from the file's first line: [028 at 0, its value and empty line at 1 and
    // 2, [050 at 3.
    EXPECT_EQ(cycle->Data.Line_Index, 3);
    // Positions count from 1 over the lines after the section line, so 1 is the factory number, 3
    // the date and 4 the time.
    EXPECT_EQ(Header_Value(cycle->Data, 1), QStringLiteral("F001"));
    EXPECT_EQ(Header_Value(cycle->Data, 3), QStringLiteral("150323"));
    EXPECT_EQ(Header_Value(cycle->Data, 4), QStringLiteral("143005"));
    // The data section keeps its closing empty lines, and with no other section after it nothing
    // follows.
    EXPECT_EQ(cycle->Data.Lines.mid(4), (QStringList{"01 134.1 02.05", "12 012345", "", ""}));
    EXPECT_TRUE(cycle->Following.isEmpty());
}

TEST(Archive_Reader, a_file_holding_two_downloads_gives_the_first) {
    const QStringList lines = Unscramble_Lines(Stored(kPanel_Cycle_1 + kPanel_Cycle_2));
    const auto cycle = First_Cycle(lines, kSterilizer_Data_Sections);
    ASSERT_TRUE(cycle);
    // The second download's 051 line ends the first cycle, so only the first 052 follows it.
    EXPECT_EQ(cycle->Data.Number, 51);
    EXPECT_EQ(Header_Value(cycle->Data, 3), QStringLiteral("150323"));
    ASSERT_EQ(cycle->Following.size(), 1);
    EXPECT_EQ(cycle->Following[0].Number, 52);
    EXPECT_EQ(cycle->Following[0].Lines, (QStringList{"0083-Start sterilizing: 10:30:45 134.0 02.10", ""}));
    // Section gives a pointer into Following, or null for a number the cycle lacks.
    EXPECT_EQ(cycle->Section(52), &cycle->Following[0]);
    EXPECT_EQ(cycle->Section(101), nullptr);
}

TEST(Archive_Reader, only_the_sections_of_the_same_download_follow_a_data_section) {
    struct Case {
        const char* name;
        QStringList lines;
        std::span<const int> data_sections;
        int data;
        QList<int> following;
    } cases[] = {
        {"washer cycle", {"[053-D]", "h", "", "[054-E]", "e", "", "[055-C]", "c", "", "[053-D]"}, kWasher_Data_Sections, 53, {54, 55}},
        {"washer without events", {"[053-D]", "h", "", "[055-C]", "c", ""}, kWasher_Data_Sections, 53, {55}},
        {"washer sections out of order", {"[053-D]", "h", "[055-C]", "[054-E]"}, kWasher_Data_Sections, 53, {55}},
        {"events of a cycle cut short belong to the next one", {"[051-D]", "h", "[051-D]", "h", "[052-E]"},
         kSterilizer_Data_Sections, 51, {}},
        {"network-attached cycle", {"[100-D]", "h", "01 10:00:00 1 2 3 4", "", "[101-E]", "e"}, kSterilizer_Data_Sections, 100, {101}},
        {"pcd cycle", {"[050-D]", "h", "", "", "[052-E]"}, kSterilizer_Data_Sections, 50, {}},
    };
    // From the cases: a washer 053 takes 054 and 055 but not a 054 after 055; a second 051 ends
    // the first cycle, so the 052 after it goes with the second; 100 takes 101; 050 takes no 052.
    for (const Case& c : cases) {
        const auto cycle = First_Cycle(c.lines, c.data_sections);
        ASSERT_TRUE(cycle) << c.name;
        EXPECT_EQ(cycle->Data.Number, c.data) << c.name;
        QList<int> following;
        for (const Archive_Section& section : cycle->Following) following.append(section.Number);
        EXPECT_EQ(following, c.following) << c.name;
    }
    // No section of the listed numbers, or no lines at all, gives no cycle.
    EXPECT_FALSE(First_Cycle({"[028-Set]", "01 SET1", "[053-D]"}, kSterilizer_Data_Sections));
    EXPECT_FALSE(First_Cycle({}, kWasher_Data_Sections));
}

TEST(Archive_Reader, header_values_are_taken_by_position_after_the_first_colon) {
    Archive_Section section;
    section.Lines = {"Factory type number: F001", "no colon here", "F0: N.A.", "Operator: A: B", "Empty:", ""};
    EXPECT_EQ(Header_Value(section, 1), QStringLiteral("F001"));
    // A line without a colon has no value, "Empty:" has an empty one, and position 0 or one past
    // the last line has none.
    EXPECT_FALSE(Header_Value(section, 2));
    EXPECT_EQ(Header_Value(section, 3), QStringLiteral("N.A."));
    EXPECT_EQ(Header_Value(section, 4), QStringLiteral("A: B"));
    EXPECT_EQ(Header_Value(section, 5), QString());
    EXPECT_FALSE(Header_Value(section, 6));
    EXPECT_FALSE(Header_Value(section, 0));
    EXPECT_FALSE(Header_Value(section, 7));
}

TEST(Archive_Reader, lines_split_at_a_lone_line_feed_and_empty_lines_stay_empty) {
    Temp_App_Dir app;
    QByteArray bytes = Stored({"[053-D]", "", "Temp: 093 \u00B0C"});
    // Only LF ends the lines now; they still split there, the empty line stays empty and "°"
    // survives.
    bytes.replace("\r\n", "\n");
    app.Write("W1.LAV", bytes);
    QStringList lines;
    QString error;
    ASSERT_TRUE(Read_Archive_Lines(app.Path("W1.LAV"), lines, error));
    EXPECT_EQ(lines, (QStringList{"[053-D]", "", "Temp: 093 \u00B0C"}));

    // A missing file fails with an error text and also empties the lines left from the read
    // before.
    EXPECT_FALSE(Read_Archive_Lines(app.Path("missing.LAV"), lines, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST(Archive_Reader, lines_the_scrambler_did_not_write_hold_no_section) {
    // A plain file read as archive: every line loses its first byte as a key and no "[" line remains.
    const QStringList lines = Unscramble_Lines("[050-Cycle Data]\r\nFactory: F001\r\n");
    // The plain file still yields its two lines; only their content is lost.
    EXPECT_EQ(lines.size(), 2);
    EXPECT_FALSE(First_Cycle(lines, kSterilizer_Data_Sections));
}

}  // namespace archive_reader_test
