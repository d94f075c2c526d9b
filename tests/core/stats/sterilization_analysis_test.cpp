#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <iterator>

#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/stats/sterilization_analysis.h"
#include "stats_fixtures.h"
#include "support/scripted_prompts.h"

namespace sterilization_analysis_test {

namespace {

class Sterilization_Analysis_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 1;
        Set_Decimal_Separator(QStringLiteral("."));
        Sterilizer_Count = 1;
        Sterilizers[1].Name = QStringLiteral("Panel One");
        Sterilizers[1].Factory_Number = QStringLiteral("F002");
        QDir().mkpath(dir.Path(QStringLiteral("archive")));
    }

    Statistics_Results Run(const Statistics_Criteria& criteria = {}) {
        return Run_On(dir, Statistics_Family::Sterilizers, criteria, sink);
    }

    static const Statistics_Entry* Entry(const Statistics_Table& table, const QString& key1) {
        for (const Statistics_Entry& entry : table.Entries())
            if (entry.Key1 == key1) return &entry;
        return nullptr;
    }

    static QStringList Alarm_Keys(const Statistics_Results& results) {
        QStringList keys;
        for (const Statistics_Entry& entry : results.Tables.Alarms.Entries())
            keys << entry.Key1 + QStringLiteral(" x") + QString::number(entry.Count);
        return keys;
    }

    Temp_App_Dir dir;
    Recording_Sink sink;
};

QStringList QD_Lines(int samples, const QStringList& events) {
    QStringList lines{QStringLiteral("[100-Cycle data]"), QStringLiteral("Factory number: 12345"),
                      QStringLiteral("Address: 127.0.0.41"),  QStringLiteral("Start date: 010131"),
                      QStringLiteral("Start time: 080000"),  QStringLiteral("End date: 010131"),
                      QStringLiteral("End time: 090000"),    QStringLiteral("Work order: ZZ1234500012"),
                      QStringLiteral("Cycle: 4 - Bowie"),    QStringLiteral("Operator: N.A."),
                      QStringLiteral("Sterilizing result: 0 - Cycle FAILED"),
                      QStringLiteral("Sterilizing temperature: 134"), QStringLiteral("F0: 10")};
    for (int i = 0; i < samples; ++i) lines << QStringLiteral("01 08:00:%1 134.0 03.10 134.0 03.10").arg(i % 60, 2, 10, QChar(u'0'));
    lines << QString() << QStringLiteral("[101-Cycle events]") << events;
    return lines;
}

}  // namespace

TEST_F(Sterilization_Analysis_Test, a_network_attached_file_gives_its_code_and_kind_word) {
    Write_Archive_File(dir, "ZZ1234500012.QD", QD_Lines(2, {}));
    Panel_Cycle panel;
    Write_Archive_File(dir, "W0815.VRK", Panel_Cycle_Lines(panel));
    const Statistics_Results results = Run();
    ASSERT_EQ(results.Jobs.size(), 2);
    QStringList rows;
    for (const Job_Row& row : results.Jobs) rows << row.Cells(Statistics_Family::Sterilizers).join(u'|');
    rows.sort();
    const QString folder = dir.Path("archive");
    EXPECT_EQ(rows, (QStringList{"W0815|14/03/2026|Prion 134|" + folder + "|STANDARD",
                                 "ZZ1234500012|01/01/2031|Bowie|" + folder + "|QD"}));
    EXPECT_EQ(sink.Jobs.size(), 2);
    // A machine not in the settings counts under its factory number.
    EXPECT_NE(Entry(results.Tables.Results, "Cycle FAILED"), nullptr);
    EXPECT_EQ(Entry(results.Tables.Results, "Cycle FAILED")->Key2, "12345");
    EXPECT_EQ(Entry(results.Tables.Results, "Cycle OK")->Key2, "Panel One");
}

