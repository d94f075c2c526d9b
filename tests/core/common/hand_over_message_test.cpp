/*
 * Tests the framing used to hand a command line to a running instance. A frame is the four-byte
 * magic, a four-byte big-endian body size, then a body with a big-endian count followed by
 * length-prefixed strings. Decode_Hand_Over reports Incomplete, Read or Refused. Message wraps any
 * body in a valid header so the refusal cases can hand-build bad lists.
 */
#include <gtest/gtest.h>

#include "core/common/hand_over_message.h"

namespace hand_over_message_test {

namespace {

QByteArray Message(const QByteArray& body) {
    QByteArray size(4, '\0');
    // The size is written high byte first, matching the big-endian header.
    const auto n = static_cast<quint32>(body.size());
    size[0] = static_cast<char>(n >> 24);
    size[1] = static_cast<char>(n >> 16);
    size[2] = static_cast<char>(n >> 8);
    size[3] = static_cast<char>(n);
    return "VRDL" + size + body;
}

}  // namespace

TEST(HandOverMessage, a_command_line_comes_through_whole_and_only_once_all_its_bytes_are_in) {
    const QStringList arguments{"\"/arch/ab 1.LAV\"", "Inglese", "", QString::fromUtf8("José")};
    const QByteArray message = Encode_Hand_Over(arguments);
    QStringList read;
    // Every proper prefix, the empty one included, must wait for more bytes instead of being
    // refused.
    for (qsizetype cut = 0; cut < message.size(); ++cut)
        EXPECT_EQ(Decode_Hand_Over(message.left(cut), read), Hand_Over_Read::Incomplete) << cut;
    ASSERT_EQ(Decode_Hand_Over(message, read), Hand_Over_Read::Read);
    EXPECT_EQ(read, arguments);
}

// Each case must be refused from what its bytes already show, with read left as it was. The size
// 0x00010001 = 65537 is refused from the header alone, before any body bytes arrive.
TEST(HandOverMessage, counts_and_sizes_the_message_cannot_hold_are_refused_before_reading) {
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"count 0xFFFFFFFF in a body of 4", Message(QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"count 2 with room for 1", Message(QByteArray("\x00\x00\x00\x02\xFF\xFF\xFF\xFF", 8))},
        {"string longer than the body", Message(QByteArray("\x00\x00\x00\x01\x00\x00\x10\x00", 8))},
        {"odd string length", Message(QByteArray("\x00\x00\x00\x01\x00\x00\x00\x01X", 9))},
        {"bytes after the list", Message(QByteArray("\x00\x00\x00\x00Z", 5))},
        {"body smaller than a count", Message(QByteArray("\x00\x00", 2))},
        {"size beyond the limit", QByteArray("VRDL\x00\x01\x00\x01", 8)},
        {"another magic", QByteArray("XRDL\x00\x00\x00\x04\x00\x00\x00\x00", 12)},
    };
    for (const Case& c : cases) {
        QStringList read{"kept"};
        EXPECT_EQ(Decode_Hand_Over(c.bytes, read), Hand_Over_Read::Refused) << c.name;
        EXPECT_EQ(read, QStringList{"kept"}) << c.name;
    }
}

}  // namespace hand_over_message_test
