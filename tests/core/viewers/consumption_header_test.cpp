#include <gtest/gtest.h>

#include "core/common/texts.h"
#include "core/viewers/consumption_header.h"
#include "support/temp_app_dir.h"

namespace consumption_header_test {

TEST(Consumption_Header, equal_neighbours_join_across_and_down) {
    const std::vector<QStringList> rows{
        {"A", "B", "B", "C", "x"},
        {"A", "D", "E", "E", "x"},
        {"A", "D", "F", "G", "x"},
    };
    const std::vector<Grid_Span> expected{
        {0, 0, 3, 1}, {0, 1, 1, 2}, {0, 4, 3, 1}, {1, 1, 2, 1}, {1, 2, 1, 2},
    };
    EXPECT_EQ(Equal_Neighbour_Spans(rows), expected);
}

TEST(Consumption_Header, a_run_joins_only_a_block_of_the_same_columns) {
    // "B" over "B B": a single cell does not grow into a wider run below it.
    const std::vector<QStringList> rows{{"B", "C"}, {"B", "B"}};
    EXPECT_EQ(Equal_Neighbour_Spans(rows), (std::vector<Grid_Span>{{1, 0, 1, 2}}));
}

TEST(Consumption_Header, the_caption_rows_span_as_the_table_shows_them) {
    Temp_App_Dir app;
    Language = 1;
    const std::vector<QStringList> rows = Consumption_Header_Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const QStringList& row : rows) EXPECT_EQ(row.size(), 21);
    EXPECT_EQ(rows[0][0], QStringLiteral("CYCLE PHASE"));
    EXPECT_EQ(rows[0][4], QStringLiteral("Products (ml)"));
    EXPECT_EQ(rows[0][12], QStringLiteral("Waters (l)"));
    EXPECT_EQ(rows[1][2], QStringLiteral("Sec. prog."));
    EXPECT_EQ(rows[1][8], QStringLiteral("Measured"));
    EXPECT_EQ(rows[1][12], QStringLiteral("Programmed"));
    EXPECT_EQ(rows[2][19], QStringLiteral("4"));

    const std::vector<Grid_Span> spans = Equal_Neighbour_Spans(rows);
    const auto has = [&](Grid_Span span) { return std::find(spans.begin(), spans.end(), span) != spans.end(); };
    EXPECT_TRUE(has({0, 0, 3, 1}));    // the step column over all three rows
    EXPECT_TRUE(has({0, 1, 1, 3}));    // "Sec.>°C"
    EXPECT_TRUE(has({0, 4, 1, 8}));    // products
    EXPECT_TRUE(has({0, 12, 1, 8}));   // waters
    EXPECT_TRUE(has({1, 1, 2, 1}));    // "°C" down two rows
    EXPECT_TRUE(has({1, 3, 2, 1}));    // "Sec. eseg."
    for (int column : {4, 8, 12, 16}) EXPECT_TRUE(has({1, column, 1, 4})) << column;
    EXPECT_TRUE(has({0, 20, 3, 1}));   // the blank column
    EXPECT_EQ(spans.size(), 12u);
}

}  // namespace consumption_header_test
