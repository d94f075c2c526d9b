#pragma once
// The Saia driver's calls as S-Bus telegrams in serial data mode on a byte line: reads larger
// than one telegram carries are split, one request is on the line at a time, and the line's own
// echo is skipped.
//
// A reply in data mode names neither its station nor its request, so timing is the only thing
// that ties a reply to a request. What this driver guarantees:
// - Once a request may have left the port, a call that gets no valid reply (time-out, wrong CRC,
//   malformed or cut telegram, noise, a reply of the wrong kind, the device lost) leaves the port
//   owing a drain: before its next request everything that arrives is thrown away until one reply
//   time-out has passed since the failed request's deadline, and then until the line has been
//   quiet for Sbus_Quiet_Gap. A request whose sending was cut short owes the same until two reply
//   time-outs after the sending ended. So a reply to an earlier request that arrives no later than
//   that is never taken for a later request's reply, whatever station the later request goes to.
// - A wrong CRC, a malformed telegram or noise does not end the wait: the call keeps looking for a
//   valid reply until its deadline, and fails with what it met only then.
// - A reply later than that cannot be told from the right one. What can be seen of it is counted:
//   bytes found on the line before a request goes out, bytes that follow an accepted reply (in its
//   chunk, or before the line has been quiet for one quiet gap, which Await_Quiet waits for), and
//   telegrams other than the reply and the line's echo met during a wait mark the port out of
//   step (Out_Of_Step_Count grows) and make it owe a drain. A caller that must not act on a stale
//   reply compares the count from before its reads with the count after Await_Quiet.
// Time that passes between calls counts towards a drain, so a port polled less often pays nothing.
//
// Every call ends within one bound: the drain it owes, the quiet gap, its request's time on the
// line and its own reply time-out. A line that never goes quiet, or a far end that takes no bytes,
// fails the call at that bound (Link_Error_Time_Out); a request that could not leave by then is
// dropped from the port, never sent later. A port whose device fails (vanishes, reads or writes
// fail) is closed and opened again at the next call (Link_Error_Unreachable while it cannot be).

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
    // Puts the bytes on the line and waits until they have left, at most until `deadline`:
    // Link_Ok; Link_Error_Time_Out when the line did not take them in time (what had not left is
    // dropped); Link_Error_Unreachable when the port is not open or has failed; Link_Error_Not_Sent
    // when no byte was put on the line.
    virtual int32_t Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) = 0;
    // What has arrived, waiting for the first bytes until `deadline`; empty when none came (or the
    // line cannot wait: then nothing more is coming before the deadline either).
    virtual QByteArray Receive(int32_t port_index, Clock::time_point deadline) = 0;
    // The port was open and its device failed: it stays closed until opened again.
    virtual bool Lost(int32_t port_index) const = 0;
};

// 110 to 38400 bit/s for Baud_Index 0 to 9; 0 for any other index.
int Sbus_Baud_Of(int32_t baud_index);
// The time `bytes` take on the line at `baud` (a start bit, 8 data bits and a stop bit each), rounded
// up to whole milliseconds.
std::chrono::milliseconds Sbus_Line_Time(int baud, int64_t bytes);
// How long the driver waits for a reply of `telegram_bytes` (unstuffed, sync included): the link
// time-out (Link_Time_Out_Ms) as the fixed allowance, plus the reply's time on the line at `baud`
// with every byte stuffed.
int Sbus_Reply_Time_Out_Ms(int baud, int telegram_bytes);
// How long a line must stay silent to be taken as quiet: three characters at `baud`, at least 50 ms.
std::chrono::milliseconds Sbus_Quiet_Gap(int baud);

class Sbus_Transport final : public Saia_Transport {
public:
    explicit Sbus_Transport(Saia_Line& line) : line_(line) {}

    int32_t Open_Port(int32_t port_index, int32_t baud_index) override;
    void Close_Port(int32_t port_index) override;
    int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                 std::vector<int32_t>& values) override;
    int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first,
                        const std::vector<int32_t>& values) override;

    uint64_t Out_Of_Step_Count(int32_t port_index) const override;
    void Await_Quiet(int32_t port_index) override;

    // One request and its reply: Link_Ok with the values read (none for a write).
    int32_t Exchange(int32_t port_index, const Sbus_Request& request, std::vector<int32_t>& values);

private:
    using Clock = Saia_Line::Clock;
    struct Port {
        int Baud = 0;
        bool Owes_Drain = false;
        Clock::time_point Drain_Until{};  // what arrives before it belongs to a failed exchange
        Clock::time_point Last_Heard{};   // the line has been silent since
        uint64_t Out_Of_Step = 0;         // times bytes came that no request was waiting for
    };
    // The reply's exchange once the request is on its way; `deadline` is when it fails.
    int32_t Await_Reply(int32_t port_index, const Sbus_Request& request, Clock::time_point deadline,
                        std::vector<int32_t>& values);
    void Mark_Out_Of_Step(int32_t port_index);
    // Throws away what the owed drain covers; false when the line is not quiet by `bound`.
    bool Drain(int32_t port_index, Clock::time_point bound);
    void Owe_Drain(int32_t port_index, Clock::time_point until);
    QByteArray Hear(int32_t port_index, Clock::time_point deadline);

    Saia_Line& line_;
    std::array<Port, kPcd_Port_Count> ports_{};
};
