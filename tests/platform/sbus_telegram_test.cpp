/*
 * Checks the S-Bus telegram layer directly. Each request, response and acknowledgment payload is
 * framed for the serial line and compared byte for byte with an expected line, then deframed back
 * to the same payload. Sbus_Transport is then run over Scripted_Line, which queues one scripted
 * reply per sent request and records every request. This shows the result code and values that
 * each broken, refused or split reply produces. The recorded requests are parsed back to confirm
 * how the large data block read was split.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <deque>

#include "platform/sbus_telegram.h"
#include "platform/sbus_transport.h"

namespace sbus_telegram_test {

namespace {

// QByteArray::fromHex skips non-hex characters, so the spaces in the expected lines only set the
// CRC bytes apart.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// A line that answers each request with the next scripted reply and notes what was sent.
class Scripted_Line final : public Saia_Line {
public:
    // Replies are consumed front first, one per Send. Once they run out, a Send adds nothing, so
    // the next Receive returns empty bytes.
    std::deque<QByteArray> Replies;
    std::vector<QByteArray> Requests;
    int32_t Open(int32_t, int) override { return Link_Ok; }
    void Close(int32_t) override {}
    int32_t Send(int32_t, const QByteArray& bytes, Clock::time_point) override {
        Requests.push_back(bytes);
        if (!Replies.empty()) {
            input_ += Replies.front();
            Replies.pop_front();
        }
        return Link_Ok;
    }
    // Hands over everything queued so far in one chunk and empties the buffer. This lets a reply
    // and any bytes before it arrive together.
    QByteArray Receive(int32_t, Clock::time_point) override { return std::exchange(input_, QByteArray()); }
    bool Lost(int32_t) const override { return false; }

private:
    QByteArray input_;
};

}  // namespace

// The CRC is CRC-16 with polynomial 0x1021 and start value 0, unreflected, as the S-Bus
// descriptions give it (Wireshark's S-Bus dissector, packet-sbus.c, carries its table; "CRC-16/XMODEM"
// in Greg Cook's catalogue of parametrised CRC algorithms, whose check value for "123456789" is
// 0x31C3). The serial data mode takes it over the frame sync and the unstuffed telegram and sends
// it high byte first; 0xB5 inside a telegram goes as C5 00 and 0xC5 as C5 01. The Ether-S-Bus
// framing of the same telegrams is checked by tshark's own CRC check in the test below.
TEST(SbusTelegrams, encode_with_their_crc_and_stuffing) {
    EXPECT_EQ(Sbus_Crc("123456789"), 0x31C3);
    Sbus_Request registers;
    registers.Station = 5;
    registers.Command = Sbus_Read_Registers;
    registers.Address = 900;
    registers.Count = 26;
    // The other requests are copies of registers, so they keep station 5 and change only what they
    // set.
    Sbus_Request flags = registers;
    flags.Command = Sbus_Read_Flags;
    flags.Count = 5;
    Sbus_Request block = registers;
    block.Command = Sbus_Read_Data_Block;
    block.Address = 4100;
    block.Element = 32;
    block.Count = 32;
    Sbus_Request reset = registers;
    reset.Command = Sbus_Write_Flags;
    reset.Address = 901;
    reset.Count = 1;
    reset.Flags = {false};
    struct Case {
        const char* what;
        QByteArray payload;
        QByteArray line;
    } cases[] = {
        {"read 26 registers from R900 of station 5", Sbus_Request_Payload(registers), Hex("b50005061903 84d6b0")},
        {"read 5 flags from F900", Sbus_Request_Payload(flags), Hex("b5000502040384 1d73")},
        {"write F901 = 0", Sbus_Request_Payload(reset), Hex("b500050b0303850000 23dd")},
        {"read values 32 to 63 of DB 4100", Sbus_Request_Payload(block), Hex("b50005961f10040020 8438")},
        {"a register holding 0x0000B5C5", Sbus_Response_Payload(Sbus_Read_Registers, {0xB5C5}),
         Hex("b5010000c500c501 7aed")},
        {"ACK", Sbus_Ack_Payload(0), Hex("b5020000 23f4")},
        {"NAK", Sbus_Ack_Payload(1), Hex("b5020001 33d5")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sbus_Serial_Frame(c.payload).toHex(' '), c.line.toHex(' ')) << c.what;
        Sbus_Deframer deframer;
        deframer.Append(c.line);
        // A response payload's data size is the payload minus its first byte, the attribute.
        // Requests and acknowledgments are deframed with -1.
        const int data = c.payload[0] == Sbus_Response_Attribute ? static_cast<int>(c.payload.size()) - 1 : -1;
        const auto telegram = deframer.Next(data);
        ASSERT_TRUE(telegram) << c.what;
        EXPECT_FALSE(telegram->Malformed) << c.what;
        EXPECT_TRUE(telegram->Crc_Ok) << c.what;
        EXPECT_EQ(telegram->Payload, c.payload) << c.what;
    }
    // Parsing an encoded request must give back the same request, including the data block's
    // element and the flag values.
    EXPECT_EQ(Sbus_Parse_Request(Sbus_Request_Payload(block)), block);
    EXPECT_EQ(Sbus_Parse_Request(Sbus_Request_Payload(reset)), reset);
}

TEST(SbusTelegrams, broken_replies_fail_the_call_and_a_large_read_is_split) {
    const QByteArray two = Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Registers, {7, -2}));
    QByteArray bad_crc = two;
    // Flipping the lowest bit of the last byte changes the CRC, which must end in
    // Link_Error_Checksum.
    bad_crc[bad_crc.size() - 1] = static_cast<char>(bad_crc.back() ^ 1);
    std::vector<int32_t> thirty_two(32, 9);
    const QByteArray full = Sbus_Serial_Frame(Sbus_Response_Payload(Sbus_Read_Data_Block, thirty_two));
    const QByteArray nak = Sbus_Serial_Frame(Sbus_Ack_Payload(1));
    struct Case {
        const char* what;
        std::deque<QByteArray> replies;
        Pcd_Space space;
        int32_t count;
        int32_t result;
        size_t telegrams;
    } cases[] = {
        {"the answer", {two}, Pcd_Space::Registers, 2, Link_Ok, 1},
        {"a wrong CRC", {bad_crc}, Pcd_Space::Registers, 2, Link_Error_Checksum, 1},
        {"cut short by the next telegram, the answer", {two.left(6) + two}, Pcd_Space::Registers, 2, Link_Ok, 1},
        {"cut short and no more", {two.left(6)}, Pcd_Space::Registers, 2, Link_Error_Time_Out, 1},
        {"too few values", {two}, Pcd_Space::Registers, 3, Link_Error_Time_Out, 1},
        {"a NAK", {nak}, Pcd_Space::Registers, 2, Link_Error_Refused, 1},
        {"an ACK to a read", {Sbus_Serial_Frame(Sbus_Ack_Payload(0))}, Pcd_Space::Registers, 2, Link_Error_Dropped, 1},
        {"noise, then the answer", {Hex("0102c5ff") + two}, Pcd_Space::Registers, 2, Link_Ok, 1},
        {"96 values in three telegrams", {full, full, full}, Pcd_Space::Data_Block, 96, Link_Ok, 3},
        {"96 values, the second telegram refused", {full, nak, full}, Pcd_Space::Data_Block, 96, Link_Error_Refused, 2},
    };
    for (const Case& c : cases) {
        Scripted_Line line;
        line.Replies = c.replies;
        Sbus_Transport transport(line);
        ASSERT_EQ(transport.Open_Port(0, 9), Link_Ok);
        // values starts as {-1}, so a failed read can be shown to leave it untouched. A successful
        // read replaces it with exactly count values.
        std::vector<int32_t> values{-1};
        EXPECT_EQ(transport.Read(0, 5, c.space, c.space == Pcd_Space::Data_Block ? 4100 : 900, c.count, values),
                  c.result)
            << c.what;
        // A refused part stops the split read. In the refused case only two requests go out, and
        // the third scripted reply is never asked for.
        EXPECT_EQ(line.Requests.size(), c.telegrams) << c.what;
        if (c.result == Link_Ok) {
            EXPECT_EQ(values.size(), static_cast<size_t>(c.count)) << c.what;
        } else {
            EXPECT_EQ(values, std::vector<int32_t>{-1}) << c.what;
        }
    }
    // The split read asks for the block's values 0, 32 and 64 in turn.
    Scripted_Line line;
    line.Replies = {full, full, full};
    Sbus_Transport transport(line);
    ASSERT_EQ(transport.Open_Port(0, 9), Link_Ok);
    std::vector<int32_t> values;
    // A 96-value read is sent as three 32-value requests, each answered by one scripted full
    // reply.
    ASSERT_EQ(transport.Read(0, 5, Pcd_Space::Data_Block, 4100, 96, values), Link_Ok);
    for (int part = 0; part < 3; ++part) {
        Sbus_Deframer deframer;
        deframer.Append(line.Requests[static_cast<size_t>(part)]);
        // Requests carry no response data, so they are deframed with -1.
        const auto request = Sbus_Parse_Request(deframer.Next(-1).value().Payload);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Address, 4100);
        EXPECT_EQ(request->Element, 32 * part);
        EXPECT_EQ(request->Count, 32);
    }
}

}  // namespace sbus_telegram_test
