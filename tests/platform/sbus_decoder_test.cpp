// The driver's telegrams and the simulator's replies, held against a decoder nobody here wrote:
// tshark's S-Bus dissector reads them as Ether-S-Bus datagrams from a pcap file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "core/links/pcd_channel.h"
#include "core/settings/settings.h"
#include "platform/saia_driver.h"
#include "platform/sim_process.h"
#include "sim/in_process_links.h"

namespace sbus_decoder_test {

namespace {

// Appends the low `bytes` bytes of value, most significant first when big_endian and least
// significant first otherwise; higher bits are dropped. For example, 0x4500 with 2 bytes
// big-endian appends 0x45 then 0x00.
void Put(QByteArray& out, uint32_t value, int bytes, bool big_endian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (big_endian ? bytes - 1 - i : i);
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// One UDP datagram in a raw IPv4 packet, loopback addresses.
QByteArray Ip_Packet(bool to_station, const QByteArray& datagram) {
    // Builds a 20-byte IPv4 header and then an 8-byte UDP header. to_station swaps which loopback
    // address and which port is the source, so requests travel toward kSbus_Ether_Port and replies
    // come back from it.
    QByteArray ip;
    Put(ip, 0x4500, 2, true);
    // The total length counts the IP header, the UDP header and the datagram, hence 28 plus the
    // datagram size.
    Put(ip, static_cast<uint32_t>(28 + datagram.size()), 2, true);
    Put(ip, 0, 4, true);          // identification, flags
    Put(ip, 0x4011, 2, true);     // TTL 64, UDP
    Put(ip, 0, 2, true);          // header checksum, below
    Put(ip, to_station ? 0x7F000001 : 0x7F000002, 4, true);
    Put(ip, to_station ? 0x7F000002 : 0x7F000001, 4, true);
    uint32_t sum = 0;
    // The header checksum is the one's-complement sum of the header's ten 16-bit words, taken
    // while the checksum field is still zero. Carries are folded back in (0x12345 becomes 0x2346),
    // and the result is inverted into bytes 10 and 11.
    for (int i = 0; i < 20; i += 2) sum += (static_cast<uint8_t>(ip[i]) << 8) | static_cast<uint8_t>(ip[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = static_cast<char>((~sum >> 8) & 0xFF);
    ip[11] = static_cast<char>(~sum & 0xFF);
    // Source port first, then destination port; the station side always uses kSbus_Ether_Port.
    Put(ip, to_station ? 5051 : kSbus_Ether_Port, 2, true);
    Put(ip, to_station ? kSbus_Ether_Port : 5051, 2, true);
    // The UDP length covers its own 8-byte header plus the datagram.
    Put(ip, static_cast<uint32_t>(8 + datagram.size()), 2, true);
    Put(ip, 0, 2, true);  // no UDP checksum
    return ip + datagram;
}

QByteArray Pcap(const std::vector<QByteArray>& packets) {
    // Writes the pcap global header in little-endian order: magic, version 2.4, zero zone and
    // accuracy, 65535 snap length, then the link type.
    QByteArray out;
    Put(out, 0xA1B2C3D4, 4, false);
    Put(out, 2, 2, false);
    Put(out, 4, 2, false);
    Put(out, 0, 4, false);
    Put(out, 0, 4, false);
    Put(out, 65535, 4, false);
    Put(out, 101, 4, false);  // raw IP
    uint32_t usec = 0;
    for (const QByteArray& packet : packets) {
        Put(out, 1700000000, 4, false);
        // Each record header holds seconds, microseconds, and captured and original length. The
        // last two are equal because nothing is truncated. Each packet is 1000 µs after the one
        // before, so the frames stay in order.
        Put(out, usec += 1000, 4, false);
        Put(out, static_cast<uint32_t>(packet.size()), 4, false);
        Put(out, static_cast<uint32_t>(packet.size()), 4, false);
        out += packet;
    }
    return out;
}

// Returns tshark's standard output only. An empty string means it did not finish within 120 s, and
// callers treat that as failure.
QString Tshark(const QStringList& arguments) {
    QProcess tshark;
    tshark.start(QStringLiteral("tshark"), arguments);
    if (!tshark.waitForFinished(120000)) return QString();
    return QString::fromUtf8(tshark.readAllStandardOutput());
}

}  // namespace

// Drives the real driver calls against the simulated plant and wraps every request and reply the
// line carried in its own UDP datagram. It then checks that tshark decodes each one and pairs
// every reply with its request.
TEST(SbusDecoder, tshark_decodes_the_requests_and_matches_every_reply) {
    // A missing tshark fails the test rather than skipping it.
    if (QProcess::execute(QStringLiteral("tshark"), {QStringLiteral("--version")}) != 0)
        GTEST_FAIL() << "tshark is missing (scripts/setup installs it)";
    Temp_App_Dir dir;
    Write_Plant_Settings(dir);
    ASSERT_EQ(Load_Settings(), 0);
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    QStringList notes;
    Machine_Timing timing;
    plant.Build_From_Settings(timing, 0, notes);
    clock.Advance(40);
    plant.Update();
    Sim_Saia_Transport saia(plant);
    Scoped_Saia_Transport scope(saia);

    PCD_Link_Params = PCD_Params_Record{};
    PCD_Link_Params.Port_Index = 1;
    // Station 5 is what the decoded destination column must show for every request.
    PCD_Link_Params.Station = 5;
    PCD_Link_Params.Baud_Index = 7;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
    std::array<uint8_t, 5> flags{};
    std::array<int32_t, 96> values{};
    // Five driver calls give seven request/reply pairs. The 96-value data block read is split into
    // three 32-value telegrams, for elements 0, 32 and 64, as listed in expected.
    ASSERT_EQ(PcdRdIOF(PCD_Channel, kPcd_Type_Flag, 900, 5, flags), 0);  // the live poll
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 26, values), 0);
    const std::array<uint8_t, 2> zero{'0', 0};
    ASSERT_EQ(PcdWrOF(PCD_Channel, kPcd_Type_Flag, 901, 1, zero), 0);
    ASSERT_EQ(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 2050, 1, values), 0);
    int32_t count = 96;
    ASSERT_EQ(PcdRdDB(PCD_Channel, 4100, count, values), 0);

