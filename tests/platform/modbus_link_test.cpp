/*
 * Tests the Modbus TCP master functions against a simulator process. Each fixture test writes
 * plant settings into a fresh temporary folder and starts its own simulator, whose machines answer
 * on their own loopback addresses and are driven by Control commands for pokes, time steps and
 * faults. The helpers open a handle with a 1 s time-out, read the 125-register block from 3201 and
 * write the acknowledged cycle. The tests check values, error codes and how long failures take.
 * One test uses libmodbus directly to check exactly which addresses and functions the simulator
 * maps, and the last checks argument errors without a simulator.
 */
#include <gtest/gtest.h>

#include <modbus/modbus.h>

#include <array>
#include <chrono>

#include "core/links/modbus_registers.h"
#include "platform/modbus_master.h"
#include "platform/sim_process.h"

namespace modbus_link_test {

namespace {

using Clock = std::chrono::steady_clock;

// A protocol object with the program's time-out, connected to `ip`; 0 when the open failed.
int32_t Open_Protocol(const QString& ip, int32_t& open_result) {
    // gtest's ASSERT cannot be used in a function that returns a value, so failures here are only
    // recorded and the handle is returned anyway. The caller checks open_result.
    const int32_t handle = _mbusMaster_createTcpProtocol();
    EXPECT_NE(handle, 0);
    // The silent-server test measures against this 1000 ms time-out, within 0.9 to 1.5 s.
    EXPECT_EQ(_mbusMaster_setTimeout(handle, 1000), 0);
    std::array<uint8_t, kModbus_Host_Bytes> host{};
    // The master takes the host as bytes of wide text in a fixed-size array, filled here from the
    // dotted address.
    EXPECT_EQ(Text_To_Wide_Bytes(ip, host), 0);
    open_result = _mbusMaster_openTcpProtocol(handle, host);
    return handle;
}

// The 125 registers of a read from 3201, or nothing.
std::optional<std::array<int16_t, kQD_Register_Count>> Read_Live_Registers(int32_t handle, int32_t* result = nullptr) {
    std::array<uint8_t, 1024> buffer{};
    // Reads from unit 1 into a 1024-byte buffer, more than the 250 bytes that 125 registers of two
    // bytes need.
    const int32_t r = _mbusMaster_readMultipleRegisters(handle, 1, kQD_First_Register, buffer, kQD_Register_Count);
    if (result) *result = r;
    // On failure the code goes out through result and nothing is decoded, so a caller tests the
    // optional and reads the reason separately.
    if (r != 0) return std::nullopt;
    std::array<int16_t, kQD_Register_Count> registers{};
    EXPECT_EQ(Bytes_To_Registers(buffer, registers, kQD_Register_Count), 0);
    return registers;
}

int32_t Write_Acknowledged(int32_t handle, int32_t cycle) {
    // The cycle is stored unsigned in one 16-bit register, so 40000 fits even though it exceeds
    // int16_t. Register_To_Unsigned reads it back.
    const std::array<int16_t, 1> value{Unsigned_To_Register(cycle)};
    std::array<uint8_t, 2> bytes{};
    Registers_To_Bytes(value, bytes, 1);
    return _mbusMaster_writeMultipleRegisters(handle, 1, kQD_Ack_Register, bytes, 1);
}

double Seconds_Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class ModbusLink : public ::testing::Test {
protected:
    // Each test gets its own settings folder and simulator, so pokes and faults never carry over.
    // A simulator that is not ready fails the test and shows its output.
    void SetUp() override {
        Write_Plant_Settings(dir_);
        sim_ = std::make_unique<Sim_Process>(dir_);
        ASSERT_TRUE(sim_->Ready()) << sim_->Output().toStdString();
    }
    void TearDown() override { sim_.reset(); }

    Temp_App_Dir dir_;
    std::unique_ptr<Sim_Process> sim_;
};

}  // namespace

TEST_F(ModbusLink, reads_125_holding_registers_from_3201_of_a_simulated_machine) {
    // Poking 3201 and then stepping 40 s shows that the running simulation rewrites 3201 but
    // leaves the poke of 3325 in place.
    ASSERT_EQ(sim_->Control("poke S3 3201 123"), "ok");
    ASSERT_EQ(sim_->Control("poke S3 3325 -2"), "ok");
    ASSERT_EQ(sim_->Control("step 40"), "ok 40");  // work order 1 runs: 40 s into its cycle

    int32_t opened = -1;
    const int32_t handle = Open_Protocol("127.0.0.2", opened);
    ASSERT_EQ(opened, 0);
    EXPECT_NE(_mbusMaster_isOpen(handle), 0);
    const auto registers = Read_Live_Registers(handle);
    ASSERT_TRUE(registers);
    EXPECT_EQ((*registers)[0], 1);     // 3201: the running work order (the poke was overwritten)
    EXPECT_EQ((*registers)[124], -2);  // 3325, the last register
    EXPECT_EQ(Registers_To_Text(*registers, 58, 10), "ANNA BIANCHI");  // 3258: the operator
    // The index of register n in the block is n - 3201, here 56.
    EXPECT_EQ((*registers)[3257 - 3201], 70);                          // remaining seconds

    // Closing leaves the handle valid but not open, and only destroyProtocol frees it. The drop
    // test later reopens a closed handle.
    EXPECT_EQ(_mbusMaster_closeProtocol(handle), 0);
    EXPECT_EQ(_mbusMaster_isOpen(handle), 0);
    EXPECT_EQ(_mbusMaster_destroyProtocol(handle), 0);
}

TEST_F(ModbusLink, writes_the_acknowledged_cycle_into_3269) {
    int32_t opened = -1;
    const int32_t handle = Open_Protocol("127.0.0.2", opened);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(Write_Acknowledged(handle, 40000), 0);
    // Peek reads the register straight from the simulator, which confirms that the write reached
    // the machine and not only the master.
    EXPECT_EQ(sim_->Peek("S3", "3269"), 40000);
    const auto registers = Read_Live_Registers(handle);
    ASSERT_TRUE(registers);
    EXPECT_EQ(Register_To_Unsigned((*registers)[3269 - 3201]), 40000);
}

TEST_F(ModbusLink, the_simulator_maps_exactly_the_registers_a_machine_has) {
    modbus_t* context = modbus_new_tcp("127.0.0.2", 502);
    ASSERT_NE(context, nullptr);
    modbus_set_slave(context, 1);
    ASSERT_EQ(modbus_connect(context), 0);
    std::array<uint16_t, 125> values{};
    // The mapped address of 3201 reads all 125 registers. A raw 3201 start runs one register past
    // the block and gets an illegal-address exception, and a read starting at 3199 also fails.
    EXPECT_EQ(modbus_read_registers(context, Modbus_Address_Of_Register(3201), 125, values.data()), 125);
    EXPECT_EQ(modbus_read_registers(context, 3201, 125, values.data()), -1);  // one register too far
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_read_registers(context, 3199, 2, values.data()), -1);
    const uint16_t acknowledged = 7;
    EXPECT_EQ(modbus_write_registers(context, 3269, 1, &acknowledged), -1);  // register 3270 is not writable
    EXPECT_EQ(modbus_write_registers(context, Modbus_Address_Of_Register(3269), 1, &acknowledged), 1);
    EXPECT_EQ(modbus_read_input_registers(context, Modbus_Address_Of_Register(3201), 1, values.data()), -1);
    EXPECT_EQ(errno, EMBXILFUN);  // function 4: the machine keeps holding registers only
    // Unit 2 is not served at this address, so the read fails.
    modbus_set_slave(context, 2);
    EXPECT_EQ(modbus_read_registers(context, Modbus_Address_Of_Register(3201), 1, values.data()), -1);
    modbus_close(context);
    modbus_free(context);
    // Only the write to the mapped address landed, so the simulator holds 7.
    EXPECT_EQ(sim_->Peek("S3", "3269"), 7);
}

