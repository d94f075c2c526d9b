#pragma once
// S-Bus telegrams of the Saia PCD controllers: the requests the driver sends (read flags, read
// registers, read a data block, write flags), the replies (values, or an acknowledgement), their
// CRC-16 and the two framings: serial data mode (frame sync 0xB5, byte stuffing) on the serial
// line, and Ether-S-Bus (UDP port 5050), which the tests hand to a third-party decoder.
//
// A payload is the unstuffed telegram from its attribute byte to its last data byte: request =
// attribute 0, station, command, parameters; response = attribute 1, data; acknowledgement =
// attribute 2, a 16-bit code (0 = ACK, else NAK). Numbers are big-endian.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr uint8_t kSbus_Sync = 0xB5;    // starts every serial telegram
inline constexpr uint8_t kSbus_Escape = 0xC5;  // 0xC5 0x00 stands for 0xB5, 0xC5 0x01 for 0xC5
inline constexpr int kSbus_Max_Values = 32;    // values one telegram reads
inline constexpr int kSbus_Max_Station = 253;  // 254 and 255 are no station's
inline constexpr uint16_t kSbus_Ether_Port = 5050;

enum Sbus_Attribute : uint8_t { Sbus_Request_Attribute = 0, Sbus_Response_Attribute = 1, Sbus_Ack_Attribute = 2 };

enum Sbus_Command : uint8_t {
    Sbus_Read_Flags = 0x02,
    Sbus_Read_Registers = 0x06,
    Sbus_Write_Flags = 0x0B,
    Sbus_Read_Data_Block = 0x96,
};

struct Sbus_Request {
    uint8_t Station = 0;
    uint8_t Command = Sbus_Read_Registers;
    uint16_t Address = 0;       // first flag or register; data block number
    uint16_t Element = 0;       // data block reads: the first value's place in the block
    int Count = 1;              // values read or flags written, 1 to kSbus_Max_Values
    std::vector<bool> Flags;    // flags written
    bool operator==(const Sbus_Request&) const = default;
};

// CRC-16 with polynomial 0x1021, starting from `crc` (0 for a new telegram), no reflection.
uint16_t Sbus_Crc(QByteArrayView bytes, uint16_t crc = 0);

QByteArray Sbus_Request_Payload(const Sbus_Request& request);
// The request a payload (without CRC) holds; nothing when it is not a request this system knows.
std::optional<Sbus_Request> Sbus_Parse_Request(QByteArrayView payload);

// Bytes of data a response to `command` carries for `count` values.
int Sbus_Response_Data_Size(uint8_t command, int count);
QByteArray Sbus_Response_Payload(uint8_t command, const std::vector<int32_t>& values);
// The values of a response payload; nothing when its size does not fit `count` values.
std::optional<std::vector<int32_t>> Sbus_Parse_Response(uint8_t command, int count, QByteArrayView payload);
QByteArray Sbus_Ack_Payload(uint16_t code);

// Serial data mode: the sync byte, then payload and CRC (taken over sync and payload), stuffed.
// `crc_error` is xored into the CRC (a simulated line's damaged telegram).
QByteArray Sbus_Serial_Frame(QByteArrayView payload, uint16_t crc_error = 0);
// Ether-S-Bus: length, version 1, type 0, sequence, payload, CRC over all that precedes it.
QByteArray Sbus_Ether_Frame(uint16_t sequence, QByteArrayView payload);

// The whole unstuffed size (payload and CRC) of the telegram that begins with `so_far`: 0 while
// more bytes are needed to tell, -1 when it cannot be a telegram. A response carries
// `response_data` bytes (below 0: no response is expected).
int Sbus_Telegram_Size(QByteArrayView so_far, int response_data);

// Collects the bytes of a serial line and hands out telegrams. A sync byte starts a new telegram;
// bytes outside a telegram are skipped.
class Sbus_Deframer {
public:
    struct Telegram {
        QByteArray Payload;  // without the CRC
        bool Crc_Ok = false;
        bool Malformed = false;  // wrong stuffing, unknown attribute or command, or cut short
    };
    void Append(QByteArrayView bytes) { raw_.append(bytes); }
    std::optional<Telegram> Next(int response_data);
    void Clear() { raw_.clear(); }
    // No byte is left over from what was appended.
    bool Empty() const { return raw_.isEmpty(); }

private:
    QByteArray raw_;
};
