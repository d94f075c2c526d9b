/*
 * Tests how a PCD link parameter record is packed into and unpacked from a channel byte block.
 * Integer fields sit at fixed 1-based positions, low byte first. A text field at byte 17 is cut at
 * its first blank and at fifteen characters, then zero-terminated. Everything from byte 59 onward
 * is left untouched. The field routines drop out-of-range positions, and a module reset zeroes the
 * shared channel and record.
 */
#include <gtest/gtest.h>

#include "core/links/pcd_channel.h"
#include "support/temp_app_dir.h"

namespace pcd_channel_test {

namespace {

// Positions are 1-based and inclusive: Bytes(channel, 43, 50) copies indexes 42 to 49, which is
// eight bytes.
std::vector<uint8_t> Bytes(const PCD_Channel_Block& channel, int first, int last) {
    return std::vector<uint8_t>(channel.begin() + first - 1, channel.begin() + last);
}

// These values supply the 1 at byte 5 and the 10s at bytes 43 and 47 that the first test expects;
// bytes 51 to 58 stay zero.
PCD_Params_Record Start_Up_Params() {
    PCD_Params_Record params;
    params.Constant_1 = 1;
    params.Value_43 = 10;
    params.Value_47 = 10;
    params.Bytes_55[1] = 0;
    return params;
}

}  // namespace

TEST(PcdChannel, packing_port_station_and_baud_into_a_zero_channel_gives_the_known_bytes) {
    PCD_Params_Record params = Start_Up_Params();
    params.Port_Index = 2;
    params.Station = 5;
    params.Baud_Index = 7;
    PCD_Channel_Block channel{};
    Pack_PCD_Link_Params(params, channel);

    // Port 2 lands at bytes 1 to 4, station 5 at 9 to 12 and baud 7 at 13 to 16, each four bytes
    // with the low byte first.
    EXPECT_EQ(Bytes(channel, 1, 16), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(Bytes(channel, 17, 42), std::vector<uint8_t>(26, 0));
    EXPECT_EQ(Bytes(channel, 43, 50), (std::vector<uint8_t>{10, 0, 0, 0, 10, 0, 0, 0}));
    EXPECT_EQ(Bytes(channel, 51, 58), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(Channel_Port_Index(channel), 2);
    EXPECT_EQ(Channel_Station(channel), 5);
}

TEST(PcdChannel, negative_values_pack_as_twos_complement_and_read_back_unchanged) {
    PCD_Params_Record params;
    params.Station = -1;
    params.Value_33 = -2;
    params.Value_51 = INT32_MIN;
    PCD_Channel_Block channel{};
    Pack_PCD_Link_Params(params, channel);
    // -1 fills all four station bytes with 0xFF; -2 shows as FE FF in bytes 33 and 34.
    EXPECT_EQ(Bytes(channel, 9, 12), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(channel, 33, 34), (std::vector<uint8_t>{0xFE, 0xFF}));

    PCD_Params_Record back;
    Unpack_PCD_Link_Params(channel, back);
    EXPECT_EQ(back.Station, -1);
    EXPECT_EQ(back.Value_33, -2);
    EXPECT_EQ(back.Value_51, INT32_MIN);
}

// Prefilling with 0x55 shows that the terminator is really written: "AB CDEF" gives A, B, 0, and
// the 18-character text keeps 15 characters with 0 at byte 32.
TEST(PcdChannel, text_field_is_cut_at_its_first_blank_and_at_fifteen_characters) {
    struct Case {
        QString text;
        std::vector<uint8_t> bytes_17_to_32;
    } cases[] = {
        {"AB CDEF", {'A', 'B', 0}},
        {"ABCDEFGHIJKLMNOPQR", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 0}},
        {"", {0}},
    };
    for (const Case& c : cases) {
        PCD_Channel_Block channel;
        channel.fill(0x55);
        PCD_Params_Record params;
        params.Text_17 = c.text;
        Pack_PCD_Link_Params(params, channel);
        EXPECT_EQ(Bytes(channel, 17, 16 + static_cast<int>(c.bytes_17_to_32.size())), c.bytes_17_to_32)
            << c.text.toStdString();
    }
}

// All-zero bytes unpack as sixteen blanks, so repacking cuts at the first blank and writes 0 at
// byte 17.
TEST(PcdChannel, an_empty_driver_text_unpacks_to_sixteen_blanks_and_packs_to_a_zero_byte) {
    PCD_Channel_Block channel{};
    PCD_Params_Record params;
    Unpack_PCD_Link_Params(channel, params);
    EXPECT_EQ(params.Text_17, QString(16, u' '));
    channel[16] = 0x55;
    Pack_PCD_Link_Params(params, channel);
    EXPECT_EQ(channel[16], 0);
}

// Sixteen bytes with no terminator unpack whole; repacking keeps fifteen, putting 'o' at index 30
// and the terminator at 31.
TEST(PcdChannel, a_driver_text_of_sixteen_characters_goes_back_with_its_first_fifteen) {
    PCD_Channel_Block channel{};
    for (int i = 0; i < 16; ++i)
        channel[16 + i] = static_cast<uint8_t>('a' + i);
    PCD_Params_Record params;
    Unpack_PCD_Link_Params(channel, params);
    EXPECT_EQ(params.Text_17, QString("abcdefghijklmnop"));
    Pack_PCD_Link_Params(params, channel);
    EXPECT_EQ(channel[30], 'o');
    EXPECT_EQ(channel[31], 0);
}

// Index 58 is byte 59; the overlong text must not spill past byte 32.
TEST(PcdChannel, packing_never_changes_the_driver_area) {
    PCD_Channel_Block channel;
    for (int i = 0; i < kPCD_Channel_Size; ++i)
        channel[i] = static_cast<uint8_t>(i * 7 + 3);
    const PCD_Channel_Block before = channel;
    PCD_Params_Record params = Start_Up_Params();
    params.Text_17 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Pack_PCD_Link_Params(params, channel);
    EXPECT_TRUE(std::equal(channel.begin() + 58, channel.end(), before.begin() + 58));
}

// In eight bytes, a long fits only at positions 1 to 5; position 6 or 0 writes nothing, and a read
// there sets the value to 0.
TEST(PcdChannel, field_routines_ignore_positions_outside_the_buffer) {
    std::array<uint8_t, 8> small{};
    Put_Buffer_Long(-1, small, 6);
    Put_Buffer_Long(-1, small, 0);
    Put_Buffer_Text16("ABCDEFGHIJ", small, 1);
    EXPECT_EQ(small, (std::array<uint8_t, 8>{}));
    Put_Buffer_Long(-1, small, 5);
    int32_t value = 0;
    Get_Buffer_Long(small, 5, value);
    EXPECT_EQ(value, -1);
    Get_Buffer_Long(small, 6, value);
    EXPECT_EQ(value, 0);
}

// Checks that resetting zeroes the shared channel, including index 600, and the shared record.
TEST(PcdChannel, reset_clears_the_channel_and_the_record) {
    Temp_App_Dir dir;
    PCD_Link_Params.Station = 9;
    PCD_Channel[600] = 1;
    Reset_All_Modules();
    EXPECT_EQ(PCD_Link_Params.Station, 0);
    EXPECT_EQ(PCD_Channel[600], 0);
}

}  // namespace pcd_channel_test
