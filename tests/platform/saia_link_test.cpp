#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "core/links/pcd_channel.h"
#include "platform/saia_driver.h"
#include "platform/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds_Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Four characters a register, most significant byte first.
QString Register_Text(const int32_t* registers, int count) {
    QString text;
    for (int r = 0; r < count; ++r)
        for (int b = 3; b >= 0; --b) {
            const auto byte = static_cast<char>((static_cast<uint32_t>(registers[r]) >> (8 * b)) & 0xFF);
            if (byte != 0) text.append(QChar::fromLatin1(byte));
        }
    return text;
}

class SaiaLink : public ::testing::Test {
protected:
    void SetUp() override {
        Write_Plant_Settings(dir_);
        sim_ = std::make_unique<Sim_Process>(dir_);
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
        PCD_Link_Params.Port_Index = 1;  // COM2
        PCD_Link_Params.Constant_1 = 1;
        PCD_Link_Params.Station = 5;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
    }
    void TearDown() override { sim_.reset(); }

    int32_t Read_Flags(std::array<uint8_t, 5>& flags) { return PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags); }

    Temp_App_Dir dir_;
    std::unique_ptr<Sim_Process> sim_;
};

}  // namespace

TEST_F(SaiaLink, reads_the_flags_registers_and_data_blocks_of_a_simulated_pcd) {
    ASSERT_EQ(sim_->Control("step 40"), "ok 40");
    std::array<uint8_t, 5> flags{};
    ASSERT_EQ(Read_Flags(flags), 0);
    EXPECT_EQ(flags, (std::array<uint8_t, 5>{'1', '1', '0', '0', '0'}));  // running, work order accepted

    std::array<int32_t, 1000> area{};
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, area), 0);
    EXPECT_GT(area[0], 1);                                // R900: a state of the running cycle (1 is the alarm)
    EXPECT_EQ(area[8], 1050);                             // R908: 105.0 degrees, end of the vacuum pulses
    EXPECT_EQ(area[11], 110);                             // R911: 1 min 10 s left
    EXPECT_EQ(Register_Text(&area[19], 3), "C0100001");   // R919 to R921: a ward work order

    ASSERT_EQ(sim_->Control("poke S1 DB4101:3 -7"), "ok");
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, area), 0);
    EXPECT_EQ(area[0], 100);
    int32_t count = 4;
    ASSERT_EQ(PcdRdDB(PCD_Channel, 4101, count, area), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(area[3], -7);
}

TEST_F(SaiaLink, writing_zero_to_a_flag_resets_it_on_the_machine) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    ASSERT_EQ(sim_->Peek("S1", "F901"), 1);
    const std::array<uint8_t, 2> zero{'0', 0};
    EXPECT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), 0);
    EXPECT_EQ(sim_->Peek("S1", "F901"), 0);
}

TEST_F(SaiaLink, failures_of_the_line_and_the_machine_fail_the_call) {
    std::array<int32_t, 32> area{};
    struct Case {
        const char* fault;
        int32_t station;
        int32_t first;
        int32_t result;
        double at_least, below;  // seconds
    } cases[] = {
        {nullptr, 5, 926, Link_Error_Refused, 0, 0.2},      // R926 is not a register of the machine
        {nullptr, 7, 900, Link_Error_Time_Out, 0.25, 0.6},  // no station 7 on the line: silence
        {"fault S1 fail 1", 5, 900, Link_Error_Refused, 0, 0.2},
        {"fault S1 late 1", 5, 900, Link_Error_Time_Out, 0.25, 0.6},
        {"fault S1 drop 1", 5, 900, Link_Error_Dropped, 0, 0.2},
    };
    for (const Case& c : cases) {
        if (c.fault) {
            ASSERT_EQ(sim_->Control(c.fault), "ok");
        }
        PCD_Link_Params.Station = c.station;
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        area.fill(0x55);
        const auto start = Clock::now();
        EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, c.first, 26, area), c.result) << (c.fault ? c.fault : "");
        const double seconds = Seconds_Since(start);
        EXPECT_GE(seconds, c.at_least) << (c.fault ? c.fault : "");
        EXPECT_LT(seconds, c.below) << (c.fault ? c.fault : "");
        EXPECT_EQ(area[0], 0x55);
    }
    PCD_Link_Params.Station = 5;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, area), 0);  // the faults were used up
}

TEST_F(SaiaLink, a_refused_reset_leaves_the_flag_set) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    ASSERT_EQ(sim_->Control("fault S1 refuse-writes"), "ok");
    const std::array<uint8_t, 2> zero{'0', 0};
    EXPECT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), Link_Error_Refused);
    EXPECT_EQ(sim_->Peek("S1", "F901"), 1);
}

TEST_F(SaiaLink, a_stopped_simulator_fails_at_once_and_a_paused_one_after_the_time_out) {
    std::array<uint8_t, 5> flags{};
    sim_->Pause();
    auto start = Clock::now();
    EXPECT_EQ(Read_Flags(flags), Link_Error_Time_Out);
    EXPECT_GE(Seconds_Since(start), 0.25);
    sim_->Resume();
    sim_->Stop();
    start = Clock::now();
    EXPECT_EQ(Read_Flags(flags), Link_Error_Unreachable);
    EXPECT_LT(Seconds_Since(start), 0.1);
    EXPECT_EQ(flags, (std::array<uint8_t, 5>{}));
}

TEST_F(SaiaLink, calls_that_do_not_fit_their_buffer_or_port_fail_without_a_request) {
    std::array<int32_t, 10> small{};
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, small), Link_Error_Argument);
    EXPECT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Flag, 900, 5, small), Link_Error_Argument);
    int32_t count = 96;
    EXPECT_EQ(PcdRdDB(PCD_Channel, 4100, count, small), Link_Error_Argument);
    EXPECT_EQ(count, 96);
    std::array<uint8_t, 4> bytes{};
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, bytes), Link_Error_Argument);
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 0, bytes), Link_Error_Argument);

    PCD_Channel_Block other = PCD_Channel;
    Put_Buffer_Long(2, other, 1);  // COM3 was never opened
    EXPECT_EQ(PcdRdIOF(other, kPcd_Type_Flag, 900, 4, bytes), Link_Error_Not_Open);
    EXPECT_EQ(PcdComClose(PCD_Channel), 0);
    EXPECT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 4, bytes), Link_Error_Not_Open);
    Put_Buffer_Long(4, other, 1);
    EXPECT_EQ(PcdComOpen(other), Link_Error_Argument);
    EXPECT_EQ(PcdComUnloadDrv(0), 0);
}
