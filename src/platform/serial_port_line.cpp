/*
 * Opens the four serial ports as raw, non-blocking termios devices at 8N1 and moves bytes with
 * write, read and poll, so every wait is bounded by the caller's deadline. Open must come first:
 * Send and Receive look up the port's descriptor and report Unreachable or nothing while it is
 * closed. When a write, read or poll shows the device failed, Lose closes it and marks it Lost.
 * Only a successful Open or a Close clears that mark, and Open traces a repeated failure of a lost
 * device only once.
 */
#include "platform/serial_port_line.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

// Any baud rate not listed, 38400 among them, maps to B38400.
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

// Rounded up: a wait cut to whole milliseconds would end before the deadline, and a caller that
// waits in pieces would take that for a line that cannot wait.
int Remaining_Ms(Saia_Line::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Saia_Line::Clock::now()).count();
    // Zero once the deadline has passed, so poll returns at once; a very distant deadline is
    // capped at the largest int.
    return left > 0 ? static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max())) : 0;
}


// Errors that mean retry, not a failed device: no room or no data yet on the non-blocking
// descriptor, or a signal.
bool Is_Passing(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

Serial_Port_Line::~Serial_Port_Line() {
    for (int32_t port = 0; port < kPcd_Port_Count; ++port)
        Close(port);
}

int Serial_Port_Line::Fd(int32_t port_index) const {
    return port_index >= 0 && port_index < kPcd_Port_Count ? ports_[static_cast<size_t>(port_index)].Fd : -1;
}

bool Serial_Port_Line::Lost(int32_t port_index) const {
    return port_index >= 0 && port_index < kPcd_Port_Count && ports_[static_cast<size_t>(port_index)].Lost;
}

void Serial_Port_Line::Lose(int32_t port_index, int cause) {
    Port& port = ports_[static_cast<size_t>(port_index)];
    // Only an open port is closed and marked Lost; a second failure report for a port already
    // closed does nothing.
    if (port.Fd < 0) return;
    close(port.Fd);
    port.Fd = -1;
    port.Lost = true;
    TraceLog(QStringLiteral("COM%1: %2 failed (%3): closed, opened again at the next call")
                 .arg(port_index + 1)
                 .arg(Serial_Device_Of(port_index), QString::fromLocal8Bit(strerror(cause))));
}

int32_t Serial_Port_Line::Open(int32_t port_index, int baud) {
    if (port_index < 0 || port_index >= kPcd_Port_Count) return Link_Error_Argument;
    Port& port = ports_[static_cast<size_t>(port_index)];
    // Reopening an open port closes its old descriptor first; Lost keeps its old value until the
    // new open succeeds.
    if (port.Fd >= 0) close(port.Fd);
    port.Fd = -1;
    const QString device = Serial_Device_Of(port_index);
    const auto fail = [&](const QString& failure) {
        // A lost device that stays away is tried at every call; its trace says so once.
        if (!port.Lost || failure != port.Last_Open_Failure) TraceLog(failure);
        port.Last_Open_Failure = failure;
        return Link_Error_Unreachable;
    };
    // Non-blocking, so write and read return at once and every wait goes through poll with a
    // deadline; O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        const int cause = errno;
        if (fd >= 0) close(fd);
        return fail(QStringLiteral("COM%1: cannot open %2: %3")
                        .arg(port_index + 1)
                        .arg(device, QString::fromLocal8Bit(strerror(cause))));
    }
    // Raw bytes, 8 data bits, no parity, one stop bit, and neither hardware nor XON/XOFF flow
    // control; CLOCAL ignores the modem lines and CREAD enables the receiver. VMIN and VTIME at
    // zero make read return at once with whatever is there.
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, Speed_Of(baud));
    cfsetospeed(&settings, Speed_Of(baud));
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        const int cause = errno;
        close(fd);
        return fail(QStringLiteral("COM%1: cannot set %2 to %3 baud 8N1: %4")
                        .arg(QString::number(port_index + 1), device, QString::number(baud),
                             QString::fromLocal8Bit(strerror(cause))));
    }
    // Bytes queued before the open, in either direction, are discarded, so the first Receive sees
    // only what arrives after it.
    tcflush(fd, TCIOFLUSH);
    // Clears Lost and the remembered failure, so a later failure is traced again.
    port = Port{fd, false, {}};
    TraceLog(QStringLiteral("COM%1: %2 open at %3 baud 8N1").arg(QString::number(port_index + 1), device, QString::number(baud)));
    return Link_Ok;
}

void Serial_Port_Line::Close(int32_t port_index) {
    if (port_index < 0 || port_index >= kPcd_Port_Count) return;
    Port& port = ports_[static_cast<size_t>(port_index)];
    if (port.Fd >= 0) close(port.Fd);
    // A closed port is no longer Lost.
    port = Port{};
}

int32_t Serial_Port_Line::Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) {
    const int fd = Fd(port_index);
    if (fd < 0) return Link_Error_Unreachable;
    // What has not left by the deadline is dropped: a request sent later would be answered into
    // another call.
    const auto give_up = [&] {
        tcflush(fd, TCOFLUSH);
        return Link_Error_Time_Out;
    };
    qsizetype sent = 0;
    // A short write or a full buffer (n of zero, or EAGAIN) waits on POLLOUT for room and then
    // tries again.
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && !Is_Passing(errno)) {
            Lose(port_index, errno);
            return Link_Error_Unreachable;
        }
        if (Clock::now() >= deadline) return give_up();
        pollfd entry{fd, POLLOUT, 0};
        // At least one millisecond, so the loop never spins with a zero time-out; a signal ends
        // the poll early and the loop simply retries.
        poll(&entry, 1, std::max(1, Remaining_Ms(deadline)));
        if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            Lose(port_index, EIO);
            return Link_Error_Unreachable;
        }
    }
    // The reply's time-out starts once the request has left the port.
    for (int queued = 0; ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0;) {
        // Checked every millisecond: when the output queue has not drained by the deadline, what
        // remains is flushed, as for an unfinished write. A failing TIOCOUTQ ends the wait at once
        // with Link_Ok.
        if (Clock::now() >= deadline) return give_up();
        poll(nullptr, 0, 1);
    }
    return Link_Ok;
}

QByteArray Serial_Port_Line::Receive(int32_t port_index, Clock::time_point deadline) {
    const int fd = Fd(port_index);
    if (fd < 0) return {};
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // Waits for the first bytes only and returns one read's worth, at most 4096 bytes; a
        // caller wanting more calls again.
        const int ready = poll(&entry, 1, Remaining_Ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // A time-out, or a poll error other than a signal: nothing arrived.
        if (ready <= 0) return {};
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n > 0) return QByteArray(chunk, n);
        if (n < 0 && Is_Passing(errno)) continue;
        // A failed read, or a zero-byte read with a hang-up or error flag, means the device is
        // gone.
        if (n < 0 || (entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            Lose(port_index, n < 0 ? errno : EIO);
            return {};
        }
        // Readable yet nothing to read: nothing more will come before the deadline.
        if (Remaining_Ms(deadline) > 0) poll(nullptr, 0, Remaining_Ms(deadline));
        return {};
    }
}
