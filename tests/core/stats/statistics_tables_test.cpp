/*
 * Tests the statistics tables and the grids built from them. Add_To_Statistics merges entries with
 * equal keys, keeping count, minimum, maximum and sum. Sort_Statistics orders the keys.
 * Init_Statistics_Grid and Fill_Statistics_Grid turn a sorted table into rows grouped by first
 * key, each group closed by a TOTAL row. Sort_Grid_Groups and Add_Unit_Suffixes then reorder
 * groups and label cells. Filled runs sort, init and fill in that order, so a test starts from a
 * table and a work-order count.
 */
#include <gtest/gtest.h>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/stats/statistics_grids.h"
#include "support/temp_app_dir.h"

namespace statistics_tables_test {

namespace {

QStringList Cells(const Statistics_Grid& grid, qsizetype row) { return grid.Rows[row].Cells; }

// The work-order count is the divisor for the percentage and average columns; the family defaults
// to sterilizers.
Statistics_Grid Filled(Statistics_Grid_Kind kind, Statistics_Table& table, int32_t work_orders,
                       Statistics_Family family = Statistics_Family::Sterilizers) {
    Sort_Statistics(table);
    Statistics_Grid grid = Init_Statistics_Grid(kind, family);
    Fill_Statistics_Grid(table, grid, work_orders);
    return grid;
}

class Statistics_Tables_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
    }
    Temp_App_Dir dir;
};

}  // namespace

// Values 120, 300 and 600 s show as minimum 2, average 6 (1020/3 = 340 s, about 5.67 min) and
// maximum 10 minutes. Three cycles of 4 work orders give 75.00.
TEST_F(Statistics_Tables_Test, equal_keys_make_one_entry_whose_minutes_show_in_the_cycle_grid) {
    Statistics_Table table;
    for (int value : {300, 120, 600}) Add_To_Statistics(table, 1, value, "Prion", "S1", "Cycle OK");
    ASSERT_EQ(table.Size(), 1);
    const Statistics_Entry& entry = table.Entries()[0];
    EXPECT_EQ(entry.Count, 3);
    EXPECT_EQ(entry.Min_Value, 120);
    EXPECT_EQ(entry.Max_Value, 600);
    EXPECT_EQ(entry.Sum_Value, 1020);

    const Statistics_Grid grid = Filled(Statistics_Grid_Kind::Cycles, table, 4);
    ASSERT_EQ(grid.Rows.size(), 2);
    EXPECT_EQ(Cells(grid, 0), (QStringList{"Prion", "S1", "Cycle OK", "2", "6", "10", "3", "75.00"}));
    EXPECT_EQ(Cells(grid, 1), (QStringList{"Prion", "TOTAL", "", "", "", "", "3", "75.00"}));
    EXPECT_EQ(grid.Rows[0].Kind, Grid_Row_Kind::Entry);
    EXPECT_EQ(grid.Rows[1].Kind, Grid_Row_Kind::Total);
}

TEST_F(Statistics_Tables_Test, minutes_round_halves_away_from_zero) {
    Statistics_Table table;
    Add_To_Statistics(table, 1, 150, "Bowie", "S1", "Cycle OK");
    Add_To_Statistics(table, 1, 89, "Flash", "S1", "Cycle OK");
    const Statistics_Grid grid = Filled(Statistics_Grid_Kind::Cycles, table, 2);
    EXPECT_EQ(grid.Cell(0, 3), "3");  // 2.5 minutes
    // Row 2 is Flash's entry: row 0 is Bowie's entry and row 1 its TOTAL.
    EXPECT_EQ(grid.Cell(2, 3), "1");  // 1.48 minutes
}

