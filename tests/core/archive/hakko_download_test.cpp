/*
 * Tests `Download_Hakko_Cycle` for the panel sterilizer S2. Each test stores a crafted cycle in
 * the simulated panel model and sets the sterilizer's work order code to match, so the download
 * writes "<code>.VRK". The tests check the plain lines of that file, the order of panel reads the
 * plant recorded, the progress windows, and the lamp text that reports retries. Fault injection
 * corrupts single words or fails a chosen call to drive the plausibility, re-read and failure
 * paths. A file-size limit and scripted questions cover a failed write and a missing file.
 */
#include <gtest/gtest.h>

#include "core/archive/download_result.h"
#include "core/archive/archive_writer.h"
#include "core/archive/hakko_download.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "download_support.h"
#include "support/file_size_limit.h"

namespace hakko_download_test {

namespace {

constexpr int16_t kPanel_Sterilizer = 2;  // S2 in the plant's settings

// Only the chamber and recorder values vary between samples. Phase 3 and a jacket temperature of
// 136.0 stay fixed.
Sterilizer_Live Sample(double temperature, double pressure, double recorder_temperature, double recorder_pressure) {
    Sterilizer_Live live;
    live.Phase = 3;
    live.Jacket_Temp = 136.0;
    live.Chamber_Temp = temperature;
    live.Chamber_Pressure = pressure;
    live.Recorder_Temp = recorder_temperature;
    live.Recorder_Pressure = recorder_pressure;
    return live;
}

// A cycle of `pressures` (bar) whose temperatures rise by 0.1 degrees a sample, so that every
// sample line differs from the next.
std::vector<Sterilizer_Live> Samples(const std::vector<double>& pressures) {
    std::vector<Sterilizer_Live> samples;
    for (size_t n = 0; n < pressures.size(); ++n) {
        // The `n % 100` wraps the rise after 100 samples, so the temperature stays between 120.0
        // and 129.9. Sample 3, for example, has 120.3 with a recorder value of 120.1.
        const double t = 120.0 + 0.1 * static_cast<double>(n % 100);
        samples.push_back(Sample(t, pressures[n], t - 0.2, pressures[n] - 0.01));
    }
    return samples;
}

// Fixed times and F0 make every header line predictable. The single event is a start-sterilizing
// one.
Sterilizer_Cycle Crafted_Cycle(const QString& code, std::vector<Sterilizer_Live> samples) {
    Sterilizer_Cycle cycle;
    cycle.Order.Code = code;
    cycle.Order.First_Name = QStringLiteral("ANNA");
    cycle.Order.Surname = QStringLiteral("BIANCHI");
    cycle.Order.Program = 3;
    cycle.Start = QDateTime(QDate(2023, 3, 15), QTime(14, 30, 5), Qt::UTC);
    cycle.End = QDateTime(QDate(2023, 3, 15), QTime(15, 2, 10), Qt::UTC);
    cycle.F0 = 12;
    cycle.Samples = std::move(samples);
    Sterilizer_Event event;
    event.Code = Event_Start_Sterilizing;
    event.Time = QDateTime(QDate(2023, 3, 15), QTime(10, 30, 45), Qt::UTC);
    event.Temperature = 134.0;
    event.Pressure = 2.10;
    cycle.Events.push_back(event);
    return cycle;
}

// The store holds `cycle`, and the sterilizer's record names its work order.
void Store(Download_Plant& plant, const Sterilizer_Cycle& cycle) {
    plant.Panel_Sterilizer().Store_Cycle(cycle);
    Sterilizers[kPanel_Sterilizer].Codice_Commessa = cycle.Order.Code;
}

QStringList Sample_Lines(const QStringList& file_lines) {
    QStringList samples;
    for (const QString& line : file_lines)
        if (line.startsWith(QLatin1String("01 "))) samples << line;
    return samples;
}

// Block n starts at 100000 + 1000·(n−1) and reads 1000 words, so block 2 is "2:101000+1000". At 8
// words a sample, a full block holds 125 samples.
QString Sample_Read(int block) { return QStringLiteral("2:%1+1000").arg(100000 + 1000 * (block - 1)); }

}  // namespace

TEST(Panel_Sterilizer_Download, a_simulated_cycle_is_written_as_the_golden_file) {
    Download_Plant plant;
    Download_Operator operator_;
    plant.Step(110);
    ASSERT_EQ(plant.Panel_Sterilizer().State(), Cycle_State::Holding);
    const Sterilizer_Cycle& cycle = plant.Panel_Sterilizer().Last_Cycle();
    Sterilizers[kPanel_Sterilizer].Codice_Commessa = cycle.Order.Code;

    // The first finished cycle must scramble to exactly the golden file and hold 100 samples. No
    // retry leaves the lamp text empty.
    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, cycle.Ok), 0);

    const QString file = cycle.Order.Code + QStringLiteral(".VRK");
    const QStringList lines = plant.Plain_Lines(file);
    EXPECT_EQ(lines, Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"), lines));
    EXPECT_EQ(plant.File_Bytes(file), Stored_Lines(lines));
    EXPECT_EQ(Sample_Lines(lines).size(), 100);
    EXPECT_EQ(operator_.Windows(), (QStringList{Get_Text(345) + " 2/1", Get_Text(346) + " 8/8", Get_Text(346.5) + " 2/2"}));
    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, QString());  // a smooth cycle is read once
}

