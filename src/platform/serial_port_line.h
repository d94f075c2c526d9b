#pragma once
// The serial ports COM1 to COM4 as termios devices: by default /dev/ttyS0 to /dev/ttyS3, or the
// devices INSTALLATION.INI maps them to (Serial_Device_Of).

#include <array>

#include "platform/sbus_transport.h"

class Serial_Port_Line final : public Saia_Line {
public:
    ~Serial_Port_Line() override;
    int32_t Open(int32_t port_index, int baud) override;
    void Close(int32_t port_index) override;
    void Discard_Input(int32_t port_index) override;
    bool Send(int32_t port_index, const QByteArray& bytes) override;
    QByteArray Receive(int32_t port_index, Clock::time_point deadline) override;

private:
    int Fd(int32_t port_index) const;
    std::array<int, kPcd_Port_Count> fds_{-1, -1, -1, -1};
};
