/*
 * Connects to the Unix socket "control" in the given folder, sends one command line and reads
 * until a line end or until the time runs out; Sim_Now builds on it for the "now" command.
 */
#include "tools/plant/sim_control.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

std::optional<QString> Sim_Control(const QString& socket_dir, const QString& command, int timeout_ms) {
    const QByteArray path = QFile::encodeName(socket_dir + QStringLiteral("/control"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte must stay spare: the zeroed address keeps the path NUL-terminated.
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    QByteArray reply;
    bool complete = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const QByteArray line = command.toUtf8() + '\n';
        // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE; a partial send counts as no
        // answer.
        if (send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) == line.size()) {
            QElapsedTimer waited;
            waited.start();
            pollfd entry{fd, POLLIN, 0};
            while (!complete) {
                // The timeout covers the whole wait, not each read.
                const auto left = timeout_ms - waited.elapsed();
                if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
                char chunk[4096];
                const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
                if (n <= 0) break;
                reply.append(chunk, n);
                complete = reply.contains('\n');
            }
        }
    }
    close(fd);
    if (!complete) return std::nullopt;
    // Only the first line is kept; anything after its line end is dropped.
    return QString::fromUtf8(reply.left(reply.indexOf('\n'))).trimmed();
}

std::optional<double> Sim_Now(const QString& socket_dir) {
    const auto reply = Sim_Control(socket_dir, QStringLiteral("now"));
    if (!reply || !reply->startsWith(QLatin1String("ok "))) return std::nullopt;
    bool ok = false;
    // "ok 812.5" gives 812.5.
    const double now = reply->mid(3).toDouble(&ok);
    if (!ok) return std::nullopt;
    return now;
}