TEST(Panel_Sterilizer_Download, writes_the_header_samples_and_events_with_the_workstation_separator) {
    for (const QString& separator : {QStringLiteral("."), QStringLiteral(",")}) {
        Download_Plant plant;
        Download_Operator operator_;
        Set_Decimal_Separator(separator);
        // Only the sample, event and sterilizing-temperature lines carry decimals. These are the
        // lines whose dots follow the separator below.
        Store(plant, Crafted_Cycle("ZZ0042", {Sample(121.5, -0.85, 121.3, -0.84)}));

        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);

        // A pressure of -0.85 prints as "-00.85", padded to two integer digits after the sign.
        QStringList expected{"[051-Cycle Data]",
                             "Factory type number: F002",
                             "Address: 2",
                             "Date of cycle beginnig: 150323",
                             "Time of cycle beginnig: 143005",
                             "End cycle data: 150323",
                             "End cycle hour: 150210",
                             "Work Order Code: ZZ0042",
                             "PLC Cycle number: 3 - Rubber 121",
                             "Machine Operator: ANNA BIANCHI",
                             "Sterilizing result: 1 - Cycle OK",
                             "Sterilizing temperature: 121.5 \u00B0C",
                             "F0: 12",
                             "01 121.5 -00.85 121.3 -00.84",
                             "",
                             "[052-Cycle events]",
                             "0083-Start sterilizing: 10:30:45 134.0 02.10",
                             ""};
        for (QString& line : expected)
            if (line.startsWith(QLatin1String("01 ")) || line.startsWith(QLatin1String("0083")) ||
                line.startsWith(QLatin1String("Sterilizing temperature")))
                line.replace(u'.', separator);
        EXPECT_EQ(plant.Plain_Lines("ZZ0042.VRK"), expected) << separator.toStdString();
        EXPECT_EQ(plant.File_Bytes("ZZ0042.VRK"), Stored_Lines(expected));
    }
}

// One sample reads 8 words. 125 samples fill one block exactly, and a 126th adds a second read of
// 8 words. The reading window's maximum is one more than the number of sample reads.
TEST(Panel_Sterilizer_Download, reads_full_blocks_and_a_final_block_by_the_number_of_samples) {
    struct Case {
        int samples;
        QStringList sample_reads;
        QString reading_window;
    } cases[] = {
        {1, {"2:100000+8"}, "2/1"},
        {125, {"2:100000+1000"}, "2/1"},
        {126, {"2:100000+1000", "2:101000+8"}, "3/2"},
    };
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Cycle("ZZ0042", Samples(std::vector<double>(static_cast<size_t>(c.samples), 2.0))));

        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0) << c.samples;

        // The expected order is the count at 2:23, a 50-word header, the sample reads, the event
        // count at 2:24, and then 4 words for the one event.
        QStringList reads{"2:23+1", "2:220200+50"};
        reads << c.sample_reads << "2:24+1" << "2:220250+4";
        EXPECT_EQ(plant.panel.Reads, reads) << c.samples;
        EXPECT_EQ(operator_.Windows().value(0), Get_Text(345) + u' ' + c.reading_window);
        EXPECT_EQ(Sample_Lines(plant.Plain_Lines("ZZ0042.VRK")).size(), c.samples);
    }
}

