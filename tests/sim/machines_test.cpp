#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "core/common/texts.h"
#include "core/links/modbus_registers.h"
#include "core/links/panel_words.h"
#include "core/views/sterilizer_live_paint.h"
#include "sim/pcd_cycle_record.h"
#include "sim/plant_fixture.h"

namespace machines_test {

namespace {

std::array<uint8_t, 5> Flags() {
    std::array<uint8_t, 5> flags{};
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags), 0);
    return flags;
}

int32_t Reset_Flag(int32_t flag) {
    const std::array<uint8_t, 2> zero{'0', 0};
    return PcdWrOF(PCD_Channel, kPcd_Type_Flag, flag, 1, zero);
}

std::array<int32_t, 26> Registers() {
    std::array<int32_t, 26> registers{};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers), 0);
    return registers;
}

int16_t Panel_Word(const QString& ip, int32_t area, int32_t address) {
    EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 1, area, address, ip, -1), 1);
    return static_cast<int16_t>(Panel_Read_Buffer(1) & 0xFFFF);
}

int32_t Reset_Word(const QString& ip, int32_t area, int32_t address) {
    const std::array<int32_t, 1> zero{0};
    return HKEtn_WriteInternalMemory(zero, 1, area, address, ip, -1);
}

}  // namespace

TEST(PcdSterilizer, raises_its_flags_at_the_right_moments_and_waits_for_the_host) {
    Plant_Fixture f;
    f.Open_Saia();
    f.Step(9);
    EXPECT_EQ(Flags(), (std::array<uint8_t, 5>{'0', '0', '0', '0', '0'}));
    EXPECT_EQ(Registers()[8], 620);  // chamber at rest

    f.Step(1);  // the first work order
    EXPECT_EQ(Flags(), (std::array<uint8_t, 5>{'1', '1', '0', '0', '0'}));
    EXPECT_EQ(Reset_Flag(901), 0);
    f.Step(55);  // on the plateau
    EXPECT_EQ(Registers()[8], 1344);
    EXPECT_EQ(Registers()[11], 45);  // R911: 0 min 45 s left

    f.Step(45);  // the cycle ends
    EXPECT_EQ(Flags(), (std::array<uint8_t, 5>{'0', '0', '1', '0', '0'}));
    EXPECT_EQ(Registers()[0], 6);  // end of cycle: unloading
    f.Step(200);  // no new work order while the finished flag is set
    EXPECT_EQ(Flags(), (std::array<uint8_t, 5>{'0', '0', '1', '0', '0'}));
    auto* machine = dynamic_cast<Pcd_Sterilizer_Model*>(f.plant.Find("S1"));
    EXPECT_EQ(machine->Last_Cycle().Samples.size(), 100u);
    EXPECT_TRUE(machine->Last_Cycle().Ok);

    EXPECT_EQ(Reset_Flag(902), 0);
    f.Step(20);
    EXPECT_EQ(Flags()[1], '0');
    f.Step(1);
    EXPECT_EQ(Flags()[1], '1');
    EXPECT_EQ(machine->Order().Number, 2);
}

TEST(PcdSterilizer, the_fifth_cycle_fails_with_an_alarm_and_the_seventh_work_order_is_refused) {
    Plant_Fixture f;
    f.Open_Saia();
    QStringList events;
    bool alarm_seen = false;
    for (int second = 0; second < 1200; ++second) {
        f.Step(1);
        const auto flags = Flags();
        for (int flag : {901, 902, 903, 904})
            if (flags[flag - 900] == '1') {
                events << QString::number(flag);
                ASSERT_EQ(Reset_Flag(flag), 0);
            }
        alarm_seen = alarm_seen || Registers()[17] != 0;
    }
    EXPECT_EQ(events.join(' ').toStdString(),
              "901 902 901 902 901 902 901 902 901 903 901 902 904 901 902 901 902 901 902 901");
    EXPECT_TRUE(alarm_seen);
}

