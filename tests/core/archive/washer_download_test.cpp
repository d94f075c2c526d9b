/*
 * Checks Download_Washer_Cycle against a simulated washer and panel held by Download_Plant, with
 * Download_Operator standing in for the windows and questions. Each test puts a cycle into the
 * washer's store, reads the program table and names the work order in the Washers table, then
 * downloads and reads the .LAV file back both as plain lines and as stored bytes. The tests pin
 * the order and size of the panel reads, the text of every section, what a failed read leaves on
 * disk and how names outside the program table are written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/archive/download_result.h"
#include "core/archive/washer_download.h"
#include "core/archive/washer_programs.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "download_support.h"

namespace washer_download_test {

namespace {

constexpr int16_t kWasher = 1;  // W1 in the plant's settings

// Every field is derived from the three given, so one call fixes a whole sample line: the recorder
// reads 0.3 below the tank and the basket one below the impeller.
Washer_Live Washer_Sample(double tank, int pressure, int conductivity) {
    Washer_Live live;
    live.Step = 3;
    live.Tank_Temp = tank;
    live.Drying_Temp = 40.0;
    live.Boiler_Temp = 95.0;
    live.Recorder_Temp = tank - 0.3;
    live.Impeller_Pressure = pressure;
    live.Basket_Pressure = pressure - 1;
    live.Conductivity = conductivity;
    return live;
}

// Product and water amounts are fixed, so steps differ only in kind, temperature and times;
// whether the amounts show in the file depends on the kind.
Washer_Step_Consumption Step_Record(int kind, int temperature, int programmed_time, int executed_time) {
    Washer_Step_Consumption step;
    step.Kind = kind;
    step.Temperature = temperature;
    step.Programmed_Time = programmed_time;
    step.Executed_Time = executed_time;
    step.Products = {50, 0, 0, 0};
    step.Products_Measured = {49, 0, 0, 0};
    step.Waters = {10, 0, 0, 0};
    step.Waters_Measured = {9, 0, 0, 0};
    return step;
}

Washer_Cycle Crafted_Washer_Cycle(const QString& code, int samples) {
    Washer_Cycle cycle;
    cycle.Order.Code = code;
    cycle.Order.First_Name = QStringLiteral("ANNA");
    cycle.Order.Surname = QStringLiteral("BIANCHI");
    cycle.Order.Program = 1;
    cycle.Program_Name = QStringLiteral("INSTRUMENTS");
    cycle.Start = QDateTime(QDate(2024, 3, 5), QTime(10, 30, 45), Qt::UTC);
    cycle.End = QDateTime(QDate(2024, 3, 5), QTime(11, 2, 5), Qt::UTC);
    // 0x30 is printed as 48 in the status header line.
    cycle.Status_Bits = 0x30;
    // 93.99 is written as '093 °C', so the integer part is kept without rounding.
    cycle.Disinfection_Temperature = 93.99;
    cycle.Disinfection_Time = 1200;
    cycle.A0 = 3000;
    cycle.Machine_Cycle = 4321;
    // Every sample is the same, so any number of samples gives identical sample lines.
    for (int s = 0; s < samples; ++s) cycle.Samples.push_back(Washer_Sample(93.5, 5, 12));

    // The operator change carries step 3 and value 7; the start event leaves its step at the
    // default and takes the cycle's start time.
    Washer_Event change;
    change.Code = Washer_Event_Change_Of_Operator;
    change.Time = QDateTime(QDate(2024, 3, 5), QTime(10, 5, 30), Qt::UTC);
    change.Value = 7;
    change.Step = 3;
    change.First_Name = QStringLiteral("ANNA");
    change.Surname = QStringLiteral("BIANCHI");
    cycle.Events.push_back(change);
    Washer_Event start;
    start.Code = Washer_Event_Start_Phase;
    start.Time = cycle.Start;
    start.Value = 40;
    cycle.Events.push_back(start);

    cycle.Steps = {Step_Record(1, 40, 90, 91), Step_Record(2, 55, 300, 298), Step_Record(3, 0, 60, 60)};
    return cycle;
}

// The washer's program table read, the store holding `cycle` and the record naming its work order.
void Store(Download_Plant& plant, const Washer_Cycle& cycle) {
    // A failed program table read stops the test here.
    ASSERT_EQ(Read_Washer_Programs(kWasher), 0);
    plant.Washer().Store_Cycle(cycle);
    Washers[kWasher].Codice_Commessa = cycle.Order.Code;
    // The log of panel reads is cleared, so tests see only the reads the download makes.
    plant.panel.Reads.clear();
}

QStringList Cycle_Reads(const QStringList& sample_reads, int last_slot) {
    // Expected panel reads in order: word 23 for the sample count, 50 header words at 230600, the
    // given sample reads, word 24 for the event count, four words per slot up to last_slot at
    // 230650 (24 words for slot 5), and 480 step-record words at 231100.
    QStringList reads{"2:23+1", "2:230600+50"};
    reads << sample_reads << "2:24+1" << QStringLiteral("2:230650+%1").arg(4 * (last_slot + 1)) << "2:231100+480";
    return reads;
}

}  // namespace

TEST(Washer_Download, a_simulated_cycle_is_written_as_the_golden_file) {
    Download_Plant plant;
    Download_Operator operator_;
    // Stepping the simulation 110 times runs a cycle to its end and leaves it held in the store.
    plant.Step(110);
    ASSERT_EQ(plant.Washer().State(), Cycle_State::Holding);
    ASSERT_EQ(Read_Washer_Programs(kWasher), 0);
    const Washer_Cycle& cycle = plant.Washer().Last_Cycle();
    Washers[kWasher].Codice_Commessa = cycle.Order.Code;

    EXPECT_EQ(Download_Washer_Cycle(kWasher, cycle.Ok), 0);

    const QString file = cycle.Order.Code + QStringLiteral(".LAV");
    const QStringList lines = plant.Plain_Lines(file);
    // The plain lines are compared with the golden file washer_cycle.txt, and the file's bytes
    // must equal those same lines in stored form.
    EXPECT_EQ(lines, Golden_Lines(QStringLiteral("washer_cycle.txt"), lines));
    EXPECT_EQ(plant.File_Bytes(file), Stored_Lines(lines));
    EXPECT_EQ(Washers[kWasher].Downloaded_Program, cycle.Order.Program);
    // Four progress windows, one per stage of the download, each carry their counts.
    EXPECT_EQ(operator_.Windows(), (QStringList{Get_Text(344.5) + " 39/39", Get_Text(345) + " 2/1",
                                                Get_Text(346) + " 10/10", Get_Text(346.5) + " 2/4"}));
}

TEST(Washer_Download, writes_every_section_with_the_workstation_separator) {
    for (const QString& separator : {QStringLiteral("."), QStringLiteral(",")}) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Washer_Cycle("AB12", 1));
        // The separator is set after the cycle is stored, so only the writing of the file reads
        // it.
        Set_Decimal_Separator(separator);

        EXPECT_EQ(Download_Washer_Cycle(kWasher, false), 0);

        // Sixteen header lines follow the heading; the step kind decides which consumption fields
        // show: kind 1 shows only its waters, kind 2 every field and kind 3 none.
        QStringList expected{
            "[053-Cycle Data]",
            "Factory type number: W001",
            "Address: 127.0.0.31",
            "Date of cycle beginnig: 050324",
            "Time of cycle beginnig: 103045",
            "End cycle data: 050324",
            "End cycle hour: 110205",
            "Work Order Code: AB12",
            "PLC Cycle number: 1 - INSTRUMENTS",
            "Machine Operator: ANNA BIANCHI",
            "Sterilizing result: 0 - Cycle FAILED",
            "Disinfecting temperature: 093 \u00B0C",
            "Disinfecting time: 1200 s",
            "A0 control tank: 3000",
            "A0 recorder tank: 2940",
            "Instrument washers status: 48",
            "Machine Cycle: 4321",
            "01 10:30:45 093.5 040.0 095.0 093.2 00.05 00.04 012",
            "",
            "[054-Cycle events]",
            "0121-Chamge operator: 10:05:30 \"DISINFECTION\" 007 ANNA BIANCHI",
            "0096-Start phase: 10:30:45 \"PRE-WASH\" 040",
            "",
            "[055-Cycle consumptions]",
            "01 - PRE-WASH: ---,----,----,----,----,----,----,----,----,----,----,010,000,000,000,009,000,000,000",
            "02 - WASH: 055,0300,0298,0050,0000,0000,0000,0049,0000,0000,0000,010,000,000,000,009,000,000,000",
            "03 - RINSE: ---,----,----,----,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---",
            ""};
        // Only the sample line carries decimals, so only it changes with the separator; the commas
        // in the consumption lines separate fields.
        expected[17].replace(u'.', separator);
        EXPECT_EQ(plant.Plain_Lines("AB12.LAV"), expected) << separator.toStdString();
        EXPECT_EQ(plant.File_Bytes("AB12.LAV"), Stored_Lines(expected));
    }
}

TEST(Washer_Download, reads_the_samples_in_blocks_of_a_thousand_words_and_a_rest) {
    struct Case {
        int samples;
        QStringList sample_reads;
        QString reading_window;
    } cases[] = {
        {1, {"2:180000+10"}, "2/1"},
        {100, {"2:180000+1000"}, "2/1"},
        {150, {"2:180000+1000", "2:181000+500"}, "3/2"},
    };
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Washer_Cycle("AB12", c.samples));

        EXPECT_EQ(Download_Washer_Cycle(kWasher, true), 0) << c.samples;

        EXPECT_EQ(plant.panel.Reads, Cycle_Reads(c.sample_reads, 5)) << c.samples;
        EXPECT_EQ(operator_.Windows().value(1), Get_Text(345) + u' ' + c.reading_window) << c.samples;
        const QStringList lines = plant.Plain_Lines("AB12.LAV");
        // The events heading follows the data heading, sixteen header lines, the samples and one
        // blank line: for one sample that is index 19.
        EXPECT_EQ(lines.indexOf("[054-Cycle events]"), 1 + 16 + c.samples + 1) << c.samples;
    }
}

TEST(Washer_Download, an_empty_store_is_done_without_a_window_or_a_file) {
    Download_Plant plant;
    Download_Operator operator_;
    Washers[kWasher].Codice_Commessa = QStringLiteral("AB12");
    // With nothing stored only the count read is made, and no window opens and no file is written.
    EXPECT_EQ(Download_Washer_Cycle(kWasher, true), Download_Nothing_Stored);
    EXPECT_EQ(plant.panel.Reads, QStringList{"2:23+1"});
    EXPECT_TRUE(operator_.Windows().isEmpty());
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
}

TEST(Washer_Download, a_read_failing_in_any_phase_leaves_the_file_as_it_was_and_a_retry_writes_one_copy) {
    // An earlier cycle already in the file, which a failed download must leave byte for byte.
    const QByteArray before = Stored_Lines({"[053-Cycle Data]", "earlier cycle", ""});
    // Reads: sample count, header, samples, event count, event slots, step records.
    for (int failing_read = 1; failing_read <= 6; ++failing_read) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Washer_Cycle("AB12", 3));
        plant.Write_File("AB12.LAV", before);
        // The fault hits the read counted by failing_read, so each of the six reads fails in turn.
        plant.Washer().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, failing_read);

        EXPECT_EQ(Download_Washer_Cycle(kWasher, true), Download_Link_Fault) << failing_read;
        EXPECT_EQ(plant.File_Bytes("AB12.LAV"), before) << failing_read;
        EXPECT_FALSE(operator_.Any_Window_Open()) << failing_read;

        // The retry appends one new cycle after the earlier one, so the data heading appears twice
        // and the other headings once.
        EXPECT_EQ(Download_Washer_Cycle(kWasher, true), 0) << failing_read;
        const QStringList lines = plant.Plain_Lines("AB12.LAV");
        EXPECT_EQ(lines.count("[053-Cycle Data]"), 2) << failing_read;
        EXPECT_EQ(lines.count("[054-Cycle events]"), 1) << failing_read;
        EXPECT_EQ(lines.count("[055-Cycle consumptions]"), 1) << failing_read;
        // 33 lines: 3 earlier, 21 for the data section with its 3 samples and blank, 4 for two
        // events and 5 for three steps.
        EXPECT_EQ(lines.size(), 3 + (1 + 16 + 3 + 1) + (1 + 2 + 1) + (1 + 3 + 1)) << failing_read;
    }
}

TEST(Washer_Download, counts_below_zero_are_no_store_and_fail_without_a_message) {
    for (int count_word : {23, 24}) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Washer_Cycle("AB12", 2));
        // A count of -1 in word 23 (samples) or word 24 (events) makes the download return 1 with
        // no window and no file.
        plant.Washer().Poke({2, count_word}, -1);
        EXPECT_EQ(Download_Washer_Cycle(kWasher, true), 1) << count_word;
        EXPECT_FALSE(operator_.Any_Window_Open());
        EXPECT_TRUE(plant.Archive_Files().isEmpty());
    }
}

TEST(Washer_Download, a_program_step_or_kind_outside_the_table_is_named_with_question_marks) {
    Download_Plant plant;
    Download_Operator operator_;
    Washer_Cycle cycle = Crafted_Washer_Cycle("AB12", 1);
    cycle.Order.Program = 70;
    cycle.Events[1].Step = 99;
    cycle.Steps[2].Kind = 300;
    Store(plant, cycle);

    EXPECT_EQ(Download_Washer_Cycle(kWasher, true), 0);

    const QStringList lines = plant.Plain_Lines("AB12.LAV");
    EXPECT_TRUE(lines.contains("PLC Cycle number: 70 - INSTRUMENTS"));
    // The program number is still recorded as downloaded.
    EXPECT_EQ(Washers[kWasher].Downloaded_Program, 70);
    EXPECT_TRUE(lines.contains("0121-Chamge operator: 10:05:30 \"???\" 007 ANNA BIANCHI"));
    EXPECT_TRUE(lines.contains("0096-Start phase: 10:30:45 \"???\" 040"));
    EXPECT_TRUE(lines.contains("01 - ???: ---,----,----,----,----,----,----,----,----,----,----,010,000,000,000,009,000,000,000"));
    EXPECT_TRUE(lines.contains("300 - ???: ---,----,----,----,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---"));
}

TEST(Washer_Download, a_step_number_above_the_table_and_a_kind_outside_a_byte_are_named_with_question_marks) {
    Download_Plant plant;
    Download_Operator operator_;
    Washer_Cycle cycle = Crafted_Washer_Cycle("AB12", 1);
    cycle.Events[1].Step = 24;
    cycle.Steps[1].Kind = -2;
    Store(plant, cycle);

    EXPECT_EQ(Download_Washer_Cycle(kWasher, true), 0);

    const QStringList lines = plant.Plain_Lines("AB12.LAV");
    EXPECT_TRUE(lines.contains("0096-Start phase: 10:30:45 \"???\" 040"));
    EXPECT_TRUE(lines.contains("01 - PRE-WASH: ---,----,----,----,----,----,----,----,----,----,----,010,000,000,000,009,000,000,000"));
    EXPECT_TRUE(lines.contains("-02 - ???: ---,----,----,----,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---"));
    EXPECT_TRUE(lines.contains("03 - RINSE: ---,----,----,----,----,----,----,----,----,----,----,---,---,---,---,---,---,---,---"));
}

TEST(Washer_Download, the_save_question_with_the_archive_folder_missing_names_the_file_and_the_missing_folder) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Crafted_Washer_Cycle("AB12", 3));
    // The archive folder is a global that later tests read, so it is saved here and restored at
    // the end.
    const QString archive = Commesse_Directory;
    Commesse_Directory = plant.dir.Path("missing");
    const QString file = Commesse_Directory + "/AB12.LAV";
    // The expected question puts the full file path in place of %s and ends with a CRLF and text
    // 244.
    const QString question = Get_Text(351) + ": " + Get_Text(512.5).replace("%s", file) + "\r\n" + Get_Text(244);
    // The operator makes the folder and answers Yes: the cycle goes where the question said.
    operator_.Expect_Question(question, true, [&] { QDir().mkpath(Commesse_Directory); });
    EXPECT_EQ(Download_Washer_Cycle(kWasher, true), Download_Stored);
    EXPECT_TRUE(QFileInfo(file).isFile());
    Commesse_Directory = archive;
}

}  // namespace washer_download_test