TEST_F(ModbusLink, a_silent_server_fails_the_read_within_the_time_out) {
    // With every reply late, the read must end at the 1 s time-out from Open_Protocol. The 0.9 to
    // 1.5 s bounds allow for timer slack.
    ASSERT_EQ(sim_->Control("fault S3 late every"), "ok");
    int32_t opened = -1;
    const int32_t handle = Open_Protocol("127.0.0.2", opened);
    ASSERT_EQ(opened, 0);
    const auto start = Clock::now();
    int32_t result = 0;
    EXPECT_FALSE(Read_Live_Registers(handle, &result));
    const double seconds = Seconds_Since(start);
    EXPECT_EQ(result, Link_Error_Time_Out);
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 1.5);
}

TEST_F(ModbusLink, a_refused_connection_fails_at_once) {
    const auto start = Clock::now();
    int32_t opened = 0;
    // This address has no machine behind it, so the connect is refused within 0.2 s instead of
    // timing out. The handle stays usable but not open, and reads report Not_Open.
    const int32_t handle = Open_Protocol("127.0.0.250", opened);
    EXPECT_EQ(opened, Link_Error_Unreachable);
    EXPECT_LT(Seconds_Since(start), 0.2);
    EXPECT_EQ(_mbusMaster_isOpen(handle), 0);
    int32_t result = 0;
    EXPECT_FALSE(Read_Live_Registers(handle, &result));
    EXPECT_EQ(result, Link_Error_Not_Open);
}