TEST(Sterilizers, a_running_pcd_and_a_running_panel_in_the_same_phase_show_the_same_phase_text) {
    Plant_Fixture f;  // the PCD and the panel sterilizer run their cycles side by side
    f.Open_Saia();
    ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    Language = 1;
    const QString ip = "127.0.0.21";
    QStringList texts;  // the phase texts in the order they came
    for (int second = 0; second < 110; ++second) {
        f.Step(1);
        const bool running = f.plant.Find("S1")->State() == Cycle_State::Running;
        ASSERT_EQ(f.plant.Find("S2")->State() == Cycle_State::Running, running) << "second " << second;
        if (!running) continue;
        const auto pcd = Registers();
        ASSERT_NE(pcd[0], 0);  // a state shown, so the phase text too
        ASSERT_NE(Panel_Word(ip, 0, 1806), 0);
        const QString pcd_text = Sterilizer_Step_Text(Kind_PCD, pcd[5], QStringLiteral("---"));
        const QString panel_text = Sterilizer_Step_Text(Kind_Hakko, Panel_Word(ip, 0, 1832), QStringLiteral("---"));
        EXPECT_EQ(pcd_text, panel_text) << "second " << second;
        if (texts.isEmpty() || texts.last() != panel_text) texts << panel_text;
    }
    EXPECT_EQ(texts.join(", ").toStdString(), "SEAL CONTROL, HOMOGENIZATION, STERILIZATION, DRYING, VACUUM TEST");
    Reset_Texts();
}

TEST(PanelSterilizer, marks_a_finished_cycle_and_waits_until_the_host_resets_it) {
    Plant_Fixture f;
    ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    const QString ip = "127.0.0.21";
    f.Step(110);
    EXPECT_EQ(Panel_Word(ip, 0, 951), 1);
    EXPECT_EQ(Panel_Word(ip, 0, 952), 1);
    EXPECT_EQ(Panel_Word(ip, 2, 32), 1);
    EXPECT_EQ(Panel_Word(ip, 0, 1805), 0);  // no cycle running
    f.Step(100);
    EXPECT_EQ(f.plant.Find("S2")->State(), Cycle_State::Holding);

    EXPECT_EQ(Reset_Word(ip, 0, 952), 1);
    EXPECT_EQ(Reset_Word(ip, 2, 32), 1);
    f.Step(21);
    EXPECT_EQ(f.plant.Find("S2")->Order().Number, 2);
    EXPECT_EQ(Panel_Word(ip, 0, 1805), 2);
    EXPECT_EQ(Panel_Word(ip, 2, 32), 0);
}

TEST(Washer, without_the_handshake_it_runs_on_without_waiting) {
    Plant_Fixture f;
    ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    f.Step(131);
    EXPECT_EQ(Panel_Word("127.0.0.32", 0, 952), 1);
    EXPECT_EQ(f.plant.Find("W2")->Order().Number, 2);
    EXPECT_EQ(f.plant.Find("W1")->Order().Number, 1);
    EXPECT_EQ(f.plant.Find("W1")->State(), Cycle_State::Holding);
}

TEST(Washer, disinfects_with_a_rising_a0_and_shows_it_in_its_live_block) {
    Plant_Fixture f;
    ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    f.Step(80);  // 70 s in: thermal disinfection
    Panel_Words.Redim(0, 49);
    ASSERT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 47, 0, 1800, "127.0.0.31", 1), 1);
    ASSERT_EQ(Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, 24), 0);
    EXPECT_EQ(Panel_Words.Get(5), 3);
    EXPECT_EQ(Panel_Words.Get(31), 3);
    EXPECT_EQ(Panel_Words.Get(38), 930);  // 93.0 degrees with factor 0.1
    EXPECT_GT(Panel_Words.Get(45), 100);
    ASSERT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 47, 0, 1800, "127.0.0.32", 1), 1);
    ASSERT_EQ(Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, 24), 0);
    EXPECT_EQ(Panel_Words.Get(38), 186);  // the same 93.0 degrees with factor 0.5
}

TEST(QdSterilizer, counts_finished_cycles_and_keeps_what_the_host_acknowledges) {
    Plant_Fixture f;
    const int32_t handle = _mbusMaster_createTcpProtocol();
    std::array<uint8_t, kModbus_Host_Bytes> host{};
    Text_To_Wide_Bytes("127.0.0.2", host);
    ASSERT_EQ(_mbusMaster_openTcpProtocol(handle, host), 0);
    f.Step(255);  // two cycles, 10-110 and 131-231; the third began at 252
    std::array<uint8_t, 1024> buffer{};
    ASSERT_EQ(_mbusMaster_readMultipleRegisters(handle, 1, 3201, buffer, 125), 0);
    std::array<int16_t, 125> registers{};
    Bytes_To_Registers(buffer, registers, 125);
    EXPECT_EQ(registers[3268 - 3201], 2);
    EXPECT_EQ(registers[0], 3);  // the third work order runs

    const std::array<uint8_t, 2> two{2, 0};
    EXPECT_EQ(_mbusMaster_writeMultipleRegisters(handle, 1, 3269, two, 1), 0);
    EXPECT_EQ(f.plant.Find("S3")->Peek({0, 3269}), 2);
    EXPECT_EQ(_mbusMaster_writeMultipleRegisters(handle, 1, 3268, two, 1), Link_Error_Refused);
    EXPECT_EQ(_mbusMaster_writeMultipleRegisters(handle, 2, 3269, two, 1), Link_Error_Refused);
    EXPECT_EQ(_mbusMaster_readMultipleRegisters(handle, 1, 3200, buffer, 125), Link_Error_Refused);
    EXPECT_EQ(_mbusMaster_readMultipleRegisters(handle, 1, 3202, buffer, 125), Link_Error_Refused);
}

