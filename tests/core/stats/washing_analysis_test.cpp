#include <gtest/gtest.h>

#include <QDir>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/stats/washing_analysis.h"
#include "stats_fixtures.h"

namespace washing_analysis_test {

namespace {

class Washing_Analysis_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        Washer_Count = 1;
        Washers[1].Name = QStringLiteral("Washer One");
        Washers[1].Factory_Number = QStringLiteral("W001");
        QDir().mkpath(dir.Path(QStringLiteral("archive")));
    }

    Statistics_Results Run(const Statistics_Criteria& criteria = {}) {
        return Run_On(dir, Statistics_Family::Washers, criteria, sink);
    }

    static int64_t Count_Of(const Statistics_Table& table, const QString& key1) {
        for (const Statistics_Entry& entry : table.Entries())
            if (entry.Key1 == key1) return entry.Count;
        return -1;
    }

    Temp_App_Dir dir;
    Recording_Sink sink;
};

}  // namespace

TEST(Washing_Duration, cycles_past_midnight_end_on_the_next_day_and_equal_times_last_nothing) {
    struct Case {
        int start, end, seconds;
    } cases[] = {
        {23 * 3600 + 30 * 60, 15 * 60, 2700},
        {8 * 3600, 9 * 3600 + 30 * 60 + 15, 5415},
        {12 * 3600, 12 * 3600, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Washing_Duration(c.start, c.end), c.seconds) << c.start << " " << c.end;
}

TEST_F(Washing_Analysis_Test, the_header_times_give_the_duration) {
    Washer_Cycle_Lines cycle;
    cycle.Start = QStringLiteral("233000");
    cycle.End = QStringLiteral("1500");  // leading zeros lost
    Write_Archive_File(dir, "MM0001.LAV", Washer_Lines(cycle));
    const Statistics_Results results = Run();
    ASSERT_EQ(results.Tables.Cycles.Size(), 1);
    EXPECT_EQ(results.Tables.Cycles.Entries()[0].Sum_Value, 2700);
    EXPECT_EQ(results.Jobs[0].Cells(Statistics_Family::Washers),
              (QStringList{"MM0001", "14/03/2026", "Instruments", dir.Path("archive")}));
}

TEST_F(Washing_Analysis_Test, the_temperature_criterion_matches_the_value_of_line_11) {
    Washer_Cycle_Lines cycle;
    Write_Archive_File(dir, "A.LAV", Washer_Lines(cycle));
    cycle.Temperature = QStringLiteral("085 °C");
    Write_Archive_File(dir, "B.LAV", Washer_Lines(cycle));
    Statistics_Criteria criteria;
    criteria.Temperature = QStringLiteral("93");
    const Statistics_Results results = Run(criteria);
    ASSERT_EQ(results.Jobs.size(), 1);
    EXPECT_EQ(results.Jobs[0].Code, "A");
    criteria.Temperature.clear();
    EXPECT_EQ(Run(criteria).Jobs.size(), 2);
}

TEST_F(Washing_Analysis_Test, measured_products_and_waters_add_up_per_washer) {
    Washer_Cycle_Lines cycle;
    cycle.Consumptions = {
        "02 - Washing: 045,0300,0301,0050,0000,0000,0000,0049,0000,----,----,010,000,000,000,018,000,---,---",
        "01 - Rinse no colon 1,2,3",
        "03 - Drying: ---,0600,0600,----,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---"};
    Write_Archive_File(dir, "A.LAV", Washer_Lines(cycle));
    const Statistics_Results results = Run();
    const Statistics_Table& table = results.Tables.Consumptions;
    EXPECT_EQ(table.Size(), 8);
    EXPECT_EQ(Count_Of(table, "Product 1"), 49);
    EXPECT_EQ(Count_Of(table, "Water 1"), 18);
    for (const char* other : {"Product 2", "Product 3", "Product 4", "Water 2", "Water 3", "Water 4"})
        EXPECT_EQ(Count_Of(table, other), 0) << other;
    const Statistics_Grid& grid = results.Grids[3];
    EXPECT_EQ(grid.Cell(0, 0), "Product 1");
    EXPECT_EQ(grid.Cell(0, 2), "49 ml");
    EXPECT_EQ(grid.Cell(0, 3), "49.0 ml");
}

TEST_F(Washing_Analysis_Test, washer_alarms_are_the_codes_up_to_95_until_the_empty_line) {
    Washer_Cycle_Lines cycle;
    cycle.Events = {"0000-PLC control error: 08:10:00 \"Washing\" 000", "0095-Door: 08:11:00 \"Washing\" 000",
                    "0096-Start: 08:12:00 \"Washing\" 000", "0004 no colon"};
    Write_Archive_File(dir, "A.LAV", Washer_Lines(cycle));
    const Statistics_Results results = Run();
    QStringList keys;
    for (const Statistics_Entry& entry : results.Tables.Alarms.Entries()) keys << entry.Key1;
    EXPECT_EQ(keys, (QStringList{"???", "Door", "PLC control error"}));
}

TEST_F(Washing_Analysis_Test, a_first_cycle_without_events_does_not_take_the_next_cycles) {
    Washer_Cycle_Lines first;
    first.With_Events = false;
    first.With_Consumptions = false;
    Washer_Cycle_Lines second;
    second.Events = {"0001-Low level: 08:10:00 \"Washing\" 000"};
    second.Consumptions = {"02 - Washing: 045,0300,0301,0050,0000,0000,0000,0049,0000,0000,0000,010,000,000,000,018,000,000,000"};
    Write_Archive_File(dir, "A.LAV", Washer_Lines(first) + Washer_Lines(second));
    // Events of its own, but its consumptions missing: the next cycle's are not taken either.
    Washer_Cycle_Lines third;
    third.With_Consumptions = false;
    Write_Archive_File(dir, "B.LAV", Washer_Lines(third) + Washer_Lines(second));
    const Statistics_Results results = Run();
    EXPECT_EQ(results.Jobs.size(), 2);
    EXPECT_EQ(results.Tables.Alarms.Size(), 0);
    EXPECT_EQ(results.Tables.Consumptions.Size(), 0);
}

TEST_F(Washing_Analysis_Test, header_fields_follow_their_lines) {
    Washer_Cycle_Lines cycle;
    cycle.Operator = QStringLiteral("  Maria Giovanna Bianchi-Rossi ");
    cycle.Result = QStringLiteral("0 - Cycle FAILED");
    cycle.Temperature = QStringLiteral("92,5 °C");
    cycle.Date = QStringLiteral("50326");
    Write_Archive_File(dir, "A.LAV", Washer_Lines(cycle));
    Archive_Line_Reader reader;
    ASSERT_TRUE(reader.Open(dir.Path("archive/A.LAV")));
    Washing_Cycle_Header header;
    EXPECT_EQ(Read_Washing_Header(header, reader), "");
    EXPECT_EQ(header.Machine_Name, "Washer One");
    EXPECT_EQ(header.Cycle_Number, 2);
    EXPECT_EQ(header.Cycle_Name, "Instruments");
    EXPECT_EQ(header.Operator, "Maria Giovanna Bianc");
    EXPECT_EQ(header.Result, 2);
    EXPECT_EQ(header.Disinfection_Temperature, 92);  // halves to even
    EXPECT_EQ(header.Cycle_Date, QDate(2026, 3, 5));
    EXPECT_EQ(header.Start_Time, 8 * 3600);
    EXPECT_EQ(header.End_Time, 9 * 3600 + 30 * 60 + 15);
}

}  // namespace washing_analysis_test
