#include "gui/app/instance_link.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/native_paths.h"

namespace {

constexpr int kReply_Timeout_Ms = 3000;
// The lock file is a few lines; anything longer was not written by the program.
constexpr qsizetype kMost_Lock_Bytes = 4096;
// A copy writes its lines just after it takes the lock: how long a later copy waits for them.
constexpr int kHolder_Lines_Wait_Ms = 2000;

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString Running_Copy(qint64 pid) {
    return pid > 0 ? QStringLiteral("another copy (process %1)").arg(pid) : QStringLiteral("another copy");
}

// Whether the lock on `fd` is held by another open of the file.
bool Held_Elsewhere(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

QString Desktop_Session() {
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY");
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // A Wayland display is a socket in the session's runtime folder.
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        if (!display.startsWith(u'/')) display = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display;
    }
    if (display.isEmpty()) return {};
    return QSysInfo::machineHostName() + u' ' + platform + u' ' + display;
}

QString Second_Instance_Notice(const QString& app_dir, qint64 running_pid, Hand_Over_Result result) {
    const QString runs = QStringLiteral("vorandel: %1 already runs on %2; ").arg(Running_Copy(running_pid), app_dir);
    QString why;
    switch (result) {
        case Hand_Over_Result::Handed_Over:
            return runs + QStringLiteral("this one ends and has handed its command line over to it");
        case Hand_Over_Result::Other_User: why = QStringLiteral("that copy is another user's"); break;
        case Hand_Over_Result::Other_Session:
            why = QStringLiteral("that copy shows its window in another desktop session, or in none");
            break;
        case Hand_Over_Result::No_Display:
            why = QStringLiteral("this one shows no window in a desktop session to hand its command line over from");
            break;
        case Hand_Over_Result::Not_Reachable: why = QStringLiteral("that copy did not answer"); break;
    }
    return runs + QStringLiteral("this one does not start (one copy per installation folder): ") + why;
}

Instance_Link::Instance_Link(const QString& app_dir, QObject* parent, const QString& socket_folder,
                             const std::optional<QString>& session)
    : QObject(parent), session_(session.value_or(Desktop_Session())) {
    const QString folder = QDir::cleanPath(QFileInfo(app_dir).absoluteFilePath());
    lock_path_ = folder + u'/' + QLatin1String(kInstance_Lock_File);
    QString runtime = socket_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : socket_folder;
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    // One name per folder, however the folder was written.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString key = canonical.isEmpty() ? folder : canonical;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    socket_base_ = runtime + QStringLiteral("/vorandel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(4);
    connect(&server_, &QLocalServer::newConnection, this, &Instance_Link::Accept);
}

Instance_Link::~Instance_Link() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

QString Instance_Link::Socket_Path() const { return socket_base_ + QStringLiteral(".sock"); }

Instance_Role Instance_Link::Become_First() {
    const QByteArray name = Native_Path(lock_path_);
    // Never through a link, never a pipe: only a regular file at the lock's own name.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0666);
    // Another user's lock file may be only readable: enough to see that it is held.
    const bool writable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_RDONLY | kFlags);
    struct stat status {};
    QString reason;
    if (fd < 0) {
        const QFileInfo folder(QFileInfo(lock_path_).absolutePath());
        reason = !folder.isDir() ? QStringLiteral("the folder does not exist") : errno == ELOOP ? QStringLiteral("Not a regular file") : Reason(errno);
    } else if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = QStringLiteral("Not a regular file");
    }
    if (reason.isEmpty()) {
        // Every user who runs the program here must be able to take it after this one.
        if (status.st_uid == ::geteuid()) ::fchmod(fd, 0666);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (writable && ::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
            lock_fd_ = fd;
            const QByteArray lines = QStringLiteral("pid=%1\nuser=%2\nsession=%3\nsocket=%4\n")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(::getuid())
                                         .arg(session_, Socket_Path())
                                         .toUtf8();
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, lines.constData(), size_t(lines.size()), 0) != lines.size())
                std::fprintf(stderr, "vorandel: the instance lock %s does not name this copy\n", name.constData());
            // The lock proves no other copy of this folder listens: a socket left by a crash can go.
            QLocalServer::removeServer(Socket_Path());
            server_.listen(Socket_Path());
            return Instance_Role::First;
        }
        const int cause = errno;
        if ((writable && (cause == EAGAIN || cause == EACCES)) || (!writable && Held_Elsewhere(fd))) {
            lock_fd_ = fd;
            Read_Holder();
            ::close(fd);
            lock_fd_ = -1;
            return Instance_Role::Second;
        }
        reason = writable ? Reason(cause) : Reason(EACCES);
    }
    if (fd >= 0) ::close(fd);
    failure_ = QStringLiteral("Cannot take the instance lock '") + lock_path_ + QStringLiteral("': ") + reason;
    return Instance_Role::Failed;
}