TEST(InProcessLinks, late_silent_and_dropped_answers_fail_at_once_as_the_caller_would_see_them) {
    Plant_Fixture f;
    f.Open_Saia();
    ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    std::array<int32_t, 26> registers{};
    const auto start = std::chrono::steady_clock::now();

    f.plant.Find("S1")->Faults().Add_Call_Fault(Call_Fault_Kind::Late, 1);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers), Link_Error_Time_Out);
    f.plant.Find("S1")->Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 1);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers), Link_Error_Dropped);
    PCD_Link_Params.Station = 6;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, registers), Link_Error_Time_Out);

    f.plant.Find("W1")->Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 5, 0, 950, "127.0.0.31", 1), 0);
        EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Refused);
    }
    f.plant.Find("W1")->Faults().Clear();
    EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 5, 0, 950, "127.0.0.31", 1), 1);
    EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 5, 0, 950, "127.0.0.99", 1), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Unreachable);
    // All of it in less than one time-out of a real link (1 s by default): none was waited, and the
    // margin holds on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(InProcessLinks, a_driver_that_cannot_open_and_a_service_that_cannot_start_report_their_codes) {
    Plant_Fixture f;
    f.saia.Set_Open_Result(Link_Error_Unreachable);
    PCD_Link_Params.Port_Index = 0;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdComOpen(PCD_Channel), Link_Error_Unreachable);
    std::array<uint8_t, 5> flags{};
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags), Link_Error_Not_Open);

    f.panel.Set_Init_Result(Link_Error_Unreachable);
    EXPECT_EQ(HKEtn_Init(10000, 3, 2, 5), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Unreachable);
    EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), 5, 0, 950, "127.0.0.21", -1), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Not_Open);
}

TEST(InProcessLinks, a_modbus_library_that_refuses_its_protocol_object_or_time_out) {
    Plant_Fixture f;
    f.modbus.Set_Create_Result(Link_Error_Refused);
    EXPECT_EQ(_mbusMaster_createTcpProtocol(), 0);
    f.modbus.Set_Create_Result(Link_Ok);
    f.modbus.Set_Time_Out_Result(Link_Error_Refused);
    const int32_t handle = _mbusMaster_createTcpProtocol();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(_mbusMaster_setTimeout(handle, 1000), Link_Error_Refused);
    EXPECT_EQ(_mbusMaster_destroyProtocol(handle), 0);
}

TEST(InProcessLinks, a_corrupted_data_block_value_is_wrong_on_its_first_read_only) {
    Plant_Fixture f;
    f.Open_Saia();
    auto* machine = dynamic_cast<Pcd_Sterilizer_Model*>(f.plant.Find("S1"));
    machine->Set_Cycle_Store(std::vector<int32_t>(200, 7));
    machine->Faults().Add_Corruption({{4102, 3}, -1});
    std::array<int32_t, 1000> area{};
    int32_t count = 8;
    ASSERT_EQ(PcdRdDB(PCD_Channel, 4102, count, area), 0);
    EXPECT_EQ(area[3], -1);
    EXPECT_EQ(area[2], 7);
    ASSERT_EQ(PcdRdDB(PCD_Channel, 4102, count, area), 0);
    EXPECT_EQ(area[3], 7);
    EXPECT_EQ(PcdRdDB(PCD_Channel, 4100 + kPcd_Block_Count, count, area), Link_Error_Refused);
    count = 97;
    EXPECT_EQ(PcdRdDB(PCD_Channel, 4100, count, area), Link_Error_Refused);
}

