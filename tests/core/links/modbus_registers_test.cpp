/*
 * Tests the register conversions: text packed two bytes per register, low byte first; sixteen-bit
 * counters read as unsigned; bytes to registers and back; and host text as zero-terminated wide
 * characters. Each status-returning conversion gives 0 on success and 1 when a buffer is too small
 * or a count is negative.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/links/modbus_registers.h"

namespace modbus_registers_test {

TEST(ModbusRegisters, text_is_low_byte_first_and_ends_at_the_first_zero_byte) {
    struct Case {
        std::vector<int16_t> registers;
        QString text;
    } cases[] = {
        {{0x4241, 0x0043, 0x4544}, "ABC"},
        {{0x4241, 0x4400, 0x4645}, "AB"},  // low byte 0 ends the text although the high byte is not 0
        {{static_cast<int16_t>(0xC9C8)}, QString::fromUtf8("ÈÉ")},
        {{0, 0x4241}, ""},
    };
    // The start index counts from 1, so start 1 reads from the first register; 0xC9C8 yields bytes
    // C8 then C9, which Latin-1 reads as "ÈÉ".
    for (const Case& c : cases)
        EXPECT_EQ(Registers_To_Text(c.registers, 1, 3), c.text) << c.text.toStdString();
}

TEST(ModbusRegisters, text_outside_the_image_stops_at_its_edge) {
    const std::vector<int16_t> registers{0x4241, 0x4443};
    EXPECT_EQ(Registers_To_Text(registers, 2, 30), "CD");
    // Start 0 lies before the image and INT32_MAX far past it: both read nothing.
    EXPECT_EQ(Registers_To_Text(registers, 0, 2), "");
    EXPECT_EQ(Registers_To_Text(registers, INT32_MAX, 5), "");
}

TEST(ModbusRegisters, unsigned_counters_keep_their_sixteen_bits) {
    EXPECT_EQ(Register_To_Unsigned(-1), 65535);
    // 40000 is stored as 40000 - 65536 = -25536, and reading it back adds 65536.
    EXPECT_EQ(Register_To_Unsigned(static_cast<int16_t>(40000 - 65536)), 40000);
    EXPECT_EQ(Unsigned_To_Register(40000), static_cast<int16_t>(40000 - 65536));
    EXPECT_EQ(Unsigned_To_Register(12), 12);
}

TEST(ModbusRegisters, bytes_and_registers_convert_both_ways_within_their_buffers) {
    const std::array<uint8_t, 6> bytes{0x7B, 0x00, 0x00, 0x80, 0xFF, 0xFF};
    std::array<int16_t, 3> registers{};
    // Byte pairs are read low byte first: 7B 00 gives 123, and 00 80 gives 0x8000, or -32768.
    ASSERT_EQ(Bytes_To_Registers(bytes, registers, 3), 0);
    EXPECT_EQ(registers, (std::array<int16_t, 3>{123, -32768, -1}));

    std::array<uint8_t, 8> back;
    back.fill(0x55);
    ASSERT_EQ(Registers_To_Bytes(registers, back, 3), 0);
    // Three registers fill six bytes; the last two are zeroed, not left at 0x55.
    EXPECT_EQ(back, (std::array<uint8_t, 8>{0x7B, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0, 0}));

    EXPECT_EQ(Bytes_To_Registers(bytes, registers, 4), 1);  // 8 bytes needed, 6 offered
    std::array<int16_t, 2> two{};
    EXPECT_EQ(Bytes_To_Registers(bytes, two, 3), 1);
    EXPECT_EQ(two, (std::array<int16_t, 2>{}));
    EXPECT_EQ(Registers_To_Bytes(registers, back, -1), 1);
}

TEST(ModbusRegisters, host_text_goes_out_as_zero_terminated_wide_characters) {
    std::array<uint8_t, 32> buffer;
    buffer.fill(0x55);
    // Each character takes two bytes, so 15 characters fill bytes 0 to 29 and the zero terminator
    // takes 30 and 31.
    ASSERT_EQ(Text_To_Wide_Bytes("127.168.100.200", buffer), 0);
    EXPECT_EQ(buffer[0], '1');
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[28], '0');
    EXPECT_EQ(buffer[30], 0);
    EXPECT_EQ(buffer[31], 0);
    EXPECT_EQ(Wide_Bytes_To_Text(buffer), "127.168.100.200");

    // Sixteen characters and the terminator need 34 bytes, past 32; the buffer then reads as empty
    // text.
    EXPECT_EQ(Text_To_Wide_Bytes("1234567890123456", buffer), 1);
    EXPECT_EQ(Wide_Bytes_To_Text(buffer), "");
    std::array<uint8_t, 16> small{};
    // Nine characters need 20 bytes with the terminator, past 16.
    EXPECT_EQ(Text_To_Wide_Bytes("127.0.0.1", small), 1);
}

}  // namespace modbus_registers_test