// A count of 0 ends the download after its first read, with `Download_Nothing_Stored`.
TEST(Panel_Sterilizer_Download, an_empty_store_is_done_without_a_window_or_a_file) {
    Download_Plant plant;
    Download_Operator operator_;
    Sterilizers[kPanel_Sterilizer].Codice_Commessa = QStringLiteral("ZZ0042");
    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), Download_Nothing_Stored);
    EXPECT_EQ(plant.panel.Reads, QStringList{"2:23+1"});
    EXPECT_TRUE(operator_.Windows().isEmpty());
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
}

TEST(Panel_Sterilizer_Download, a_single_spike_is_replaced_by_the_sample_before_it) {
    Download_Plant plant;
    Download_Operator operator_;
    // The fifth sample's pressure of 1.6 sits between 1.0 and 1.05, so it is replaced by the
    // sample before it. The block is read only once, as "+64" for 8 samples, and the lamp stays
    // empty.
    Store(plant, Crafted_Cycle("ZZ0042", Samples({1.0, 1.0, 1.0, 1.0, 1.6, 1.05, 1.05, 1.05})));

    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);

    const QStringList samples = Sample_Lines(plant.Plain_Lines("ZZ0042.VRK"));
    ASSERT_EQ(samples.size(), 8);
    EXPECT_EQ(samples[4], samples[3]);
    EXPECT_EQ(samples[3], "01 120.3 01.00 120.1 00.99");
    EXPECT_EQ(samples[5], "01 120.5 01.05 120.3 01.04");
    EXPECT_EQ(plant.panel.Reads.count("2:100000+64"), 1);
    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, QString());
}

TEST(Panel_Sterilizer_Download, the_last_sample_failing_against_the_one_before_is_replaced_by_it) {
    Download_Plant plant;
    Download_Operator operator_;
    // The last sample has no successor. It is judged against the one before it and replaced when
    // it fails.
    Store(plant, Crafted_Cycle("ZZ0042", Samples({1.0, 1.0, 1.0, 2.0})));
    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);
    const QStringList samples = Sample_Lines(plant.Plain_Lines("ZZ0042.VRK"));
    ASSERT_EQ(samples.size(), 4);
    EXPECT_EQ(samples[3], samples[2]);
}

TEST(Panel_Sterilizer_Download, two_implausible_samples_in_a_row_make_the_block_be_read_again) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Crafted_Cycle("ZZ0042", Samples(std::vector<double>(130, 1.0))));
    // Samples 5 and 6 come wrong once: controller pressures 1.60 and 2.10 after 1.00.
    plant.Panel_Sterilizer().Faults().Add_Corruption({{2, 100000 + 8 * 4 + 3}, 160});
    plant.Panel_Sterilizer().Faults().Add_Corruption({{2, 100000 + 8 * 5 + 3}, 210});

    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);

    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, "Retry n.1 - Block:1");
    // The first two reads are the count and the header. Block 1 is read twice, then the final 5
    // samples (130 − 125) take 40 words.
    EXPECT_EQ(plant.panel.Reads.mid(2, 3), (QStringList{Sample_Read(1), Sample_Read(1), "2:101000+40"}));
    for (const QString& line : Sample_Lines(plant.Plain_Lines("ZZ0042.VRK")))
        EXPECT_EQ(line.mid(8, 6), " 01.00") << line.toStdString();
    EXPECT_EQ(operator_.Windows().value(0), Get_Text(345) + " 3/2");
}

