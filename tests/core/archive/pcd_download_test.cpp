/*
 * Drives Download_PCD_Cycle against a simulated plant and checks what it reads, what it returns
 * and what it writes to the work order's .VRK file. Each test builds a Download_Plant and a
 * Download_Operator, puts a record of int32 values into the simulated controller with Store, and
 * sets the live work order code in the shared Sterilizers table. A record is a 13-value header of
 * packed texts and numbers, then trace values, with an end-of-cycle record last. Faults injected
 * into calls, blocks and values show when a read is stored as it stands, refused as out of step,
 * or stored only once a later read agrees.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <iterator>

#include "core/archive/download_result.h"
#include "core/archive/pcd_download.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/links/link_state.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "download_support.h"

namespace pcd_download_test {

namespace {

// Used both to find the configured cycles and as the slot that holds the live work order code.
constexpr int16_t kPcd_Sterilizer = 1;  // S1 in the plant's settings

// Text values of four characters each, most significant byte first.
std::vector<int32_t> Text_Values(const char* text, int count) {
    std::vector<int32_t> values;
    // Pads with zero bytes or cuts the text to exactly 4 × count bytes, so "ROSSI" with count 4
    // fills 16 bytes, the last 11 of them zero.
    const QByteArray bytes = QByteArray(text).leftJustified(4 * count, '\0', true);
    for (int v = 0; v < count; ++v) {
        uint32_t value = 0;
        // The byte is made unsigned before the shift so that a byte above 127 cannot sign-extend
        // over the bits already shifted in.
        for (int b = 0; b < 4; ++b) value = value << 8 | static_cast<uint8_t>(bytes[4 * v + b]);
        values.push_back(static_cast<int32_t>(value));
    }
    return values;
}

// The 13 values before the trace records: factory "F001", station 5, 15 March 2024 at 09:30:15,
// code `code`, program `program`, operator "ROSSI".
std::vector<int32_t> Header_Values(int32_t program = 3, const char* code_text = "ZZ 42") {
    // Header layout: values 0-1 factory, 2 station, 3 date, 4 time, 5-7 code, 8 program and 9-12
    // operator, thirteen in all; the tests below change values[3] and values[4] and cut the header
    // at 11, relying on this order.
    std::vector<int32_t> values = Text_Values("F001", 2);
    values.insert(values.end(), {5, 150324, 93015});
    // The code is written with a space, "ZZ 42"; the header line shows "ZZ42", and Store sets the
    // live code to "ZZ42" to match.
    const auto code = Text_Values(code_text, 3);
    values.insert(values.end(), code.begin(), code.end());
    values.push_back(program);
    const auto name = Text_Values("ROSSI", 4);
    values.insert(values.end(), name.begin(), name.end());
    return values;
}

// A record whose dates do not show one cycle is stored as it reads only on the caller's proof:
// read again as the values an earlier read left.
int Download_As_Read_Before(bool cycle_ok = true) {
    // The copy is needed because the download fills PCD_Download_Buffer again, and the proof must
    // be the earlier values, not the new ones.
    const std::vector<int32_t> before = PCD_Download_Buffer;
    PCD_Download_Request request{cycle_ok, Sterilizers[kPcd_Sterilizer].Codice_Commessa};
    // Points at the local copy, which lives only for this call.
    request.Proven_As_It_Reads = &before;
    return Download_PCD_Cycle(kPcd_Sterilizer, request);
}

QStringList Header_Lines(const QString& cycle_line = "3 - Rubber 121", const QString& temperature = "121.5 \u00B0C") {
    // Ten lines; index 7 is the operator, 8 the result and 9 the temperature, which tests replace
    // or read by index.
    return {"[050-Cycle Data]",
            "Factory type number: F001",
            "Address: 5",
            "Date of cycle beginnig: 150324",
            "Time of cycle beginnig: 093015",
            "Work Order Code: ZZ42",
            "PLC Cycle number: " + cycle_line,
            "Machine Operator: ROSSI",
            "Sterilizing result: 1 - Cycle OK",
            "Sterilizing temperature: " + temperature};
}

void Store(Download_Plant& plant, std::vector<int32_t> values) {
    // Also resets the live code to "ZZ42"; tests that need another code set it after this call.
    plant.Pcd().Set_Cycle_Store(std::move(values));
    Sterilizers[kPcd_Sterilizer].Codice_Commessa = QStringLiteral("ZZ42");
}

// The end-of-cycle record: ended 15 March 2024 at 12:00:00, OK or failed.
std::vector<int32_t> End_Values(bool ok = true, int32_t date = 150324, int32_t time = 120000) {
    // For example, 150324 and 120000 become 15032402 and 12000000; the third value is 0 for OK and
    // 100 for failed.
    return {date * 100 + 2, time * 100, ok ? 0 : 100};
}

// `count` values: the header, samples, and from 16 values on the end-of-cycle record last.
std::vector<int32_t> Steady_Record(int count, const char* code = "ZZ 42") {
    std::vector<int32_t> values = Header_Values(3, code);
    while (static_cast<int>(values.size()) < count) values.push_back(1341030501);
    values.resize(static_cast<size_t>(count));
    if (count >= 16) std::ranges::copy(End_Values(), values.end() - 3);
    return values;
}

}  // namespace

TEST(PCD_Download, a_simulated_cycle_is_written_as_the_golden_file) {
    Download_Plant plant;
    Download_Operator operator_;
    plant.Step(110);
    // The download below needs the simulated controller holding a finished cycle; the test stops
    // if stepping the plant did not get there.
    ASSERT_EQ(plant.Pcd().State(), Cycle_State::Holding);
    const Sterilizer_Cycle& cycle = plant.Pcd().Last_Cycle();
    // The live code is taken from the simulated cycle's own order, so the record and the poll
    // agree.
    Sterilizers[kPcd_Sterilizer].Codice_Commessa = cycle.Order.Code;

    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, cycle.Ok), 0);

    const QString file = cycle.Order.Code + QStringLiteral(".VRK");
    const QStringList lines = plant.Plain_Lines(file);
    EXPECT_EQ(lines, Golden_Lines(QStringLiteral("pcd_sterilizer_cycle.txt"), lines));
    // The bytes on disk must be the stored form of exactly the plain lines compared above.
    EXPECT_EQ(plant.File_Bytes(file), Stored_Lines(lines));
    // Progress windows: text 345 counting 2 of 2 blocks, then text 346 at 1 of 1.
    EXPECT_EQ(operator_.Windows(), (QStringList{Get_Text(345) + " 2/2", Get_Text(346) + " 1/1"}));
}

TEST(PCD_Download, trace_records_are_written_by_their_type_with_the_workstation_separator) {
    for (const QString& separator : {QStringLiteral("."), QStringLiteral(",")}) {
        Download_Plant plant;
        Download_Operator operator_;
        // The separator changes only the decimal points of "01" lines and of the temperature line;
        // the other record types are written as digits only.
        Set_Decimal_Separator(separator);
        std::vector<int32_t> values = Header_Values();
        values.insert(values.end(), {1341030501, 1205009001, 1234512, 4203, -101, 99906, 12345, 102, 250, 7,
                                     10003507, 12305, 0, 0, 0});
        Store(plant, values);

        // Its end is dated no date: stored once read the same again, and then only on proof.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
        // A second read that matches the first is still not stored when the end carries no date;
        // only the proof call below stores it.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
        EXPECT_TRUE(plant.Archive_Files().isEmpty());
        // Supplies the previous read as proof, so the record is written as it reads and the call
        // returns 0.
        EXPECT_EQ(Download_As_Read_Before(), 0);

        QStringList expected = Header_Lines(QStringLiteral("3 - Rubber 121"), QStringLiteral("121.5 \u00B0C"));
        expected << "01 134.1 02.05" << "01 120.5 -00.10" << "12 012345" << "06 000999" << "06 3" << "06 12"
                 << "02 000001" << "02 000002" << "02 0" << "07 100035" << "07 000123" << "" << "";
        for (QString& line : expected)
            if (line.startsWith(QLatin1String("01 ")) || line.startsWith(QLatin1String("Sterilizing temperature")))
                line.replace(u'.', separator);
        EXPECT_EQ(plant.Plain_Lines("ZZ42.VRK"), expected) << separator.toStdString();
        EXPECT_EQ(plant.File_Bytes("ZZ42.VRK"), Stored_Lines(expected));
    }
}

TEST(PCD_Download, header_fields_follow_the_configured_programs_and_the_values_at_hand) {
    struct Case {
        const char* what;
        std::vector<int32_t> values;
        QStringList lines;
    };
    std::vector<Case> cases;
    // A header alone gives the ten header lines and two closing empty lines.
    cases.push_back({"no trace record", Header_Values(), Header_Lines() << "" << ""});
    cases.push_back({"program 31", Header_Values(31), Header_Lines("31 - ???", "??? \u00B0C") << "" << ""});
    {
        QStringList lines = Header_Lines();
        lines[7] = "Machine Operator: ERROR";
        std::vector<int32_t> values = Header_Values();
        // Keeps only the first two of the four operator values, which turns the operator line into
        // "ERROR".
        values.resize(11);
        cases.push_back({"operator cut short", values, lines << "" << ""});
    }
    {
        std::vector<int32_t> values = Header_Values();
        // Four text values, so "AB 12" is padded with zero bytes to 16.
        const auto text = Text_Values("AB 12", 4);
        values.push_back(123405);
        values.insert(values.end(), text.begin(), text.end());
        values.push_back(123405);  // a type-5 record at the last value
        cases.push_back({"type 5", values, Header_Lines() << "05 001234" << "05 AB12" << "05 001234" << "05 ERROR" << "" << ""});
    }
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, c.values);
        // No end-of-cycle record: stored once read the same again.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step) << c.what;
        // A header without an end record is out of step at first and is stored only with the
        // earlier read as proof.
        EXPECT_EQ(Download_As_Read_Before(), 0) << c.what;
        EXPECT_EQ(plant.Plain_Lines("ZZ42.VRK"), c.lines) << c.what;
    }
}

TEST(PCD_Download, a_negative_configured_temperature_and_a_failed_cycle_are_written_as_such) {
    Download_Plant plant;
    Download_Operator operator_;
    // Cycle 3 is the one named by program 3 in Header_Values; a configured temperature of -1 is
    // written as "N.A.(-1)".
    Sterilizers[kPcd_Sterilizer].Cycles[3].Sterilizing_Temperature = -1;
    std::vector<int32_t> values = Header_Values();
    std::ranges::copy(End_Values(false), std::back_inserter(values));
    Store(plant, values);
    // The failed end record agrees with the false result passed in, so the record is stored at
    // once.
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, false), 0);
    const QStringList lines = plant.Plain_Lines("ZZ42.VRK");
    EXPECT_EQ(lines.value(8), "Sterilizing result: 0 - Cycle FAILED");
    EXPECT_EQ(lines.value(9), "Sterilizing temperature: N.A.(-1)");
}

TEST(PCD_Download, reads_full_data_blocks_and_a_last_shorter_one) {
    struct Case {
        int values;
        QStringList block_reads;
    } cases[] = {
        {50, {"DB4100+50"}},
        {96, {"DB4100+96"}},
        {97, {"DB4100+96", "DB4101+1"}},
        {500, {"DB4100+96", "DB4101+96", "DB4102+96", "DB4103+96", "DB4104+96", "DB4105+20"}},
        {3030, {}},
    };
    // Blocks hold at most 96 values from DB4100 up: 97 values need one full block and DB4101+1,
    // 500 need five full blocks and 20; the 3030 case builds its 32 reads in the loop, 31 full
    // blocks and one of 54.
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Steady_Record(c.values));
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), 0) << c.values;
        QStringList block_reads = c.block_reads;
        if (block_reads.isEmpty())
            for (int b = 0; b * 96 < c.values; ++b)
                block_reads << QStringLiteral("DB%1+%2").arg(4100 + b).arg(std::min(96, c.values - b * 96));
        // After the last block the header, the count and the last block again: a record rewritten
        // meanwhile shows.
        EXPECT_EQ(plant.saia.Reads,
                  (QStringList{"R2050+1"} + block_reads + QStringList{"DB4100+8", "R2050+1", block_reads.last()}))
            << c.values;
        // The progress window counts every block read, full or short, so its total equals the
        // number of block reads.
        const int blocks = static_cast<int>(block_reads.size());
        EXPECT_EQ(operator_.Windows(), (QStringList{Get_Text(345) + QStringLiteral(" %1/%1").arg(blocks),
                                                    Get_Text(346) + " 1/1"}))
            << c.values;
        // The buffer holds exactly the record's values, with nothing left over from a longer
        // block.
        EXPECT_EQ(PCD_Download_Buffer, Steady_Record(c.values)) << c.values;
    }
}

TEST(PCD_Download, an_empty_record_is_done_without_a_window_or_a_file) {
    Download_Plant plant;
    Download_Operator operator_;
    Sterilizers[kPcd_Sterilizer].Codice_Commessa = QStringLiteral("ZZ42");
    // A count of zero still gets its confirming read of the header and count, but no window and no
    // file.
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Nothing_Stored);
    // Read empty twice, the header between.
    EXPECT_EQ(plant.saia.Reads, (QStringList{"R2050+1", "DB4100+8", "R2050+1"}));
    EXPECT_TRUE(operator_.Windows().isEmpty());
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
}

TEST(PCD_Download, a_read_failing_at_any_point_leaves_the_file_as_it_was_and_a_retry_writes_one_copy) {
    const QByteArray before = Stored_Lines({"[028-Set]", "01 SET-A", ""});
    // Reads: R2050, then DB 4100 to 4105. The machine counts S-Bus telegrams: one for R2050, three
    // for each block of 96 values and one for the last block's 20.
    for (int failing_telegram = 1; failing_telegram <= 17; ++failing_telegram) {
        // Telegram 1 is the count read; after it every three telegrams are one block read, so
        // telegram 8 gives read 2 + 6 / 3 = 4, DB4102, and telegram 17 gives read 7, the 20-value
        // DB4105.
        const int failing_read = failing_telegram == 1 ? 1 : 2 + (failing_telegram - 2) / 3;
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Steady_Record(500, "AB12"));
        Sterilizers[kPcd_Sterilizer].Codice_Commessa = QStringLiteral("AB12");
        // A file of the same name already exists and must stay byte for byte as it was after any
        // failed read.
        plant.Write_File("AB12.VRK", before);
        plant.Pcd().Faults().Add_Call_Fault(Call_Fault_Kind::Fail, failing_telegram);

        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Link_Fault) << failing_read;
        EXPECT_EQ(plant.File_Bytes("AB12.VRK"), before) << failing_read;
        EXPECT_FALSE(operator_.Any_Window_Open()) << failing_read;
        // No read is made after the failing one.
        EXPECT_EQ(plant.saia.Reads.size(), failing_read) << failing_read;

        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), 0) << failing_read;
        const QStringList lines = plant.Plain_Lines("AB12.VRK");
        EXPECT_EQ(lines.count("[050-Cycle Data]"), 1) << failing_read;
        // The 3 lines already in the file, 10 header lines, one line for each of the 500 - 13
        // values after the header and 2 closing lines: one copy of the cycle, not two.
        EXPECT_EQ(lines.size(), 3 + 10 + (500 - 13) + 2) << failing_read;
    }
}

TEST(PCD_Download, a_count_below_zero_or_beyond_a_record_fails_without_a_message) {
    for (int32_t count : {-5, kPCD_Max_Values + 1}) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Steady_Record(100));
        // Overwrites the count the controller reports, so the download sees -5 or one more than
        // kPCD_Max_Values.
        plant.Pcd().Faults().Add_Corruption({{kPcd_Type_Register, kPCD_Count_Register}, count});
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Failed) << count;
        // Only the count is read; a count out of range stops the download before any block.
        EXPECT_EQ(plant.saia.Reads, QStringList{"R2050+1"}) << count;
        EXPECT_TRUE(operator_.Windows().isEmpty()) << count;
        EXPECT_TRUE(plant.Archive_Files().isEmpty()) << count;
    }
}

TEST(PCD_Download, a_block_delivering_fewer_values_leaves_zeros_not_the_block_before) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Steady_Record(192));
    // Block DB4101 answers with 10 values instead of 96.
    plant.saia.Short_Blocks[4101] = 10;
    // Its end lost with the values the block left out: stored once read the same again.
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
    ASSERT_EQ(PCD_Download_Buffer.size(), 192u);
    // The first 10 values of the second block arrive; from index 106 to the end the buffer holds
    // zeros rather than what the first block left.
    EXPECT_EQ(PCD_Download_Buffer[96 + 9], 1341030501);
    EXPECT_EQ(PCD_Download_Buffer[96 + 10], 0);
    EXPECT_EQ(PCD_Download_Buffer[191], 0);
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
    // With the earlier read as proof it is stored, and the zeros stay in the buffer.
    EXPECT_EQ(Download_As_Read_Before(), 0);
    EXPECT_EQ(PCD_Download_Buffer[191], 0);
}

TEST(PCD_Download, a_record_missing_values_it_needs_asks_to_save_again_until_the_operator_gives_up) {
    std::vector<int32_t> short_header = Header_Values();
    short_header.resize(8);
    std::vector<int32_t> cut_record = Header_Values();
    cut_record.insert(cut_record.end(), {1341030501, 102, 250});  // a type-2 record without its last value
    for (const auto& values : {short_header, cut_record}) {
        Download_Plant plant;
        Download_Operator operator_;
        // The question is text 351, the error "Subscript out of range", then text 244.
        const QString question = Get_Text(351) + ": Subscript out of range\r\n" + Get_Text(244);
        // The first answer asks to try again; the second gives up, which shows message 247 and
        // makes the call return 1.
        operator_.Expect_Question(question, true)
            .Expect_Question(question, false)
            .Expect_Message(Get_Text(247), Icon_Exclamation);
        Store(plant, values);
        // No end that holds a date: asked about once read the same again.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
        EXPECT_EQ(Download_As_Read_Before(), 1);
        EXPECT_TRUE(plant.Archive_Files().isEmpty());
        EXPECT_FALSE(operator_.Any_Window_Open());
    }
}

TEST(PCD_Download, a_missing_work_order_file_is_asked_for_before_the_append) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Steady_Record(20, "AB0042"));
    Sterilizers[kPcd_Sterilizer].Codice_Commessa = QStringLiteral("AB0042");
    // The question names the missing file under Commesse_Directory; answering no shows message
    // 247, the call returns 1 and no file is made.
    operator_.Expect_Question(Get_Text(246) + ": '" + Commesse_Directory + "/AB0042.VRK'\r\n" + Get_Text(244), false)
        .Expect_Message(Get_Text(247), Icon_Exclamation);
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), 1);
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
}

namespace {

// A record that ends with the end-of-cycle record: OK (0) or failed (1) in its third value.
std::vector<int32_t> Ended_Record(const char* code, bool ok) {
    // 13 header values, 27 samples and 3 end values; the third end value is set to 0 for OK and to
    // 100 for failed.
    std::vector<int32_t> values = Steady_Record(43, code);
    values.back() = ok ? 0 : 100;
    return values;
}

}  // namespace

TEST(PCD_Download, a_record_that_disagrees_with_the_live_poll_is_not_stored) {
    struct Case {
        const char* what;
        std::vector<int32_t> record;
        bool cycle_ok;
        int result;
    } cases[] = {
        {"OK as reported", Ended_Record("ZZ 42", true), true, Download_Stored},
        {"failed as reported", Ended_Record("ZZ 42", false), false, Download_Stored},
        {"failed, reported OK", Ended_Record("ZZ 42", false), true, Download_Out_Of_Step},
        {"OK, reported failed", Ended_Record("ZZ 42", true), false, Download_Out_Of_Step},
        {"another work order's record", Ended_Record("ZZ 43", true), true, Download_Out_Of_Step},
    };
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, c.record);
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, c.cycle_ok), c.result) << c.what;
        // A file exists only for the cases that return Download_Stored.
        EXPECT_EQ(plant.Archive_Files().isEmpty(), c.result != Download_Stored) << c.what;
        EXPECT_FALSE(operator_.Any_Window_Open()) << c.what;
    }
}

TEST(PCD_Download, a_line_out_of_step_during_the_reads_stores_nothing_and_a_later_try_stores_once) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Ended_Record("ZZ 42", true));
    // The count's answer comes only in front of the next answer on the line, where it is taken for
    // that request's: the read after the failed one cannot be trusted.
    plant.Pcd().Faults().Add_Call_Fault(Call_Fault_Kind::Held, 1);
    // The first call fails on the held answer; the second is out of step because its reads cannot
    // be trusted; only the third stores the record, once.
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Link_Fault);
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Stored);
    EXPECT_EQ(plant.Plain_Lines("ZZ42.VRK").count("[050-Cycle Data]"), 1);
}

TEST(PCD_Download, a_record_naming_another_work_order_is_stored_under_it_only_when_two_whole_reads_agree) {
    for (const char* live : {"", "ZZ42"}) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, Ended_Record("ZZ 43", true));
        Sterilizers[kPcd_Sterilizer].Codice_Commessa = QString::fromLatin1(live);
        // One value of the first read comes wrong, as a damaged line delivers it.
        plant.Pcd().Faults().Add_Corruption({{kPCD_First_Data_Block, 20}, 7});
        // The request names ZZ43, the code in the record, while the live code is empty or ZZ42;
        // the first read disagrees with the record's later reads, so nothing is stored.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, {true, "ZZ43"}), Download_Out_Of_Step) << live;
        EXPECT_TRUE(plant.Archive_Files().isEmpty()) << live;

        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, {true, "ZZ43"}), Download_Stored) << live;
        EXPECT_EQ(plant.Archive_Files(), QStringList{"ZZ43.VRK"}) << live;
        EXPECT_EQ(plant.Plain_Lines("ZZ43.VRK").count("[050-Cycle Data]"), 1) << live;
        // A work order the record does not name takes nothing.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, {true, "ZZ44"}), Download_Out_Of_Step) << live;
    }
}

TEST(PCD_Download, a_record_whose_dates_do_not_show_one_cycle_is_stored_only_once_read_the_same_again) {
    struct Case {
        const char* what;
        int32_t start_date, start_time, end_date, end_time;
        bool at_once;
    } cases[] = {
        {"ended after it started", 150324, 93015, 150324, 120000, true},
        {"ended as it started", 150324, 93015, 150324, 93015, true},
        {"ended after midnight", 150324, 235000, 160324, 2000, true},
        {"ended an hour before it started", 150324, 93015, 150324, 83015, false},
        {"ended the day before", 150324, 93015, 140324, 235959, false},
        {"ended on no date", 150324, 93015, 0, 120000, false},
        {"started on no date", 0, 93015, 150324, 120000, false},
    };
    for (const Case& c : cases) {
        Download_Plant plant;
        Download_Operator operator_;
        std::vector<int32_t> values = Steady_Record(200);
        // Index 3 is the header's start date and index 4 its start time.
        values[3] = c.start_date;
        values[4] = c.start_time;
        std::ranges::copy(End_Values(true, c.end_date, c.end_time), values.end() - 3);
        Store(plant, values);
        // A record whose dates do not show one cycle is refused on the first read and stored only
        // with that read as proof.
        if (!c.at_once) {
            EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step) << c.what;
            EXPECT_TRUE(plant.Archive_Files().isEmpty()) << c.what;
        }
        EXPECT_EQ(c.at_once ? Download_PCD_Cycle(kPcd_Sterilizer, true) : Download_As_Read_Before(), Download_Stored)
            << c.what;
        // The stored buffer is the record as written, whichever way it was accepted.
        EXPECT_EQ(PCD_Download_Buffer, values) << c.what;
        EXPECT_EQ(plant.Plain_Lines("ZZ42.VRK").count("[050-Cycle Data]"), 1) << c.what;
    }
}

TEST(PCD_Download, a_record_read_otherwise_each_time_is_never_stored_as_it_reads) {
    Download_Plant plant;
    Download_Operator operator_;
    // A new header over the last cycle's samples and end, then more of the new record written.
    std::vector<int32_t> values = Steady_Record(300);
    std::ranges::copy(End_Values(true, 150324, 91000), values.end() - 3);
    // Start at 10:30:15 with the end at 09:10:00 puts the end before the start.
    values[4] = 103015;
    Store(plant, values);
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
    // Values 13 to 149 change, so the second read differs from the first and cannot serve as its
    // confirmation.
    std::fill(values.begin() + 13, values.begin() + 150, 1201000501);
    Store(plant, values);
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
    // The record whole: stored at once.
    std::fill(values.begin() + 150, values.end(), 1201000501);
    // End at 11:00:00, after the start, with every sample written: stored on the first read.
    std::ranges::copy(End_Values(true, 150324, 110000), values.end() - 3);
    Store(plant, values);
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Stored);
    EXPECT_EQ(PCD_Download_Buffer, values);
}

TEST(PCD_Download, a_last_block_that_reads_otherwise_after_the_last_block_stores_nothing) {
    Download_Plant plant;
    Download_Operator operator_;
    Store(plant, Steady_Record(250));
    // The first read of one value of the last block comes otherwise than the read after.
    plant.Pcd().Faults().Add_Corruption({{kPCD_First_Data_Block + 2, 30}, 1201000501});
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Out_Of_Step);
    EXPECT_TRUE(plant.Archive_Files().isEmpty());
    EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, true), Download_Stored);
    EXPECT_EQ(PCD_Download_Buffer, Steady_Record(250));
}

TEST(PCD_Download, an_empty_store_written_while_it_is_read_is_not_taken_for_empty) {
    for (const bool header_known : {false, true}) {
        Download_Plant plant;
        Download_Operator operator_;
        Store(plant, {});
        // A default header, standing for a store known to be empty.
        const PCD_Record_Header empty_header;
        PCD_Download_Request request{true, "ZZ42"};
        if (header_known) request.Header = &empty_header;
        // The controller writes its record, count first, right after the count was read empty.
        plant.Pcd().Rewrite_Record(Steady_Record(200), Pcd_Sterilizer_Model::Rewrite_Order::Header_Last, 1, 1000);
        // With or without a known empty header, a count that changes under the read is out of
        // step, not an empty store.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, request), Download_Out_Of_Step) << header_known;
        // The next read finds the whole record and stores it.
        EXPECT_EQ(Download_PCD_Cycle(kPcd_Sterilizer, {true, "ZZ42"}), Download_Stored) << header_known;
        EXPECT_EQ(PCD_Download_Buffer, Steady_Record(200)) << header_known;
    }
}

}  // namespace pcd_download_test