// The code of a network-attached cycle is its header's, not its file's name: a file kept aside
// ends in "~n", and a serial may hold "~" itself. The row still opens the file it was read from.
TEST_F(Sterilization_Analysis_Test, a_network_attached_file_gives_the_code_its_header_was_written_under) {
    const struct {
        const char* file;
        const char* code;
    } cases[] = {{"ZZ000700001~1.QD", "ZZ000700001"}, {"ZZ07~100014.QD", "ZZ07~100014"}, {"ZZ07~100014~3.QD", "ZZ07~100014"}};
    for (const auto& c : cases) {
        QStringList lines = QD_Lines(2, {});
        lines[7] = QStringLiteral("Work order: ") + QLatin1String(c.code);
        Write_Archive_File(dir, QLatin1String(c.file), lines);
    }
    const Statistics_Results results = Run();
    ASSERT_EQ(results.Jobs.size(), std::size(cases));
    for (const auto& c : cases) {
        const QString path = dir.Path(QStringLiteral("archive/")) + QLatin1String(c.file);
        const auto row = std::find_if(results.Jobs.begin(), results.Jobs.end(), [&](const Job_Row& r) { return r.Path == path; });
        ASSERT_NE(row, results.Jobs.end()) << c.file;
        EXPECT_EQ(row->Code, QLatin1String(c.code)) << c.file;
        EXPECT_EQ(row->Kind_Word, QStringLiteral("QD")) << c.file;
    }
}

TEST_F(Sterilization_Analysis_Test, a_sample_line_stands_for_a_second) {
    Panel_Cycle panel;
    panel.Samples = 3601;
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(panel));
    Write_Archive_File(dir, "ZZ1234500013.QD", QD_Lines(61, {}));
    panel.Samples = 0;
    panel.Cycle = QStringLiteral("5 - Empty");
    Write_Archive_File(dir, "B.VRK", Panel_Cycle_Lines(panel));
    const Statistics_Results results = Run();
    EXPECT_EQ(Entry(results.Tables.Cycles, "Prion 134")->Sum_Value, 3600);
    EXPECT_EQ(Entry(results.Tables.Cycles, "Bowie")->Sum_Value, 60);
    // No samples: no time, rather than a negative one.
    EXPECT_EQ(Entry(results.Tables.Cycles, "Empty")->Sum_Value, 0);
    // Minutes in the cycle grid: Bowie, Empty and Prion 134 tie on 33.33 % and keep their order.
    EXPECT_EQ(results.Grids[0].Cell(4, 0), "Prion 134");
    EXPECT_EQ(results.Grids[0].Cell(4, 4), "60");
}

TEST_F(Sterilization_Analysis_Test, a_saia_cycle_counts_every_sample_after_its_nine_header_lines) {
    const QStringList lines{"[050-Cycle data]", "Factory number: F001", "Address: 5", "Start date: 140326",
                            "Start time: 101500", "Work order: W0001", "Cycle: 1 - Flash",
                            "Operator: Bea", "Sterilizing result: 1 - Cycle OK", "Sterilizing temperature: 134",
                            "01 020.0 01.00", "01 021.0 01.00", "10 000001", "01 022.0 01.00", "01 023.0 01.00",
                            "02 140326", "", ""};
    Write_Archive_File(dir, "W0001.VRK", lines);
    const Statistics_Results results = Run();
    ASSERT_EQ(results.Tables.Cycles.Size(), 1);
    EXPECT_EQ(results.Tables.Cycles.Entries()[0].Sum_Value, 3);  // four samples
    EXPECT_EQ(results.Tables.Cycles.Entries()[0].Key3, "Cycle OK");
    EXPECT_EQ(results.Tables.Alarms.Size(), 0);
}

TEST_F(Sterilization_Analysis_Test, panel_alarms_are_the_codes_up_to_79) {
    Panel_Cycle panel;
    panel.Events = {"0079-Door open: 10:20:00 020.0 01.00", "", "0080-Beginning of impulses: 10:21:00 020.0 01.00",
                    "0012No colon here", "0003-: 10:22:00", "0079-Door open: 10:23:00 020.0 01.00"};
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(panel));
    const Statistics_Results results = Run();
    EXPECT_EQ(Alarm_Keys(results), (QStringList{" x1", "??? x1", "Door open x2"}));
}

TEST_F(Sterilization_Analysis_Test, a_network_attached_alarm_text_ends_at_the_second_colon) {
    Write_Archive_File(dir, "ZZ1234500012.QD",
                       QD_Lines(2, {"0009-Alarm: 17 (Door not locked): 08:10:00 120.0 2.00",
                                    "0008-Phase: 08:11:00 120.0 2.00", "0009-Alarm 3"}));
    const Statistics_Results results = Run();
    EXPECT_EQ(Alarm_Keys(results), (QStringList{"??? x1", "Alarm: 17 (Door not locked) x1"}));
}