TEST(PcdSterilizer, writes_its_next_record_over_the_last_while_it_answers_header_first_or_last) {
    using Order = Pcd_Sterilizer_Model::Rewrite_Order;
    for (const Order order : {Order::Header_First, Order::Header_Last}) {
        Plant_Fixture f;
        f.Open_Saia();
        auto* machine = dynamic_cast<Pcd_Sterilizer_Model*>(f.plant.Find("S1"));
        machine->Set_Cycle_Store(std::vector<int32_t>(100, 1));
        const std::vector<int32_t> next(60, 2);
        machine->Rewrite_Record(next, order, 0, 1);
        // Reads of the header and of the count in turn, as a download's checks make them.
        int header_changed_at = 0;
        int count_changed_at = 0;
        for (int request = 1; request <= 70; ++request) {
            std::array<int32_t, 1000> area{};
            if (request % 2 == 1) {
                int32_t count = 8;
                ASSERT_EQ(PcdRdDB(PCD_Channel, 4100, count, area), 0);
                if (area[0] == 2 && header_changed_at == 0) header_changed_at = request;
            } else {
                ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, area), 0);
                if (area[0] == 60 && count_changed_at == 0) count_changed_at = request;
            }
        }
        ASSERT_NE(header_changed_at * count_changed_at, 0);
        if (order == Order::Header_First)
            EXPECT_LT(header_changed_at, count_changed_at);
        else
            EXPECT_LT(count_changed_at, header_changed_at);
        EXPECT_FALSE(machine->Rewriting());
        EXPECT_EQ(machine->Cycle_Store(), next);
    }
}

TEST(PcdSterilizer, writes_its_next_record_at_its_own_pace_on_the_plants_clock) {
    Plant_Fixture f;
    f.Open_Saia();
    auto* machine = dynamic_cast<Pcd_Sterilizer_Model*>(f.plant.Find("S1"));
    machine->Set_Cycle_Store(std::vector<int32_t>(300, 1));
    const std::vector<int32_t> next(250, 2);
    const auto Value = [](int index) {
        std::array<int32_t, 1000> area{};
        int32_t count = index % 96 + 1;
        EXPECT_EQ(PcdRdDB(PCD_Channel, 4100 + index / 96, count, area), 0) << index;
        return area[static_cast<size_t>(index % 96)];
    };
    const auto Count = [] {
        std::array<int32_t, 1000> area{};
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, area), 0);
        return area[0];
    };
    machine->Rewrite_Record_Over(next, 6, 4);
    // The header and the count at once; the trace records as they were, past the new count too.
    EXPECT_EQ(Value(0), 2);
    EXPECT_EQ(Value(12), 2);
    EXPECT_EQ(Count(), 250);
    EXPECT_EQ(Value(13), 1);
    EXPECT_EQ(Value(280), 1);
    // However many requests the line serves meanwhile, the rest comes at the controller's pace: a
    // quarter of the trace records 1.5 s on, in order.
    for (int request = 0; request < 50; ++request) EXPECT_EQ(Value(13), 1);
    f.Step(1.4);
    EXPECT_EQ(Value(13), 1);
    f.Step(0.2);
    EXPECT_EQ(Value(13), 2);
    EXPECT_EQ(Value(71), 2);
    EXPECT_EQ(Value(72), 1);
    EXPECT_TRUE(machine->Rewriting());
    f.Step(4.5);
    EXPECT_FALSE(machine->Rewriting());
    EXPECT_EQ(machine->Cycle_Store(), next);
    EXPECT_EQ(Count(), 250);
}

TEST(PcdSterilizer, with_a_record_pace_begins_its_record_at_the_hosts_read_of_the_finished_flag) {
    Plant_Fixture f;
    f.Open_Saia();
    auto* machine = dynamic_cast<Pcd_Sterilizer_Model*>(f.plant.Find("S1"));
    EXPECT_EQ(f.plant.Control("record-pace S1 5", &f.clock), "ok");
    EXPECT_TRUE(f.plant.Control("record-pace S2 5", &f.clock).startsWith("error"));
    EXPECT_TRUE(f.plant.Control("record-pace S1 -1", &f.clock).startsWith("error"));
    const std::vector<int32_t> before(40, 7);
    machine->Set_Cycle_Store(before);
    f.Step(115);
    ASSERT_EQ(machine->Finished_Cycles(), 1);
    const std::vector<int32_t> record =
        Pcd_Cycle_Record(machine->Last_Cycle(), machine->Factory_Number(), machine->Station());
    // Finished and flagged, the record not begun until the host has seen the flag.
    EXPECT_EQ(machine->Cycle_Store(), before);
    const auto flags = Flags();
    ASSERT_TRUE(flags[2] || flags[3]);
    EXPECT_TRUE(machine->Rewriting());
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + 13, machine->Cycle_Store().begin()));
    EXPECT_EQ(machine->Peek({kPcd_Type_Register, 2050}), static_cast<int32_t>(record.size()));
    f.Step(2);
    EXPECT_TRUE(machine->Rewriting());
    f.Step(3);
    EXPECT_FALSE(machine->Rewriting());
    EXPECT_EQ(machine->Cycle_Store(), record);
}

}  // namespace machines_test