// Sorting is by character code, so "" < "Alpha" < "Zulu" < "alpha". The two "Zulu" adds merge into
// one entry with count 2.
TEST_F(Statistics_Tables_Test, keys_sort_by_character_codes_and_differ_in_case) {
    Statistics_Table table;
    for (const char* key : {"alpha", "Zulu", "", "Alpha"}) Add_To_Statistics(table, 1, 0, key, "S1", "");
    Add_To_Statistics(table, 1, 0, "Zulu", "S1", "");
    Sort_Statistics(table);
    QStringList keys;
    for (const Statistics_Entry& entry : table.Entries()) keys << entry.Key1;
    EXPECT_EQ(keys, (QStringList{"", "Alpha", "Zulu", "alpha"}));
    EXPECT_EQ(table.Entries()[2].Count, 2);
    // A table sorted and then added to still merges equal keys.
    Add_To_Statistics(table, 1, 0, "alpha", "S1", "");
    EXPECT_EQ(table.Size(), 4);
}

// With zero work orders the percentage and average columns show "---" rather than dividing by
// zero.
TEST_F(Statistics_Tables_Test, percentages_and_averages_show_dashes_without_work_orders) {
    Statistics_Table results;
    Add_To_Statistics(results, 1, 0, "Cycle OK", "S1", "");
    const Statistics_Grid grid = Filled(Statistics_Grid_Kind::Results, results, 0);
    EXPECT_EQ(Cells(grid, 0), (QStringList{"Cycle OK", "S1", "1", "---"}));
    EXPECT_EQ(Cells(grid, 1), (QStringList{"Cycle OK", "TOTAL", "1", "---"}));

    Statistics_Table consumptions;
    Add_To_Statistics(consumptions, 0, 0, "Water 1", "W1", "");
    Statistics_Grid water = Filled(Statistics_Grid_Kind::Consumptions, consumptions, 0, Statistics_Family::Washers);
    EXPECT_EQ(Cells(water, 0), (QStringList{"Water 1", "W1", "0", "---"}));
    water = Filled(Statistics_Grid_Kind::Consumptions, consumptions, 3, Statistics_Family::Washers);
    Add_Unit_Suffixes(water);
    // With 3 work orders a total of 0 gives average 0.0; the suffixes add " l" to both cells of a
    // Water row.
    EXPECT_EQ(Cells(water, 0), (QStringList{"Water 1", "W1", "0 l", "0.0 l"}));
}

// An empty table still gives one row, of kind Empty, and the alarm grid keeps its three columns.
TEST_F(Statistics_Tables_Test, an_empty_table_leaves_the_grid_with_its_empty_row) {
    Statistics_Table table;
    Statistics_Grid grid = Filled(Statistics_Grid_Kind::Alarms, table, 1);
    Sort_Grid_Groups(grid, 2);
    ASSERT_EQ(grid.Rows.size(), 1);
    EXPECT_EQ(grid.Rows[0].Kind, Grid_Row_Kind::Empty);
    EXPECT_EQ(grid.Columns.size(), 3);
    EXPECT_EQ(grid.Columns[0].Header, "Alarm");
}

// Rows are "" with S1, "" with TOTAL, Door with S1 and S2, then Door's TOTAL.
TEST_F(Statistics_Tables_Test, an_empty_first_key_forms_a_group_of_its_own) {
    Statistics_Table table;
    Add_To_Statistics(table, 1, 0, "", "S1", "");
    Add_To_Statistics(table, 1, 0, "Door", "S1", "");
    Add_To_Statistics(table, 1, 0, "Door", "S2", "");
    const Statistics_Grid grid = Filled(Statistics_Grid_Kind::Alarms, table, 1);
    ASSERT_EQ(grid.Rows.size(), 5);
    EXPECT_EQ(Cells(grid, 1), (QStringList{"", "TOTAL", "1"}));
    EXPECT_EQ(Cells(grid, 4), (QStringList{"Door", "TOTAL", "2"}));
}

