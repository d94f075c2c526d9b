/*
 * Tests the HKEtn panel link against a simulator process that plays the panels at loopback
 * addresses. Each test steps or faults the simulator through `Control`, calls the link, and checks
 * three things: the 1/0 result, `HKEtn_GetLastError`, and the words that arrived or were left
 * alone. The fixture writes plant settings into a temporary folder, starts the simulator, waits
 * for it to be ready and only then opens the service, so every test begins with a live panel and
 * an open link. `Read` mirrors the polls: it reads raw longs into `Panel_Read_Buffer` and unpacks
 * them into `Panel_Words` only on success.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "core/links/panel_words.h"
#include "platform/panel_service.h"
#include "platform/sim_process.h"

namespace panel_link_test {

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since `start` in seconds, used to bound how long a failing call may take.
double Seconds_Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Loopback addresses the simulator answers at; `Peek("S2", ...)` after a reset written to `kPanel`
// shows the simulator holds this panel as S2.
constexpr char kPanel[] = "127.0.0.21";
constexpr char kWasher[] = "127.0.0.31";

class PanelLink : public ::testing::Test {
protected:
    void SetUp() override {
        Write_Plant_Settings(dir_);
        sim_ = std::make_unique<Sim_Process>(dir_);
        // An assertion in SetUp ends the test, and the simulator's output is printed to show why
        // it did not come up.
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
        ASSERT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    }
    void TearDown() override { sim_.reset(); }

    // Reads `count` words into the word image from index 0, as the polls do.
    int32_t Read(const char* ip, int32_t area, int32_t address, int32_t count, int32_t mode = -1) {
        // Sets the word image to bounds 0..49, which holds the largest read here of 47 words at
        // indices 0..46.
        Panel_Words.Redim(0, 49);
        const int32_t result = HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), count, area, address, ip, mode);
        // Words travel two to a long, so the count is rounded up: 43 words unpack from 22 longs, 5
        // words from 3. A failed read leaves `Panel_Words` as it was.
        if (result == 1) Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, (count + 1) / 2);
        return result;
    }

    int32_t Reset_Word(const char* ip, int32_t area, int32_t address) {
        // One zero word written to `address` is how the host acknowledges a handshake word.
        const std::array<int32_t, 1> zero{0};
        return HKEtn_WriteInternalMemory(zero, 1, area, address, ip, -1);
    }

    Temp_App_Dir dir_;
    std::unique_ptr<Sim_Process> sim_;
};

}  // namespace

TEST_F(PanelLink, reads_the_handshake_words_and_live_block_of_a_simulated_panel) {
    ASSERT_EQ(sim_->Control("step 55"), "ok 55");  // 45 s into the cycle: steam inlet
    ASSERT_EQ(Read(kPanel, 0, 950, 5), 1);
    EXPECT_EQ(Panel_Words.Get(1), 1);  // 951: work order accepted
    EXPECT_EQ(Panel_Words.Get(2), 0);
    // The live block starts at 1800, so index n here is word 1800+n.
    ASSERT_EQ(Read(kPanel, 0, 1800, 43), 1);
    EXPECT_EQ(Panel_Words.Get(5), 2);  // cycle running
    EXPECT_EQ(Words_To_Text(24, 6), "C0200001");  // a ward work order
    EXPECT_EQ(Words_To_Text(18, 6) + " " + Words_To_Text(12, 6), "ANNA BIANCHI");
    EXPECT_EQ(Panel_Words.Get(42), 55);  // 0 min 55 s left
    EXPECT_EQ(Panel_Words.Get(32), 3);   // the plateau
}

TEST_F(PanelLink, the_washer_shows_its_temperatures_in_the_units_of_its_factor) {
    ASSERT_EQ(sim_->Control("step 40"), "ok 40");  // 30 s in: washing at 55 degrees
    // The washer is read with mode 1 and four more words than the panel's block.
    ASSERT_EQ(Read(kWasher, 0, 1800, 47, 1), 1);
    EXPECT_EQ(Panel_Words.Get(35), 550);  // 55.0 with factor 0.1
    EXPECT_EQ(Panel_Words.Get(31), 1);    // second step
    EXPECT_EQ(Words_To_Text(24, 6), "W0100001");
}

TEST_F(PanelLink, a_reset_written_by_the_host_clears_the_handshake_word) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    // Step 10 already has the handshake word set, so the reset below is seen to clear it.
    ASSERT_EQ(sim_->Peek("S2", "0:951"), 1);
    EXPECT_EQ(Reset_Word(kPanel, 0, 951), 1);
    EXPECT_EQ(sim_->Peek("S2", "0:951"), 0);
    EXPECT_EQ(HKEtn_GetLastError(), 0);
}

// Each case may inject a fault first. A marker is then planted in element 1 of the buffer, and the
// case checks that the call returns 0 within `below` seconds, reports `error`, and leaves the
// marker in place.
TEST_F(PanelLink, failures_of_the_panel_fail_the_call_and_leave_the_buffer) {
    struct Case {
        const char* fault;
        const char* ip;
        int32_t area, address, count;
        int32_t error;
        double below;  // seconds
    } cases[] = {
        {nullptr, "127.0.0.99", 0, 950, 5, Link_Error_Unreachable, 0.1},  // no panel at that address
        {nullptr, "../control", 0, 950, 5, Link_Error_Argument, 0.1},     // not an address at all
        {nullptr, kPanel, 0, 1845, 10, Link_Error_Refused, 0.2},          // past the live block
        {nullptr, kPanel, 1, 950, 5, Link_Error_Refused, 0.2},            // no area 1
        {"fault S2 fail 1", kPanel, 0, 950, 5, Link_Error_Refused, 0.2},
        {"fault S2 late 1", kPanel, 0, 950, 5, Link_Error_Time_Out, 0.6},
        {"fault S2 drop 1", kPanel, 0, 950, 5, Link_Error_Dropped, 0.2},
        {nullptr, kPanel, 0, 950, 1001, Link_Error_Argument, 0.1},  // beyond one read
    };
    for (const Case& c : cases) {
        if (c.fault) {
            ASSERT_EQ(sim_->Control(c.fault), "ok");
        }
        // Any write by a failing read would overwrite this marker.
        Panel_Read_Buffer(1) = 0x12345678;
        const auto start = Clock::now();
        EXPECT_EQ(HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), c.count, c.area, c.address, c.ip, -1), 0)
            << c.ip << " " << c.address;
        EXPECT_LT(Seconds_Since(start), c.below) << c.ip << " " << c.address;
        EXPECT_EQ(HKEtn_GetLastError(), c.error) << c.ip << " " << c.address;
        EXPECT_EQ(Panel_Read_Buffer(1), 0x12345678);
    }
    // After every fault has been tried, a plain read succeeds again, so no case leaves the link
    // unusable.
    EXPECT_EQ(Read(kPanel, 0, 950, 5), 1);
}

TEST_F(PanelLink, a_refused_reset_leaves_the_word_set) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    ASSERT_EQ(sim_->Control("fault S2 refuse-writes"), "ok");
    EXPECT_EQ(Reset_Word(kPanel, 0, 951), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Refused);
    EXPECT_EQ(sim_->Peek("S2", "0:951"), 1);
}

TEST_F(PanelLink, a_corrupted_word_is_wrong_on_its_first_read_only) {
    // Word 1838 is index 38 of the block read from 1800.
    ASSERT_EQ(sim_->Control("fault S2 corrupt 0:1838 -500"), "ok");
    ASSERT_EQ(Read(kPanel, 0, 1800, 43), 1);
    EXPECT_EQ(Panel_Words.Get(38), -500);
    ASSERT_EQ(Read(kPanel, 0, 1800, 43), 1);
    EXPECT_EQ(Panel_Words.Get(38), 620);
}

TEST_F(PanelLink, a_stopped_simulator_fails_every_call_at_once) {
    sim_->Stop();
    const auto start = Clock::now();
    EXPECT_EQ(Read(kPanel, 0, 950, 5), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Unreachable);
    EXPECT_EQ(Reset_Word(kPanel, 0, 951), 0);
    EXPECT_LT(Seconds_Since(start), 0.1);
}

TEST_F(PanelLink, reads_never_write_past_the_words_read_or_the_buffer) {
    std::array<int32_t, 3> buffer{-1, -1, -1};
    // The buffer holds 3 longs and the 7 words need 4, so the call is refused before anything is
    // written.
    EXPECT_EQ(HKEtn_ReadInternalMemory2(buffer, 7, 0, 950, kPanel, -1), 0);  // 7 words need 4 elements
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Argument);
    // Words 952..954 need 2 longs: 952 and 953 fill buffer[0], 954 goes in the low half of
    // buffer[1], and buffer[2] is not touched.
    EXPECT_EQ(HKEtn_ReadInternalMemory2(buffer, 3, 0, 952, kPanel, -1), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(static_cast<uint32_t>(buffer[1]), 0xFFFF0000u);  // word 954 in the low half, the high half kept
    EXPECT_EQ(buffer[2], -1);
}

TEST_F(PanelLink, calls_before_the_service_starts_or_after_it_closes_fail) {
    // After Close every call fails with Not_Open; Init with the same arguments makes the link
    // usable again.
    HKEtn_Close();
    EXPECT_EQ(Read(kPanel, 0, 950, 5), 0);
    EXPECT_EQ(HKEtn_GetLastError(), Link_Error_Not_Open);
    EXPECT_EQ(HKEtn_Init(10000, 3, 2, 5), 1);
    EXPECT_EQ(Read(kPanel, 0, 950, 5), 1);
}

}  // namespace panel_link_test
