/*
 * Tests polling of PCD sterilizers over one simulated line. Each test builds a Link_Plant from
 * configuration lines, opens its links and pokes registers or flags on a simulated machine. It
 * then calls Poll_PCD_Sterilizer or Read_PCD_Sterilizer and checks the Sterilizers table, the main
 * window's lamp and polled list, or the requests sent since a mark on the line. The checks cover
 * register conversion, faults, flag reads and station addressing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/common/code_page.h"
#include "core/links/link_busy.h"
#include "core/links/pcd_poll.h"
#include "core/settings/machine_tables.h"
#include "platform/sbus_telegram.h"
#include "support/links/handshake_support.h"
#include "support/links/link_plant.h"
#include "support/scripted_prompts.h"

namespace pcd_poll_test {

namespace {

// Only PCD One takes the handshake argument in its fourth field; PCD Two is always configured with
// 1, so a test can have one machine with the handshake on and one with it off.
QStringList Two_PCD_Sterilizers(int handshake = 1) {
    return {"[Machines Configuration]", "COM2,9600", QStringLiteral("PCD One,1,5,%1,F1").arg(handshake),
            "PCD Two,2,6,1,F2"};
}

// Remaining_Time is compared as a fraction of a day, so seconds are divided by this; for example
// 754 s gives 754 / 86400.
constexpr double kDay = 86400.0;

// Counts how many of the given requests carry this S-Bus command. The poll tests use it to count
// flag reads and flag writes.
int Count_Of(const std::vector<Sbus_Request>& requests, uint8_t command) {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [command](const Sbus_Request& r) { return r.Command == command; }));
}

}  // namespace

TEST(PCDPoll, live_registers_fill_the_record_and_the_lamp) {
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    const std::pair<const char*, int32_t> registers[] = {
        {"R900", 1},    {"R903", 2},    {"R905", 7},          {"R907", 1345},       {"R908", 1210},
        {"R910", 205},  {"R911", 1234}, {"R912", 1350},       {"R913", 1340},       {"R915", 210},
        {"R917", 0},    {"R918", 3},    {"R919", 0x41424344}, {"R920", 0x31322020}, {"R921", 0},
        {"R922", static_cast<int32_t>(0xC8414243u)}, {"R923", 0x20202020}, {"R924", 0x44000000}, {"R925", 0}};
    for (const auto& [address, value] : registers)
        plant.Poke("S1", address, value);
    // Both fields are set before the poll to show that it zeroes Chamber_Temp_Recorder but leaves
    // Max_Time as it was.
    Sterilizers[1].Chamber_Temp_Recorder = 5;
    Sterilizers[1].Max_Time = 0.5;

    Poll_PCD_Sterilizer(1);
    const Sterilizer_Record& s = Sterilizers[1];
    EXPECT_EQ(s.PCD_Status, 0);
    EXPECT_EQ(s.Status_Code, 1);
    EXPECT_EQ(s.Program_Number, 2);
    EXPECT_EQ(s.Step_Code, 7);
    EXPECT_FLOAT_EQ(s.Jacket_Temp, 134.5f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp, 121.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure, 2.05f);
    // R911 = 1234 is read as minutes and seconds, 12 and 34: 12 * 60 + 34 = 754 s.
    EXPECT_DOUBLE_EQ(s.Remaining_Time, 754 / kDay);  // 12 min 34 s
    EXPECT_FLOAT_EQ(s.Jacket_Temp_Set, 135.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp_Set, 134.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure_Set, 2.1f);
    EXPECT_EQ(s.Alarm_State, 0);
    EXPECT_EQ(s.Alarm_State_2, 3);
    EXPECT_EQ(s.Codice_Commessa, "ABCD12");
    EXPECT_EQ(s.Operator, QString(QChar(Ansi_Char(200))) + "ABCD");
    EXPECT_EQ(s.Chamber_Temp_Recorder, 0.0f);
    EXPECT_EQ(s.Chamber_Pressure_Recorder, 0.0f);
    EXPECT_EQ(s.Max_Time, 0.5);  // never set for this kind
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "PCD One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Yellow);
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
}

// Extreme and negative register values must convert without wrapping. Temperatures and pressures
// are scaled by tenths or hundredths. Step_Code is clamped to the 16-bit range, while
// Program_Number is not clamped.
TEST(PCDPoll, signed_and_oversized_register_values_convert_without_overflow) {
    struct Case {
        const char* address;
        int32_t value;
        std::function<bool(const Sterilizer_Record&)> check;
    } cases[] = {
        {"R910", -5, [](const Sterilizer_Record& s) { return s.Chamber_Pressure == -0.05f; }},
        {"R911", 0, [](const Sterilizer_Record& s) { return s.Remaining_Time == 0; }},
        {"R911", -1234, [](const Sterilizer_Record& s) { return s.Remaining_Time == -754 / kDay; }},
        {"R911", INT32_MAX, [](const Sterilizer_Record& s) { return s.Remaining_Time == (21474836 * 60 + 47) / kDay; }},
        {"R905", 70000, [](const Sterilizer_Record& s) { return s.Step_Code == 32767; }},
        {"R905", -70000, [](const Sterilizer_Record& s) { return s.Step_Code == -32768; }},
        {"R903", 400000, [](const Sterilizer_Record& s) { return s.Program_Number == 400000; }},
        {"R908", INT32_MIN, [](const Sterilizer_Record& s) { return s.Chamber_Temp == -214748364.8f; }},
    };
    // Every case reuses one plant and pokes only its own register, so a case also inherits the
    // values poked by earlier cases. For INT32_MAX in R911, 2147483647 splits into 21474836
    // minutes and 47 seconds. For INT32_MIN in R908, the value divided by ten gives -214748364.8.
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    for (const Case& c : cases) {
        plant.Poke("S1", c.address, c.value);
        Poll_PCD_Sterilizer(1);
        EXPECT_TRUE(c.check(Sterilizers[1])) << c.address << " = " << c.value;
    }
}

TEST(PCDPoll, a_failed_register_read_paints_the_lamp_red_and_keeps_every_live_field) {
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    plant.Poke("S1", "R907", 1345);
    plant.Poke("S1", "R917", 2);
    Poll_PCD_Sterilizer(1);
    // This snapshot of the good poll is the reference that the failed poll must leave unchanged.
    const Sterilizer_Record before = Sterilizers[1];
    ASSERT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Yellow);

    // The new value is poked before the failing poll. If Jacket_Temp stays at 134.5 instead of
    // 100.0, the failed read kept the old field.
    plant.Poke("S1", "R907", 1000);
    plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 2);  // after the flags
    plant.window.Take_Polled();
    Poll_PCD_Sterilizer(1);
    const Sterilizer_Record& s = Sterilizers[1];
    EXPECT_EQ(s.PCD_Status, Link_Error_Refused);
    EXPECT_EQ(s.Jacket_Temp, before.Jacket_Temp);
    // The value 2 comes from R917 in the first poll and survives the failed one.
    EXPECT_EQ(s.Alarm_State, 2);
    EXPECT_EQ(s.Codice_Commessa, before.Codice_Commessa);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "PCD One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Red);
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});  // the views are repainted all the same

    // The next poll has no fault, so it reads the 1000 poked earlier (100.0 degrees) and clears
    // the error status.
    Poll_PCD_Sterilizer(1);
    EXPECT_EQ(Sterilizers[1].PCD_Status, 0);
    EXPECT_FLOAT_EQ(Sterilizers[1].Jacket_Temp, 100.0f);
}

TEST(PCDPoll, the_handshake_flags_are_read_first_and_only_while_the_handshake_is_on) {
    Link_Plant plant(Two_PCD_Sterilizers(0));
    plant.Open_Links();
    for (const char* flag : {"F900", "F901", "F902"})
        plant.Poke("S2", flag, 1);
    // S2 has its handshake on, so its flags are read first. F900 is raised as well, yet neither
    // Refused nor Finished_Failed is set.
    PCD_Live_Read read = Read_PCD_Sterilizer(2);
    EXPECT_TRUE(read.Flags.Accepted);
    EXPECT_TRUE(read.Flags.Finished_Ok);
    EXPECT_FALSE(read.Flags.Finished_Failed);
    EXPECT_FALSE(read.Flags.Refused);
    EXPECT_TRUE(read.Registers_Read);

    // A failed flag read counts as no event; the registers are still read.
    plant.Machine("S2").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    read = Read_PCD_Sterilizer(2);
    EXPECT_FALSE(read.Flags.Accepted || read.Flags.Finished_Ok);
    EXPECT_TRUE(read.Registers_Read);

    // Handshake off: the register read is the poll's first call and no flag counts.
    plant.Poke("S1", "F901", 1);
    plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    // S1's handshake is off. The single failing call therefore hits the register read, and F901
    // raised on the machine does not count.
    read = Read_PCD_Sterilizer(1);
    EXPECT_FALSE(read.Flags.Accepted);
    EXPECT_FALSE(read.Registers_Read);
}

TEST(PCDPoll, each_machine_is_addressed_by_its_own_station) {
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    plant.Poke("S1", "R908", 1210);
    plant.Poke("S2", "R908", 1340);
    // The polls run in reverse order of index. The polled list records that order, and the line is
    // no longer busy once both polls are done.
    Poll_PCD_Sterilizer(2);
    Poll_PCD_Sterilizer(1);
    EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 121.0f);
    EXPECT_FLOAT_EQ(Sterilizers[2].Chamber_Temp, 134.0f);
    EXPECT_EQ(plant.window.Take_Polled(), (QStringList{"S2", "S1"}));
    EXPECT_FALSE(Link_Exchange_Busy());
}

TEST(PCDPoll, an_index_outside_the_table_or_of_another_kind_polls_nothing) {
    Link_Plant plant({"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F1", "H,2,127.0.0.21,1,F,STANDARD"});
    plant.Open_Links();
    // Index 2 is the machine configured on the other line kind. Indices 0, 3, 11 and -1 fall
    // outside the PCD entries, and none of these polls leaves a trace in the window log.
    for (const int16_t machine : {int16_t{0}, int16_t{2}, int16_t{3}, int16_t{11}, int16_t{-1}})
        Poll_PCD_Sterilizer(machine);
    EXPECT_TRUE(plant.window.log.isEmpty());
}

TEST(PCDPoll, an_idle_poll_reads_the_flags_once_and_a_flag_raised_is_read_again_before_it_is_served) {
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    Scripted_Prompts script;
    Set_PCD_Code(plant, "S1", "ZZ42");
    // This mark on the sent requests is taken before the poll, so only the requests of this poll
    // are counted.
    qsizetype from = plant.saia.Line().Sent.size();
    Poll_PCD_Sterilizer(1);
    EXPECT_EQ(Count_Of(PCD_Requests_Since(plant, from), Sbus_Read_Flags), 1);

    plant.Poke("S1", "F901", 1);
    script.Expect_Message(Work_Order_Notice(343, "ZZ42", "PCD One"), Icon_Information);
    from = plant.saia.Line().Sent.size();
    Poll_PCD_Sterilizer(1);
    const std::vector<Sbus_Request> requests = PCD_Requests_Since(plant, from);
    // F901 raised: the flags are read a second time to confirm it. Then a single flag write resets
    // F901 after the work-order box.
    EXPECT_EQ(Count_Of(requests, Sbus_Read_Flags), 2);
    EXPECT_EQ(Count_Of(requests, Sbus_Write_Flags), 1);
    EXPECT_EQ(Peek(plant, "S1", "F901"), 0);
}

TEST(PCDPoll, a_flag_raised_in_one_read_only_is_not_served_and_nothing_is_written) {
    Link_Plant plant(Two_PCD_Sterilizers());
    plant.Open_Links();
    Scripted_Prompts script;  // no box expected
    Set_PCD_Code(plant, "S1", "ZZ42");
    for (const int flag : {901, 902, 903, 904}) {
        // The corruption makes this flag look raised in only one of the two reads. Because the
        // reads disagree, no flag is written and no record is read, for each of the four flags.
        plant.Machine("S1").Faults().Add_Corruption({{kPcd_Type_Flag, flag}, 1});
        const qsizetype from = plant.saia.Line().Sent.size();
        Poll_PCD_Sterilizer(1);
        const std::vector<Sbus_Request> requests = PCD_Requests_Since(plant, from);
        EXPECT_EQ(Count_Of(requests, Sbus_Read_Flags), 2) << flag;
        EXPECT_EQ(Count_Of(requests, Sbus_Write_Flags), 0) << flag;
        EXPECT_FALSE(Reads_PCD_Record(requests)) << flag;
    }
}

TEST(PCDPoll, another_stations_stale_flags_are_never_served_as_the_polled_ones) {
    // Station 5's flag answer is held back and reaches the line in front of station 6's own: the
    // poll of station 6 takes station 5's raised F903 for its own. Whether station 6 has raised it
    // too or not, the line was out of step: nothing is served.
    for (const bool raised_too : {false, true}) {
        Link_Plant plant(Two_PCD_Sterilizers());
        plant.Open_Links();
        Scripted_Prompts script;  // no box expected
        Set_PCD_Code(plant, "S2", "ZZ42");
        plant.Poke("S1", "F903", 1);
        plant.Poke("S2", "F903", raised_too ? 1 : 0);
        // S1's answer is held back, so it reaches the line during S2's poll.
        plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Held, 1);
        Poll_PCD_Sterilizer(1);
        // The mark is taken after S1's poll, so only requests from S2's poll are examined.
        const qsizetype from = plant.saia.Line().Sent.size();
        Poll_PCD_Sterilizer(2);
        const std::vector<Sbus_Request> requests = PCD_Requests_Since(plant, from);
        EXPECT_EQ(Count_Of(requests, Sbus_Write_Flags), 0) << raised_too;
        EXPECT_FALSE(Reads_PCD_Record(requests)) << raised_too;
        // S2's own F903 keeps whatever was poked, which shows that it was neither reset nor
        // served.
        EXPECT_EQ(Peek(plant, "S2", "F903"), raised_too ? 1 : 0);
    }
}

}  // namespace pcd_poll_test