TEST(Panel_Sterilizer_Download, a_failure_at_the_first_sample_of_a_block_reads_the_block_before_again) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Crafted_Cycle("ZZ0042", Samples(std::vector<double>(250, 1.0))));
    // Sample 125, the last of block 1, is suspect; sample 126 fails against sample 124.
    plant.Panel_Sterilizer().Faults().Add_Corruption({{2, 100000 + 8 * 124 + 3}, 160});
    plant.Panel_Sterilizer().Faults().Add_Corruption({{2, 100000 + 8 * 125 + 3}, 210});

    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);

    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, "Retry n.1 - Block:1");
    // Block 1 and block 2 are read, and then both are read again from block 1.
    EXPECT_EQ(plant.panel.Reads.mid(2, 4), (QStringList{Sample_Read(1), Sample_Read(2), Sample_Read(1), Sample_Read(2)}));
    for (const QString& line : Sample_Lines(plant.Plain_Lines("ZZ0042.VRK")))
        EXPECT_EQ(line.mid(8, 6), " 01.00") << line.toStdString();
    // One step more than planned for the block read again.
    EXPECT_EQ(operator_.Windows().value(0), Get_Text(345) + " 3/3");
}

TEST(Panel_Sterilizer_Download, a_disagreement_across_a_block_boundary_ends_after_a_bounded_number_of_reads) {
    Download_Plant plant;
    Download_Operator operator_;
    // The panel really stored it: 1.00 up to sample 124, 1.60 at 125, 2.20 from 126 on.
    std::vector<double> pressures(250, 2.2);
    std::fill(pressures.begin(), pressures.begin() + 124, 1.0);
    pressures[124] = 1.6;
    Store(plant, Crafted_Cycle("ZZ0042", Samples(pressures)));

    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);

    // Four reads of block 1, counted across the steps back; then block 1 is kept and block 2
    // read once more on its own.
    QStringList sample_reads;
    for (int i = 0; i < 4; ++i) sample_reads << Sample_Read(1) << Sample_Read(2);
    sample_reads << Sample_Read(2);
    EXPECT_EQ(plant.panel.Reads.mid(2, 9), sample_reads);
    // The total adds the count and header before the sample reads, and the event count and events
    // after them.
    EXPECT_EQ(plant.panel.Reads.size(), 2 + 9 + 2);
    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, "Retry n.4 - Block:1");
    EXPECT_EQ(Sample_Lines(plant.Plain_Lines("ZZ0042.VRK")).size(), 250);
}

TEST(Panel_Sterilizer_Download, an_implausible_first_sample_is_read_four_times_and_kept) {
    Download_Plant plant;
    Download_Operator operator_;
    // A first chamber temperature of 39.9 has nothing before it to be replaced by. Its 16-word
    // read, covering 2 samples, is repeated four times, and the value is kept as read.
    Store(plant, Crafted_Cycle("ZZ0042", {Sample(39.9, 1.0, 121.0, 1.0), Sample(121.0, 1.0, 121.0, 1.0)}));
    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);
    EXPECT_EQ(plant.panel.Reads.count("2:100000+16"), 4);
    EXPECT_EQ(plant.main_window.Sterilizer_Lamp_Text, QString());
    EXPECT_EQ(Sample_Lines(plant.Plain_Lines("ZZ0042.VRK")).value(0), "01 039.9 01.00 121.0 01.00");
}

TEST(Panel_Sterilizer_Download, a_read_failing_in_any_phase_leaves_the_file_as_it_was_and_a_retry_writes_one_copy) {
    const QByteArray before = Stored_Lines({"[028-Set]", "01 SET-A", ""});
    QStringList one_copy;
    {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Cycle("ZZ0042", Samples(std::vector<double>(130, 1.0))));
        ASSERT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);
        one_copy = plant.Plain_Lines("ZZ0042.VRK");
        // Index 7 is the work order line, which differs because the runs below use "AB12".
        one_copy.replace(7, "Work Order Code: AB12");
    }
    // Reads: count, header, block 1, final block, event count, events.
    for (int failing_read = 1; failing_read <= 6; ++failing_read) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Cycle("AB12", Samples(std::vector<double>(130, 1.0))));
        plant.Write_File("AB12.VRK", before);
        plant.Panel_Sterilizer().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, failing_read);

        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), Download_Link_Fault) << failing_read;
        EXPECT_EQ(plant.File_Bytes("AB12.VRK"), before) << failing_read;
        EXPECT_FALSE(operator_.Any_Window_Open()) << failing_read;

        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0) << failing_read;
        EXPECT_EQ(plant.Plain_Lines("AB12.VRK"), QStringList({"[028-Set]", "01 SET-A", ""}) + one_copy) << failing_read;
    }
}