// Totals are read back as numbers with the comma as decimal mark. Groups sort by their total,
// largest first, and B keeps its place before C when the two tie.
TEST_F(Statistics_Tables_Test, groups_are_ordered_by_the_number_their_total_shows_also_with_a_decimal_comma) {
    Set_Decimal_Separator(QStringLiteral(","));
    Statistics_Table table;
    // 400 work orders: A 50 cycles (12,50 %), B 51 (12,75 %), C 51 (12,75 %).
    Add_To_Statistics(table, 50, 60, "A", "S1", "Cycle OK");
    Add_To_Statistics(table, 51, 60, "B", "S1", "Cycle OK");
    Add_To_Statistics(table, 51, 60, "C", "S1", "Cycle OK");
    Statistics_Grid grid = Filled(Statistics_Grid_Kind::Cycles, table, 400);
    EXPECT_EQ(grid.Cell(1, 7), "12,50");
    Sort_Grid_Groups(grid, 7);
    QStringList order;
    for (const Grid_Row& row : grid.Rows)
        if (row.Kind == Grid_Row_Kind::Total) order << row.Cells[0] + u' ' + row.Cells[7];
    EXPECT_EQ(order, (QStringList{"B 12,75", "C 12,75", "A 12,50"}));
}

TEST_F(Statistics_Tables_Test, a_machine_named_like_the_total_word_stays_an_entry_row) {
    Statistics_Table table;
    Add_To_Statistics(table, 1, 0, "Door", "TOTAL", "");
    Add_To_Statistics(table, 5, 0, "Door", "S1", "");
    Add_To_Statistics(table, 3, 0, "Water", "S1", "");
    Statistics_Grid grid = Filled(Statistics_Grid_Kind::Alarms, table, 1);
    Sort_Grid_Groups(grid, 2);
    // The entry row of machine "TOTAL" (count 1) neither ends the group nor orders it.
    QStringList rows;
    for (const Grid_Row& row : grid.Rows)
        rows << row.Cells.join(u'|') + (row.Kind == Grid_Row_Kind::Total ? QStringLiteral(" *") : QString());
    // Door's total of 6 is 5 + 1, counting the "TOTAL" machine's entry, and Door's group comes
    // first because 6 beats Water's 3.
    EXPECT_EQ(rows, (QStringList{"Door|S1|5", "Door|TOTAL|1", "Door|TOTAL|6 *", "Water|S1|3", "Water|TOTAL|3 *"}));
}

// Three adds of 2e9 reach 6e9, beyond 32 bits, and the average over 2 work orders is 3e9 with one
// decimal.
TEST_F(Statistics_Tables_Test, totals_pass_the_32_bit_range) {
    Statistics_Table table;
    for (int i = 0; i < 3; ++i) Add_To_Statistics(table, 2000000000, 2000000000, "Water 1", "W1", "");
    EXPECT_EQ(table.Entries()[0].Count, 6000000000LL);
    EXPECT_EQ(table.Entries()[0].Sum_Value, 6000000000LL);
    const Statistics_Grid grid = Filled(Statistics_Grid_Kind::Consumptions, table, 2, Statistics_Family::Washers);
    EXPECT_EQ(grid.Cell(0, 2), "6000000000");
    EXPECT_EQ(grid.Cell(0, 3), "3000000000.0");
}

// Rows sort as Other (0, 1), Product 1 (2, 3) and Water 1 (4, 5). "Product" rows get " ml",
// "Water" rows " l", and Other none; 49 over 2 work orders gives 24.5.
TEST_F(Statistics_Tables_Test, unit_suffixes_follow_the_row_label) {
    Statistics_Table table;
    Add_To_Statistics(table, 49, 0, "Product 1", "W1", "");
    Add_To_Statistics(table, 18, 0, "Water 1", "W1", "");
    Add_To_Statistics(table, 2, 0, "Other", "W1", "");
    Statistics_Grid grid = Filled(Statistics_Grid_Kind::Consumptions, table, 2, Statistics_Family::Washers);
    Add_Unit_Suffixes(grid);
    EXPECT_EQ(Cells(grid, 0), (QStringList{"Other", "W1", "2", "1.0"}));
    EXPECT_EQ(Cells(grid, 2), (QStringList{"Product 1", "W1", "49 ml", "24.5 ml"}));
    EXPECT_EQ(Cells(grid, 5), (QStringList{"Water 1", "TOTAL", "18 l", "9.0 l"}));
}

}  // namespace statistics_tables_test
