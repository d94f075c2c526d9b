/*
 * Checks two helpers behind the file viewer: the percent read shown on the progress bar, and the
 * cycle viewer chosen from a file name's ending.
 */
#include <gtest/gtest.h>

#include "gui/viewers/show_file_text.h"

namespace show_file_text_gtest {

TEST(ShowFileText, the_share_read_rounds_halves_to_even_and_leaves_the_bar_alone_beyond_it) {
    struct Case {
        qint64 characters, length;
        std::optional<int> percent;
    } cases[] = {
        {0, 100, 0},         {125, 1000, 12},  {135, 1000, 14},        {50000, 100000, 50},
        {100000, 100000, 100}, {101, 100, std::nullopt},  // beyond the file
        {0, 0, std::nullopt},
    };
    // 125 of 1000 is 12.5 and rounds to 12, while 135 of 1000 is 13.5 and rounds to 14. A count
    // past the length, or a zero length, gives no value, so the bar is left unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(Read_Percent(c.characters, c.length), c.percent) << c.characters << "/" << c.length;
}

TEST(ShowFileText, the_ending_in_capitals_chooses_the_cycle_viewer) {
    struct Case {
        const char* filename;
        const char* viewer;
    } cases[] = {
        {"/arch/AB12.VRK", "Graph"},      {"/arch/QD123400042.QD", "Graph"}, {"/arch/MM0001.LAV", "Washing_Graph"},
        {"/arch/AB12.vrk", ""},           {"/arch/MM0001.Lav", ""},          {"/arch/AB12.TXT", ""},
        {"", ""},
    };
    // Endings are compared case-sensitively; a lower-case ending, another ending or an empty path
    // gives an empty name.
    for (const Case& c : cases) EXPECT_EQ(Cycle_Viewer_For(c.filename), c.viewer) << c.filename;
}

}  // namespace show_file_text_gtest
