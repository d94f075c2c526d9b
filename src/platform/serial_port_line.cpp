#include "platform/serial_port_line.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

speed_t Speed_Of(int baud) {
    switch (baud) {
        case 110: return B110;
        case 150: return B150;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        default: return B38400;
    }
}

int Remaining_Ms(Saia_Line::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Saia_Line::Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Serial_Port_Line::~Serial_Port_Line() {
    for (int32_t port = 0; port < kPcd_Port_Count; ++port)
        Close(port);
}

int Serial_Port_Line::Fd(int32_t port_index) const {
    return port_index >= 0 && port_index < kPcd_Port_Count ? fds_[static_cast<size_t>(port_index)] : -1;
}

int32_t Serial_Port_Line::Open(int32_t port_index, int baud) {
    if (port_index < 0 || port_index >= kPcd_Port_Count) return Link_Error_Argument;
    Close(port_index);
    const QString device = Serial_Device_Of(port_index);
    const int fd = open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        TraceLog(QStringLiteral("COM%1: cannot open %2: %3")
                     .arg(port_index + 1)
                     .arg(device, QString::fromLocal8Bit(strerror(errno))));
        if (fd >= 0) close(fd);
        return Link_Error_Unreachable;
    }
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, Speed_Of(baud));
    cfsetospeed(&settings, Speed_Of(baud));
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        TraceLog(QStringLiteral("COM%1: cannot set %2 to %3 baud 8N1: %4")
                     .arg(port_index + 1)
                     .arg(device)
                     .arg(baud)
                     .arg(QString::fromLocal8Bit(strerror(errno))));
        close(fd);
        return Link_Error_Unreachable;
    }
    tcflush(fd, TCIOFLUSH);
    fds_[static_cast<size_t>(port_index)] = fd;
    TraceLog(QStringLiteral("COM%1: %2 open at %3 baud 8N1").arg(port_index + 1).arg(device).arg(baud));
    return Link_Ok;
}

void Serial_Port_Line::Close(int32_t port_index) {
    const int fd = Fd(port_index);
    if (fd < 0) return;
    close(fd);
    fds_[static_cast<size_t>(port_index)] = -1;
}

void Serial_Port_Line::Discard_Input(int32_t port_index) {
    const int fd = Fd(port_index);
    if (fd < 0) return;
    tcflush(fd, TCIFLUSH);
    char chunk[512];
    while (read(fd, chunk, sizeof(chunk)) > 0) {
    }
}

bool Serial_Port_Line::Send(int32_t port_index, const QByteArray& bytes) {
    const int fd = Fd(port_index);
    if (fd < 0) return false;
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd entry{fd, POLLOUT, 0};
        if (poll(&entry, 1, Remaining_Ms(give_up)) <= 0 && Clock::now() >= give_up) return false;
    }
    tcdrain(fd);  // the reply's time-out starts once the request has left
    return true;
}

QByteArray Serial_Port_Line::Receive(int32_t port_index, Clock::time_point deadline) {
    const int fd = Fd(port_index);
    if (fd < 0) return {};
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, Remaining_Ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n > 0) return QByteArray(chunk, n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A line without a peer (a hung-up device): nothing more will come before the deadline.
        if (Remaining_Ms(deadline) > 0) poll(nullptr, 0, Remaining_Ms(deadline));
        return {};
    }
}