TEST(Panel_Sterilizer_Download, counts_below_zero_are_no_store_and_fail_without_a_message) {
    {
        Download_Plant plant;
        Download_Operator operator_;
        Sterilizers[kPanel_Sterilizer].Codice_Commessa = QStringLiteral("ZZ0042");
        // A negative sample count gives 1 after its single read, with no window opened.
        plant.Panel_Sterilizer().Poke({2, 23}, -3);
        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 1);
        EXPECT_EQ(plant.panel.Reads, QStringList{"2:23+1"});
        EXPECT_TRUE(operator_.Windows().isEmpty());
    }
    {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Crafted_Cycle("ZZ0042", Samples({1.0, 1.0})));
        // A negative event count also gives 1, and no file is created.
        plant.Panel_Sterilizer().Poke({2, 24}, -2);
        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 1);
        EXPECT_FALSE(operator_.Any_Window_Open());
        EXPECT_TRUE(plant.Archive_Files().isEmpty());
    }
}

TEST(Panel_Sterilizer_Download, the_missing_work_order_file_question_guards_the_one_append) {
    Download_Plant plant;
    const QByteArray made_meanwhile = Stored_Lines({"[028-Set]", ""});
    Store(plant, Crafted_Cycle("AB12", Samples({1.0, 1.0})));
    // The question joins `Get_Text(246)`, the quoted path and CRLF to `Get_Text(244)`.
    const QString question =
        Get_Text(246) + ": '" + Commesse_Directory + "/AB12.VRK'\r\n" + Get_Text(244);
    {
        Download_Operator operator_;
        // Answering no brings a warning message, returns 1 and writes nothing.
        operator_.Expect_Question(question, false).Expect_Message(Get_Text(247), Icon_Exclamation);
        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 1);
        EXPECT_TRUE(plant.Archive_Files().isEmpty());
        EXPECT_FALSE(operator_.Any_Window_Open());
    }
    {
        Download_Operator operator_;
        // The file appears between the question and the write. The sections must still be written
        // once, after its lines.
        operator_.Expect_Question(question, true, [&] { plant.Write_File("AB12.VRK", made_meanwhile); });
        EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, true), 0);
        const QStringList lines = plant.Plain_Lines("AB12.VRK");
        EXPECT_EQ(lines.count("[051-Cycle Data]"), 1);
        EXPECT_EQ(lines.count("[052-Cycle events]"), 1);
    }
}

TEST(Panel_Sterilizer_Download, a_failed_write_asks_to_save_again_and_writes_the_whole_cycle_once) {
    Download_Plant plant;
    const QByteArray before = Stored_Lines({"[028-Set]", ""});
    plant.Write_File("AB12.VRK", before);
    Store(plant, Crafted_Cycle("AB12", Samples({1.0, 1.0})));
    // The limit leaves room for only 100 bytes past the existing lines, so appending the cycle
    // fails.
    auto full_disk = std::make_unique<File_Size_Limit>(before.size() + 100);
    Download_Operator operator_;
    // The question begins with `Get_Text(351)` followed by the system error. Before the answer,
    // the callback checks that the file is back to its old bytes and then lifts the limit.
    // Answering yes writes again.
    operator_.Expect_Question_Starting(Get_Text(351) + ": ", true, [&] {
        EXPECT_EQ(plant.File_Bytes("AB12.VRK"), before);
        full_disk.reset();
    });
    // Passing false records the cycle as failed, and the result line shows it.
    EXPECT_EQ(Download_Hakko_Cycle(kPanel_Sterilizer, false), 0);
    const QStringList lines = plant.Plain_Lines("AB12.VRK");
    EXPECT_EQ(lines.count("[051-Cycle Data]"), 1);
    EXPECT_TRUE(lines.contains("Sterilizing result: 0 - Cycle FAILED"));
}

}  // namespace hakko_download_test