bool Instance_Link::Read_Holder() {
    // The running copy writes its lines right after it takes the lock: a start at that moment waits
    // for them, but no longer than the lock stays held.
    const QDeadlineTimer deadline(kHolder_Lines_Wait_Ms);
    for (;;) {
        QByteArray bytes(kMost_Lock_Bytes, Qt::Uninitialized);
        const ssize_t got = ::pread(lock_fd_, bytes.data(), size_t(bytes.size()), 0);
        bytes.truncate(std::max<ssize_t>(got, 0));
        running_ = {};
        for (const QByteArray& line : bytes.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0) continue;
            const QByteArray key = line.left(equals);
            const QString value = QString::fromUtf8(line.mid(equals + 1));
            if (key == "pid") running_.Pid = value.toLongLong();
            else if (key == "user") running_.User = value.toLongLong();
            else if (key == "session") running_.Session = value;
            else if (key == "socket") running_.Socket = value;
        }
        if (running_.Pid > 0 && !running_.Socket.isEmpty()) return true;
        if (deadline.hasExpired() || !Held_Elsewhere(lock_fd_)) return false;
        QThread::msleep(20);
    }
}

bool Instance_Link::Connected_To_Holder(QLocalSocket& socket, int timeout_ms) const {
    socket.connectToServer(running_.Socket.isEmpty() ? Socket_Path() : running_.Socket);
    if (!socket.waitForConnected(timeout_ms)) return false;
    if (running_.Pid <= 0) return true;
    // The socket must be the running copy's own, not whatever now listens at that name.
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.pid == running_.Pid && peer.uid == ::getuid();
}

Hand_Over_Result Instance_Link::Hand_Over_Or_Refuse(const QStringList& arguments, int timeout_ms) {
    if (running_.User >= 0 && running_.User != static_cast<qint64>(::getuid())) return Hand_Over_Result::Other_User;
    if (session_.isEmpty()) return Hand_Over_Result::No_Display;
    if (running_.Session != session_) return Hand_Over_Result::Other_Session;
    return Hand_Over(arguments, timeout_ms) ? Hand_Over_Result::Handed_Over : Hand_Over_Result::Not_Reachable;
}

bool Instance_Link::Hand_Over(const QStringList& arguments, int timeout_ms) {
    QLocalSocket socket;
    if (!Connected_To_Holder(socket, timeout_ms)) return false;
    socket.write(Encode_Hand_Over(arguments));
    if (!socket.waitForBytesWritten(timeout_ms)) return false;
    if (!socket.waitForReadyRead(timeout_ms)) return false;
    return socket.readAll().startsWith("OK");
}

void Instance_Link::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Drop a sender that never finishes its message.
        QTimer::singleShot(kReply_Timeout_Ms, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMax_Hand_Over_Bytes + 8) {
                socket->abort();
                return;
            }
            QStringList arguments;
            const Hand_Over_Read read = Decode_Hand_Over(socket->peek(socket->bytesAvailable()), arguments);
            if (read == Hand_Over_Read::Incomplete) return;
            if (read == Hand_Over_Read::Refused) {
                socket->abort();
                return;
            }
            socket->readAll();
            socket->write("OK");
            socket->flush();
            socket->disconnectFromServer();
            emit Received(arguments);
        });
    }
}