    // Request and reply telegrams of the line, one datagram each, a sequence number per pair.
    struct Expected {
        const char* command;
        int address;
        // element is -1 when the request has no base-element column to check. The address is then
        // read from the register or flag column instead.
        int element;  // -1: no data block read
        int count;
        // reply_field names the reply column that must hold data, and reply_items says how many
        // |-joined values it must contain. The flag write is answered in sbus.nakcode.
        const char* reply_field;
        int reply_items;
    } expected[] = {
        {"0x02", 900, -1, 5, "sbus.data_iof", 1},        {"0x06", 900, -1, 26, "sbus.data_rtc", 26},
        {"0x0b", 901, -1, 1, "sbus.nakcode", 1},     {"0x06", 2050, -1, 1, "sbus.data_rtc", 1},
        {"0x96", 4100, 0, 32, "sbus.data_rtc", 32},      {"0x96", 4100, 32, 32, "sbus.data_rtc", 32},
        {"0x96", 4100, 64, 32, "sbus.data_rtc", 32},
    };
    Sbus_Deframer requests;
    Sbus_Deframer replies;
    requests.Append(saia.Line().Sent);
    replies.Append(saia.Line().Received);
    std::vector<QByteArray> packets;
    // The loop ends when the request deframer yields nothing more. For each request, the reply
    // deframer is given the data size the answer should carry. The flag write uses -1 because its
    // answer is an acknowledgment, not data.
    for (uint16_t sequence = 0; const auto telegram = requests.Next(-1); ++sequence) {
        const auto request = Sbus_Parse_Request(telegram->Payload);
        ASSERT_TRUE(request);
        const int data = request->Command == Sbus_Write_Flags ? -1 : Sbus_Response_Data_Size(request->Command, request->Count);
        const auto reply = replies.Next(data);
        ASSERT_TRUE(reply && reply->Crc_Ok && !reply->Malformed);
        // Both datagrams of a pair share one Ether-S-Bus sequence number, starting at 300. That
        // shared number is what tshark uses to match a reply to its request.
        packets.push_back(Ip_Packet(true, Sbus_Ether_Frame(sequence + 300, telegram->Payload)));
        packets.push_back(Ip_Packet(false, Sbus_Ether_Frame(sequence + 300, reply->Payload)));
    }
    // Seven expected pairs give fourteen packets.
    ASSERT_EQ(packets.size(), 2 * std::size(expected));
    const QString file = dir.Path("line.pcap");
    dir.Write("line.pcap", Pcap(packets));