TEST_F(ModbusLink, two_machines_answer_on_their_own_loopback_addresses_at_once) {
    ASSERT_EQ(sim_->Control("step 10"), "ok 10");
    // Each machine keeps its own registers: the write to a must not appear on b, whose 3269 was
    // poked to 5.
    ASSERT_EQ(sim_->Control("poke S4 3269 5"), "ok");
    int32_t opened_a = -1, opened_b = -1;
    const int32_t a = Open_Protocol("127.0.0.2", opened_a);
    const int32_t b = Open_Protocol("127.0.0.3", opened_b);
    ASSERT_EQ(opened_a, 0);
    ASSERT_EQ(opened_b, 0);
    EXPECT_EQ(Write_Acknowledged(a, 9), 0);
    const auto from_a = Read_Live_Registers(a);
    const auto from_b = Read_Live_Registers(b);
    ASSERT_TRUE(from_a && from_b);
    EXPECT_EQ((*from_a)[3269 - 3201], 9);
    EXPECT_EQ((*from_b)[3269 - 3201], 5);
    EXPECT_NE(_mbusMaster_isOpen(a), 0);
    EXPECT_NE(_mbusMaster_isOpen(b), 0);
}

TEST_F(ModbusLink, faults_fail_one_call_drop_the_connection_and_corrupt_a_first_read) {
    int32_t opened = -1;
    const int32_t handle = Open_Protocol("127.0.0.2", opened);
    ASSERT_EQ(opened, 0);

    // fail 2 makes only the second call fail, with Link_Error_Refused, while the calls around it
    // succeed.
    ASSERT_EQ(sim_->Control("fault S3 fail 2"), "ok");
    int32_t result = -1;
    EXPECT_TRUE(Read_Live_Registers(handle));
    EXPECT_FALSE(Read_Live_Registers(handle, &result));
    EXPECT_EQ(result, Link_Error_Refused);
    EXPECT_TRUE(Read_Live_Registers(handle));

    ASSERT_EQ(sim_->Control("fault S3 corrupt 3248 -999"), "ok");
    // corrupt changes only the next read of 3248, and the read after it shows the simulated value
    // again.
    EXPECT_EQ((*Read_Live_Registers(handle))[3248 - 3201], -999);
    EXPECT_EQ((*Read_Live_Registers(handle))[3248 - 3201], 620);  // 62.0 degrees at rest

    ASSERT_EQ(sim_->Control("fault S3 drop 1"), "ok");
    const auto start = Clock::now();
    // A dropped connection fails in under 0.5 s instead of waiting out the 1 s time-out.
    EXPECT_FALSE(Read_Live_Registers(handle, &result));
    EXPECT_LT(Seconds_Since(start), 0.5);
    // The poll closes and opens again: the machine answers.
    std::array<uint8_t, kModbus_Host_Bytes> host{};
    Text_To_Wide_Bytes("127.0.0.2", host);
    EXPECT_EQ(_mbusMaster_closeProtocol(handle), 0);
    EXPECT_EQ(_mbusMaster_openTcpProtocol(handle, host), 0);
    EXPECT_TRUE(Read_Live_Registers(handle));
}

TEST_F(ModbusLink, a_stopped_simulator_refuses_the_connection) {
    sim_->Stop();
    int32_t opened = 0;
    const auto start = Clock::now();
    Open_Protocol("127.0.0.2", opened);
    EXPECT_NE(opened, 0);
    EXPECT_LT(Seconds_Since(start), 0.2);
}

TEST(ModbusMaster, calls_outside_the_buffers_and_addresses_fail_without_writing) {
    // Resetting before and after keeps handles from other tests from affecting or outliving this
    // one.
    Reset_Modbus_Master();
    const int32_t handle = _mbusMaster_createTcpProtocol();
    std::array<uint8_t, kModbus_Host_Bytes> host{};
    Text_To_Wide_Bytes("localhost", host);
    // A host name and a five-part dotted address are both argument errors.
    EXPECT_EQ(_mbusMaster_openTcpProtocol(handle, host), Link_Error_Argument);
    Text_To_Wide_Bytes("127.0.0.1.5", host);
    EXPECT_EQ(_mbusMaster_openTcpProtocol(handle, host), Link_Error_Argument);
    // handle + 1 was never created, so it reads as not open, and a zero time-out is refused as an
    // argument.
    EXPECT_EQ(_mbusMaster_setTimeout(handle + 1, 1000), Link_Error_Not_Open);
    EXPECT_EQ(_mbusMaster_setTimeout(handle, 0), Link_Error_Argument);
    std::array<uint8_t, 8> small{};
    // The unopened handle gives Not_Open even though 8 bytes could not hold 125 registers.
    EXPECT_EQ(_mbusMaster_readMultipleRegisters(handle, 1, 3201, small, 125), Link_Error_Not_Open);
    EXPECT_EQ(_mbusMaster_destroyProtocol(handle), 0);
    // A second destroy of the same handle fails as not open.
    EXPECT_EQ(_mbusMaster_destroyProtocol(handle), Link_Error_Not_Open);
    Reset_Modbus_Master();
}

}  // namespace modbus_link_test