TEST_F(Sterilization_Analysis_Test, a_first_cycle_without_events_does_not_take_the_next_cycles) {
    Panel_Cycle first;
    first.With_Events = false;
    Panel_Cycle second;
    second.Events = {"0001-Low pressure: 10:20:00 020.0 01.00"};
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(first) + Panel_Cycle_Lines(second));
    const Statistics_Results results = Run();
    EXPECT_EQ(results.Jobs.size(), 1);
    EXPECT_EQ(results.Tables.Alarms.Size(), 0);
}

TEST_F(Sterilization_Analysis_Test, dates_of_five_and_six_digits_and_inclusive_limits) {
    Panel_Cycle cycle;
    cycle.Date = QStringLiteral("050326");
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(cycle));
    cycle.Date = QStringLiteral("50326");
    Write_Archive_File(dir, "B.VRK", Panel_Cycle_Lines(cycle));
    cycle.Date = QStringLiteral("060326");
    Write_Archive_File(dir, "C.VRK", Panel_Cycle_Lines(cycle));
    Statistics_Criteria criteria;
    criteria.From = QDate(2026, 3, 5);
    criteria.To = QDate(2026, 3, 5);
    const Statistics_Results results = Run(criteria);
    QStringList codes;
    for (const Job_Row& row : results.Jobs) codes << row.Code + u' ' + row.Date.toString(Qt::ISODate);
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"A 2026-03-05", "B 2026-03-05"}));
}

TEST_F(Sterilization_Analysis_Test, a_cycle_dated_2031_falls_in_a_2031_range) {
    Write_Archive_File(dir, "ZZ1234500012.QD", QD_Lines(2, {}));
    Statistics_Criteria criteria;
    criteria.From = QDate(2031, 1, 1);
    criteria.To = QDate(2031, 12, 31);
    EXPECT_EQ(Run(criteria).Jobs.size(), 1);
}

TEST_F(Sterilization_Analysis_Test, criteria_filter_machine_cycle_result_and_operator) {
    Panel_Cycle cycle;
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(cycle));
    cycle.Result = QStringLiteral("0 - Cycle FAILED");
    cycle.Operator = QStringLiteral("Bruno");
    Write_Archive_File(dir, "B.VRK", Panel_Cycle_Lines(cycle));
    const auto Codes = [&](const Statistics_Criteria& criteria) {
        QStringList codes;
        for (const Job_Row& row : Run(criteria).Jobs) codes << row.Code;
        codes.sort();
        return codes.join(u',');
    };
    Statistics_Criteria criteria;
    criteria.Cycle = QStringLiteral("prion");
    EXPECT_EQ(Codes(criteria), "A,B");
    criteria.Result = QStringLiteral("Cycle FAILED");
    EXPECT_EQ(Codes(criteria), "B");
    criteria.Result = QStringLiteral("cycle failed");  // another text filters nothing
    criteria.Operator = QStringLiteral("ANNA");
    EXPECT_EQ(Codes(criteria), "A");
    criteria = {};
    criteria.Machine = QStringLiteral("panel one");
    EXPECT_EQ(Codes(criteria), "");
    criteria.Machine = QStringLiteral("Panel One");
    EXPECT_EQ(Codes(criteria), "A,B");
}

TEST_F(Sterilization_Analysis_Test, header_fields_follow_their_lines) {
    Panel_Cycle cycle;
    cycle.Cycle = QStringLiteral("12 -");
    cycle.Result = QStringLiteral("1 - Cycle OK");
    Write_Archive_File(dir, "A.VRK", Panel_Cycle_Lines(cycle));
    Archive_Line_Reader reader;
    ASSERT_TRUE(reader.Open(dir.Path("archive/A.VRK")));
    Sterilization_Cycle_Header header;
    EXPECT_EQ(Read_Sterilization_Header(header, reader), "");
    EXPECT_EQ(header.File_Kind, 2);
    EXPECT_EQ(header.Factory_Number, "F002");
    EXPECT_EQ(header.Machine_Name, "Panel One");
    EXPECT_EQ(header.Cycle_Number, 12);
    EXPECT_EQ(header.Cycle_Name, "N.12");
    EXPECT_EQ(header.Operator, "Anna Rossi");
    EXPECT_EQ(header.Result, 1);
    EXPECT_EQ(header.Cycle_Date, QDate(2026, 3, 14));

    Write_Archive_File(dir, "B.VRK", {"[028-Sets]", "01 SET1", "[051-Cycle data]"});
    ASSERT_TRUE(reader.Open(dir.Path("archive/B.VRK")));
    EXPECT_EQ(Read_Sterilization_Header(header, reader), "No Data");
}

}  // namespace sterilization_analysis_test