    const QString verbose = Tshark({"-r", file, "-V"});
    ASSERT_FALSE(verbose.isEmpty());
    // These strings are what tshark prints on decoding problems. The full verbose output is
    // attached to any failure.
    for (const char* mark : {"Malformed", "Bad checksum", "could not find request telegram", "isn't implemented"})
        EXPECT_FALSE(verbose.contains(QLatin1String(mark))) << mark << "\n" << verbose.toStdString();
    // Every packet must be decoded as S-Bus exactly once.
    EXPECT_EQ(verbose.count(QStringLiteral("SAIA S-Bus")), static_cast<int>(packets.size()));

    // Prints one tab-separated row per frame, with 15 columns in the order of the -e options.
    // occurrence=a with aggregator | joins repeated values into one column, so the items lambda
    // can count them.
    const QString fields = Tshark({"-r", file, "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=|", "-e",
                                   "frame.number", "-e", "sbus.att", "-e", "sbus.destination", "-e", "sbus.cmd", "-e",
                                   "sbus.addr_RTC", "-e", "sbus.addr_IOF", "-e", "sbus.addr_db", "-e",
                                   "sbus.db_base_element", "-e", "sbus.rcount", "-e", "sbus.fio_count", "-e",
                                   "sbus.response_to", "-e", "sbus.data_rtc", "-e", "sbus.data_iof", "-e",
                                   "sbus.nakcode", "-e", "sbus.crc.status"});
    const QStringList rows = fields.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(packets.size())) << fields.toStdString();
    // Counts the |-separated values in a column, with an empty column counting as 0. For example,
    // "3|4|5" gives 3.
    auto items = [](const QString& field) { return field.isEmpty() ? 0 : static_cast<int>(field.split(u'|').size()); };
    for (size_t k = 0; k < std::size(expected); ++k) {
        const Expected& e = expected[k];
        // Rows alternate between request and reply, so pair k sits on rows 2k and 2k+1.
        const QStringList request = rows[static_cast<qsizetype>(2 * k)].split(u'\t');
        const QStringList reply = rows[static_cast<qsizetype>(2 * k + 1)].split(u'\t');
        ASSERT_EQ(request.size(), 15) << rows[static_cast<qsizetype>(2 * k)].toStdString();
        ASSERT_EQ(reply.size(), 15);
        const std::string where = "telegram " + std::to_string(k + 1);
        // Column 1 is the attribute, and 0x00 marks a request. Column 2 is the destination
        // station.
        EXPECT_EQ(request[1], "0x00") << where;
        EXPECT_EQ(request[2], "5") << where;
        EXPECT_EQ(request[3], QLatin1String(e.command)) << where;
        // Data block reads carry the address in column 6 and register reads in column 4. Flag
        // reads and the flag write, whose reply_field is not data_rtc, carry it in column 5.
        const QString address = e.element >= 0 ? request[6] : e.reply_field == QLatin1String("sbus.data_rtc") ? request[4] : request[5];
        EXPECT_EQ(address, QString::number(e.address)) << where;
        if (e.element >= 0) {
            EXPECT_EQ(request[7], QString::number(e.element)) << where;
        }
        // The flag write's count is decoded as fio_count in column 9; every other command uses
        // rcount in column 8.
        EXPECT_EQ(QLatin1String(e.command) == QLatin1String("0x0b") ? request[9] : request[8], QString::number(e.count))
            << where;
        // The reply's response_to column must hold the request's frame number.
        EXPECT_EQ(reply[10], request[0]) << where << ": the reply's request";
        const int column = e.reply_field == QLatin1String("sbus.data_rtc")   ? 11
                           : e.reply_field == QLatin1String("sbus.data_iof") ? 12
                                                                              : 13;
        EXPECT_EQ(items(reply[column]), e.reply_items) << where;
        // A CRC status of 1 is what this check requires for both telegrams of the pair.
        EXPECT_EQ(request[14], "1") << where << ": the request's CRC";
        EXPECT_EQ(reply[14], "1") << where << ": the reply's CRC";
    }
}

}  // namespace sbus_decoder_test
