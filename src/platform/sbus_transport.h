#pragma once
// The Saia driver's calls as S-Bus telegrams in serial data mode on a byte line: reads larger
// than one telegram carries are split, one request is on the line at a time, the line's own echo
// is skipped, and a reply that comes after its time-out is never taken for a later one's.

#include <QByteArray>
#include <array>
#include <chrono>

#include "platform/saia_driver.h"
#include "platform/sbus_telegram.h"

// The bytes of the serial ports: a termios device, or in tests an in-memory line.
class Saia_Line {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~Saia_Line() = default;
    // Link_Ok when port 0 to 3 is open at `baud` bit/s, 8 data bits, no parity, one stop bit.
    virtual int32_t Open(int32_t port_index, int baud) = 0;
    virtual void Close(int32_t port_index) = 0;
    // Drops what has arrived and not been read.
    virtual void Discard_Input(int32_t port_index) = 0;
    // Puts the bytes on the line; false when the port cannot take them.
    virtual bool Send(int32_t port_index, const QByteArray& bytes) = 0;
    // What has arrived, waiting for the first bytes until `deadline`; empty when none came.
    virtual QByteArray Receive(int32_t port_index, Clock::time_point deadline) = 0;
};

// 110 to 38400 bit/s for Baud_Index 0 to 9; 0 for any other index.
int Sbus_Baud_Of(int32_t baud_index);
// How long the driver waits for a reply of `telegram_bytes` (unstuffed, sync included): the link
// time-out (Link_Time_Out_Ms) as the fixed allowance, plus the reply's time on the line at `baud`
// with every byte stuffed.
int Sbus_Reply_Time_Out_Ms(int baud, int telegram_bytes);

class Sbus_Transport final : public Saia_Transport {
public:
    explicit Sbus_Transport(Saia_Line& line) : line_(line) {}

    int32_t Open_Port(int32_t port_index, int32_t baud_index) override;
    void Close_Port(int32_t port_index) override;
    int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override;
    int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first,
                        const std::vector<int32_t>& values) override;

    // One request and its reply: Link_Ok with the values read (none for a write).
    int32_t Exchange(int32_t port_index, const Sbus_Request& request, std::vector<int32_t>& values);

private:
    // After a time-out the old reply may still be under way: waits until the line is quiet.
    void Let_Line_Settle(int32_t port_index);

    Saia_Line& line_;
    std::array<int, kPcd_Port_Count> baud_{};
    std::array<bool, kPcd_Port_Count> unsettled_{};
};
