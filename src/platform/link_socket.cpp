/*
 * Sends one framed request to a local stream socket in a per-user folder and waits for one framed
 * reply, all within a single deadline taken from the module-wide time-out. The exchange checks the
 * path and the folder's owner, connects without blocking, writes the whole request, then feeds
 * received chunks to a Frame_Reader until one complete body decodes. Each failure maps to one of
 * three errors: Unreachable before any byte is sent, Time_Out when the deadline passes, and
 * Dropped for a short or malformed conversation.
 */
#include "platform/link_socket.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kDefault_Time_Out_Ms = 1000;

QString socket_dir;
int time_out_ms = kDefault_Time_Out_Ms;

using Clock = std::chrono::steady_clock;

// Never negative: poll treats a negative time-out as waiting forever, so a passed deadline becomes
// 0, one last immediate check.
int Remaining_Ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Closes the socket on every return path of Exchange_Link_Request.
class Socket_Handle {
public:
    explicit Socket_Handle(int fd) : fd_(fd) {}
    ~Socket_Handle() {
        if (fd_ >= 0) close(fd_);
    }
    Socket_Handle(const Socket_Handle&) = delete;
    Socket_Handle& operator=(const Socket_Handle&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Waits until `fd` is ready for `events`; false on time-out.
bool Wait_For(int fd, short events, Clock::time_point deadline) {
    // EINTR retries with the time still left; any other poll error also yields false, so the
    // caller reports it as a time-out.
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, Remaining_Ms(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Only a folder that belongs to this user may carry our calls.
bool Folder_Is_Ours(const QByteArray& dir) {
    struct stat info {};
    // The folder must exist, be a directory and be owned by the effective user.
    return stat(dir.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace

QString Default_Link_Socket_Dir() {
    // A demo keeps its own plant's sockets in its own folder, so that two plants never meet.
    const QString chosen = qEnvironmentVariable("VORANDEL_LINK_SOCKET_DIR");
    if (!chosen.isEmpty()) return chosen;
    // For example, effective user 1000 gives "<temp>/vorandel-links-1000".
    return QDir::tempPath() + QStringLiteral("/vorandel-links-%1").arg(geteuid());
}

// An empty setting means the default, so Set_Link_Socket_Dir("") goes back to it.
QString Link_Socket_Dir() { return socket_dir.isEmpty() ? Default_Link_Socket_Dir() : socket_dir; }

void Set_Link_Socket_Dir(const QString& dir) { socket_dir = dir; }

int Link_Time_Out_Ms() { return time_out_ms; }

// Zero or a negative value restores 1000 ms instead of making every call time out.
void Set_Link_Time_Out_Ms(int milliseconds) { time_out_ms = milliseconds > 0 ? milliseconds : kDefault_Time_Out_Ms; }

void Reset_Link_Socket() {
    socket_dir.clear();
    time_out_ms = kDefault_Time_Out_Ms;
}

Link_Error Exchange_Link_Request(const QString& name, const Link_Request& request, Link_Reply& reply) {
    // One deadline covers sending and receiving together, not each wait on its own.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(time_out_ms);
    const QByteArray dir = QFile::encodeName(Link_Socket_Dir());
    const QByteArray path = dir + '/' + QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero: `address` is zero-filled, so a path shorter
    // than sun_path stays terminated after the copy.
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path)) || !Folder_Is_Ours(dir))
        return Link_Error_Unreachable;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));

    Socket_Handle socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket_fd.Fd() < 0) return Link_Error_Unreachable;
    // Any connect failure, including nobody listening, counts as Unreachable; nothing has been
    // sent yet.
    if (connect(socket_fd.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return Link_Error_Unreachable;

    const QByteArray out = Encode_Request(request);
    qsizetype sent = 0;
    while (sent < out.size()) {
        if (!Wait_For(socket_fd.Fd(), POLLOUT, deadline)) return Link_Error_Time_Out;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n =
            send(socket_fd.Fd(), out.constData() + sent, static_cast<size_t>(out.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return Link_Error_Dropped;
        sent += n;
    }

    Frame_Reader reader;
    char chunk[4096];
    for (;;) {
        // A complete frame is looked for before each read, so a frame already buffered is answered
        // without waiting again.
        if (auto body = reader.Next()) {
            auto decoded = Decode_Reply(*body);
            if (!decoded) return Link_Error_Dropped;
            reply = std::move(*decoded);
            return Link_Ok;
        }
        if (reader.Broken()) return Link_Error_Dropped;
        if (!Wait_For(socket_fd.Fd(), POLLIN, deadline)) return Link_Error_Time_Out;
        const ssize_t n = recv(socket_fd.Fd(), chunk, sizeof(chunk), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // recv returning 0 means the peer closed before a whole frame arrived.
        if (n <= 0) return Link_Error_Dropped;
        reader.Append(chunk, n);
    }
}
