#pragma once
// The serial ports COM1 to COM4 as termios devices: by default /dev/ttyS0 to /dev/ttyS3, or the
// devices INSTALLATION.INI maps them to (Serial_Device_Of). A device that fails (an unplugged USB
// adapter: it hangs up, reads and writes fail) is closed and noted in the trace log; the port is
// Lost until it is opened again.

#include <QString>
#include <array>

#include "platform/sbus_transport.h"

class Serial_Port_Line final : public Saia_Line {
public:
    ~Serial_Port_Line() override;
    int32_t Open(int32_t port_index, int baud) override;
    void Close(int32_t port_index) override;
    int32_t Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) override;
    QByteArray Receive(int32_t port_index, Clock::time_point deadline) override;
    bool Lost(int32_t port_index) const override;

private:
    struct Port {
        int Fd = -1;
        bool Lost = false;
        QString Last_Open_Failure;  // told once while the same failure repeats
    };
    int Fd(int32_t port_index) const;
    void Lose(int32_t port_index, int cause);
    std::array<Port, kPcd_Port_Count> ports_{};
};
