#include "gui/app/instance_link.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/common/native_paths.h"
#include "gui/app/runtime_folder.h"

namespace {

constexpr int kReply_Timeout_Ms = 3000;
// The lock file is a few lines; anything longer was not written by the program.
constexpr qsizetype kMost_Lock_Bytes = 4096;
// A copy writes its lines just after it takes the lock: how long a later copy waits for them.
constexpr int kHolder_Lines_Wait_Ms = 2000;

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The most of a command line a notice shows.
constexpr qsizetype kMost_Command_Chars = 200;

// What the system shows of a process: "process <pid> (user <name>, command '<command line>')", as
// far as it lets this account read them; "process <pid>" alone for a process it does not show.
QString Process_Text(qint64 pid);

QString Running_Copy(qint64 pid) {
    return pid > 0 ? QStringLiteral("another copy, ") + Process_Text(pid) : QStringLiteral("another copy");
}

// Whether the lock on `fd` is held by another open of the file.
bool Held_Elsewhere(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A small file of the system, whole ("" when it cannot be read).
QByteArray System_File(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes(kMost_Lock_Bytes, Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.truncate(std::max<ssize_t>(got, 0));
    return bytes;
}

// Whether process `pid` holds the write lock on the file (`device`, `inode`) through one of its
// opens: what proves a process to be the copy that runs on the folder, as the lock file's lines
// may have been written by anyone. The system shows this of the user's own processes (of every
// process to root).
bool Holds_Lock(qint64 pid, quint64 device, quint64 inode) {
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    DIR* listing = ::opendir((process + "/fd").constData());
    if (!listing) return false;
    bool holds = false;
    while (const dirent* entry = holds ? nullptr : ::readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        struct stat opened {};
        if (::stat((process + "/fd/" + entry->d_name).constData(), &opened) != 0 || opened.st_dev != device ||
            opened.st_ino != inode)
            continue;
        for (const QByteArray& line : System_File(process + "/fdinfo/" + entry->d_name).split('\n'))
            if (line.startsWith("lock:") && line.contains("OFDLCK") && line.contains("WRITE")) holds = true;
    }
    ::closedir(listing);
    return holds;
}

// The user that process `pid` runs as, or -1 when there is no such process.
qint64 Process_Owner(qint64 pid) {
    struct stat status {};
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    return pid > 0 && ::stat(process.constData(), &status) == 0 ? qint64(status.st_uid) : -1;
}

QString Process_Text(qint64 pid) {
    const QString process = QStringLiteral("process %1").arg(pid);
    const qint64 owner = Process_Owner(pid);
    if (owner < 0) return process;
    QString user = QString::number(owner);
    std::array<char, 4096> buffer{};
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(owner), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        user = QString::fromLocal8Bit(found->pw_name);
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    QByteArray command = System_File(folder + "/cmdline");
    command.replace('\0', ' ');
    if (command.trimmed().isEmpty()) command = System_File(folder + "/comm");
    // One line: the arguments' own line ends and tabs become blanks.
    QString shown = QString::fromLocal8Bit(command).simplified();
    if (shown.size() > kMost_Command_Chars) shown = shown.left(kMost_Command_Chars) + QStringLiteral("...");
    if (shown.isEmpty()) return process + QStringLiteral(" (user %1)").arg(user);
    return process + QStringLiteral(" (user %1, command '%2')").arg(user, shown);
}

// The process that the system shows holding the write lock on the file at `lock_path`, of `user`
// alone when it is not -1; 0 when it shows none to this account (another account's processes
// are shown to root alone).
qint64 Lock_Holder(const QString& lock_path, qint64 user = -1) {
    struct stat lock {};
    if (::lstat(Native_Path(lock_path).constData(), &lock) != 0 || !S_ISREG(lock.st_mode)) return 0;
    DIR* listing = ::opendir("/proc");
    if (!listing) return 0;
    qint64 holder = 0;
    while (const dirent* entry = holder ? nullptr : ::readdir(listing)) {
        bool number = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
        if (number && pid > 0 && (user < 0 || Process_Owner(pid) == user) && Holds_Lock(pid, lock.st_dev, lock.st_ino))
            holder = pid;
    }
    ::closedir(listing);
    return holder;
}

// The paths of the sockets that process `pid` listens on under the file name `name`, as the system
// shows them of the user's own processes.
QStringList Listening_Sockets(qint64 pid, const QString& name) {
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    QSet<QByteArray> held;
    if (DIR* listing = ::opendir((process + "/fd").constData())) {
        while (const dirent* entry = ::readdir(listing)) {
            char target[64] = {};
            const ssize_t length = ::readlink((process + "/fd/" + entry->d_name).constData(), target, sizeof target - 1);
            const QByteArray link(target, std::max<ssize_t>(length, 0));
            if (link.startsWith("socket:[") && link.endsWith(']')) held.insert(link.mid(8, link.size() - 9));
        }
        ::closedir(listing);
    }
    QStringList paths;
    if (held.isEmpty()) return paths;
    QFile table(QString::fromLatin1(process + "/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) return paths;
    // "Num RefCount Protocol Flags Type St Inode Path"; a listening socket has the accepting flag.
    constexpr quint32 kAccepting = 0x10000;
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || !held.contains(fields[6]) || (fields[3].toUInt(nullptr, 16) & kAccepting) == 0) continue;
        const QString path = QFile::decodeName(fields.mid(7).join(' '));
        if (path.startsWith(u'/') && QFileInfo(path).fileName() == name) paths << path;
    }
    return paths;
}

bool Send_Hand_Over(QLocalSocket& socket, const QStringList& arguments, int timeout_ms) {
    socket.write(Encode_Hand_Over(arguments));
    if (!socket.waitForBytesWritten(timeout_ms)) return false;
    if (!socket.waitForReadyRead(timeout_ms)) return false;
    return socket.readAll().startsWith("OK");
}

QString Lock_Failure(const QString& lock_path, const QString& reason, int cause) {
    QString text = QStringLiteral("Cannot take the instance lock '") + lock_path + QStringLiteral("': ") + reason;
    if (cause == EACCES || cause == EPERM) text += QStringLiteral(". ") + Installation_Folder_Remedy();
    return text;
}

}  // namespace

QString Installation_Folder_Remedy() {
    return QStringLiteral(
        "The installation folder, and QUENVAR.LOG, HANDSHAKES.DAT, UNSAVED, .vorandel.lock and the archive "
        "folders in it, must be writable by every account that runs the program.");
}

QString Read_Only_Notice(const QString& app_dir) {
    return QStringLiteral("vorandel: the installation folder %1 is on a read-only file system: no machine is "
                          "polled and nothing is written there. The cycle viewers, the statistics, the searches and "
                          "printing work.")
        .arg(app_dir);
}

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
    const QString lock = QDir(app_dir).filePath(QLatin1String(kInstance_Lock_File));
    if (result == Hand_Over_Result::No_Copy_Named) {
        const qint64 holder = Lock_Holder(lock);
        const QString who = holder > 0 ? Process_Text(holder) + QStringLiteral(", which")
                                       : QStringLiteral("a process that the system does not show to this account and that");
        return QStringLiteral("vorandel: the lock %1 of %2 is held by %3 names no running copy of the program; this "
                              "one does not start (one copy per installation folder) until that process lets the "
                              "lock go")
            .arg(lock, app_dir, who);
    }
    // Only its lock file's lines say that another account's process is a copy of the program.
    if (result == Hand_Over_Result::Other_User)
        return QStringLiteral("vorandel: the lock %1 of %2 is held by another account's %3, a copy of the program as "
                              "the lock file says; this one does not start (one copy per installation folder)")
            .arg(lock, app_dir, Process_Text(running_pid));
    const QString runs = QStringLiteral("vorandel: %1 already runs on %2; ").arg(Running_Copy(running_pid), app_dir);
    QString why;
    switch (result) {
        case Hand_Over_Result::Handed_Over:
            return runs + QStringLiteral("this one ends and has handed its command line over to it");
        case Hand_Over_Result::Other_User: break;
        case Hand_Over_Result::Other_Session:
            why = QStringLiteral("that copy shows its window in another desktop session, or in none");
            break;
        case Hand_Over_Result::No_Display:
            why = QStringLiteral("this one shows no window in a desktop session to hand its command line over from");
            break;
        case Hand_Over_Result::Not_Reachable: why = QStringLiteral("that copy did not answer"); break;
        case Hand_Over_Result::No_Copy_Named: break;
    }
    return runs + QStringLiteral("this one does not start (one copy per installation folder): ") + why;
}

Instance_Link::Instance_Link(const QString& app_dir, QObject* parent, const std::optional<QString>& session)
    : QObject(parent), session_(session.value_or(Desktop_Session())) {
    const QString folder = QDir::cleanPath(QFileInfo(app_dir).absoluteFilePath());
    lock_path_ = folder + u'/' + QLatin1String(kInstance_Lock_File);
    // One name per folder, however the folder was written.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString key = canonical.isEmpty() ? folder : canonical;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    socket_name_ = QStringLiteral("vorandel-%1-%2.sock").arg(::geteuid()).arg(QString::fromLatin1(digest));
    // Bound at its own name in a private folder (no access option: Qt would bind it elsewhere and
    // rename it, and the system would show the other name to a later copy looking for it).
    server_.setMaxPendingConnections(4);
    connect(&server_, &QLocalServer::newConnection, this, &Instance_Link::Accept);
}

Instance_Link::~Instance_Link() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

QString Instance_Link::Socket_Path() const {
    const QString folder = Own_Socket_Folder();
    return folder.isEmpty() ? QString() : folder + u'/' + socket_name_;
}

Instance_Role Instance_Link::Become_First() {
    const QString folder = QFileInfo(lock_path_).absolutePath();
    const QByteArray folder_name = Native_Path(folder);
    // A viewing or auditing copy of the plant's folder: nothing can be written there, so nothing
    // is polled, and any number of such copies may run.
    struct statvfs system {};
    if (::statvfs(folder_name.constData(), &system) == 0 && (system.f_flag & ST_RDONLY) != 0)
        return Instance_Role::Read_Only;
    // A copy that cannot write its folder would poll and then fail to store or to remember.
    if (QFileInfo(folder).isDir() && ::faccessat(AT_FDCWD, folder_name.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EROFS) return Instance_Role::Read_Only;
        failure_ = QStringLiteral("Cannot write to the installation folder '%1': %2. ").arg(folder, Reason(errno)) +
                   Installation_Folder_Remedy();
        return Instance_Role::Failed;
    }
    const QByteArray name = Native_Path(lock_path_);
    // Never through a link, never a pipe: only a regular file at the lock's own name.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0666);
    const int open_error = fd < 0 ? errno : 0;
    if (open_error == EROFS) return Instance_Role::Read_Only;
    // Another user's lock file may be only readable: enough to see that it is held.
    const bool writable = fd >= 0;
    if (fd < 0 && open_error == EACCES) fd = ::open(name.constData(), O_RDONLY | kFlags);
    struct stat status {};
    QString reason;
    int cause = 0;
    if (fd < 0) {
        cause = open_error;
        reason = !QFileInfo(folder).isDir() ? QStringLiteral("the folder does not exist")
                 : open_error == ELOOP    ? QStringLiteral("Not a regular file")
                                          : Reason(open_error);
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
            const QByteArray lines = QStringLiteral("pid=%1\nuser=%2\nsession=%3\n")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(::geteuid())
                                         .arg(session_)
                                         .toUtf8();
            // A lock file with other names too is only locked: its lines would be written there as well.
            if (status.st_nlink != 1 || ::ftruncate(fd, 0) != 0 ||
                ::pwrite(fd, lines.constData(), size_t(lines.size()), 0) != lines.size())
                std::fprintf(stderr, "vorandel: the instance lock %s does not name this copy\n", name.constData());
            // The lock proves no other copy of this folder listens: a socket left by a crash can go.
            const QString socket = Socket_Path();
            if (!socket.isEmpty()) {
                QLocalServer::removeServer(socket);
                server_.listen(socket);
            }
            if (!server_.isListening())
                std::fprintf(stderr, "vorandel: no private folder of this user takes the hand-over socket: later "
                                     "copies cannot hand their command lines over\n");
            return Instance_Role::First;
        }
        const int lock_error = errno;
        if ((writable && (lock_error == EAGAIN || lock_error == EACCES)) || (!writable && Held_Elsewhere(fd))) {
            lock_fd_ = fd;
            Read_Holder();
            ::close(fd);
            lock_fd_ = -1;
            running_pid_ = claimed_.Pid;
            return Instance_Role::Second;
        }
        cause = writable ? lock_error : EACCES;
        reason = Reason(cause);
    }
    if (fd >= 0) ::close(fd);
    failure_ = Lock_Failure(lock_path_, reason, cause);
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
        claimed_ = {};
        for (const QByteArray& line : bytes.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0) continue;
            const QByteArray key = line.left(equals);
            const QString value = QString::fromUtf8(line.mid(equals + 1));
            if (key == "pid") claimed_.Pid = value.toLongLong();
            else if (key == "user") claimed_.User = value.toLongLong();
            else if (key == "session") claimed_.Session = value;
        }
        if (claimed_.Pid > 0 && claimed_.User >= 0) return true;
        if (deadline.hasExpired() || !Held_Elsewhere(lock_fd_)) return false;
        QThread::msleep(20);
    }
}

qint64 Instance_Link::Connect_To_Running_Copy(QLocalSocket& socket, int timeout_ms) const {
    // The process of this user that holds the lock: the one its lines name when the system confirms
    // it, else the one the system shows.
    const qint64 me = ::geteuid();
    const qint64 holder = Process_Owner(claimed_.Pid) == me && Holds_The_Lock(claimed_.Pid)
                              ? claimed_.Pid
                              : Lock_Holder(lock_path_, me);
    for (const QString& path : holder > 0 ? Listening_Sockets(holder, socket_name_) : QStringList{}) {
        socket.abort();
        socket.connectToServer(path);
        if (!socket.waitForConnected(timeout_ms)) continue;
        // Only this user's process that holds the folder's lock is the running copy.
        struct ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
            peer.uid == ::geteuid() && peer.pid > 0 && Holds_The_Lock(peer.pid))
            return peer.pid;
    }
    socket.abort();
    return 0;
}

bool Instance_Link::Holds_The_Lock(qint64 pid) const {
    struct stat lock {};
    return ::lstat(Native_Path(lock_path_).constData(), &lock) == 0 && S_ISREG(lock.st_mode) &&
           Holds_Lock(pid, lock.st_dev, lock.st_ino);
}

Hand_Over_Result Instance_Link::Unreached_Holder() const {
    // What the lines say counts only as far as the system confirms it.
    const qint64 owner = Process_Owner(claimed_.Pid);
    if (owner < 0 || owner != claimed_.User) return Hand_Over_Result::No_Copy_Named;
    if (owner != qint64(::geteuid())) return Hand_Over_Result::Other_User;
    return Holds_The_Lock(claimed_.Pid) ? Hand_Over_Result::Not_Reachable
                                                                : Hand_Over_Result::No_Copy_Named;
}

Hand_Over_Result Instance_Link::Hand_Over_Or_Refuse(const QStringList& arguments, int timeout_ms) {
    QLocalSocket socket;
    const qint64 copy = Connect_To_Running_Copy(socket, timeout_ms);
    if (copy <= 0) {
        const Hand_Over_Result result = Unreached_Holder();
        running_pid_ = result == Hand_Over_Result::No_Copy_Named ? 0 : claimed_.Pid;
        return result;
    }
    running_pid_ = copy;
    if (session_.isEmpty()) return Hand_Over_Result::No_Display;
    // The session the lock names is the copy's own only where the lock names that very copy.
    if (claimed_.Pid != copy || claimed_.Session != session_) return Hand_Over_Result::Other_Session;
    return Send_Hand_Over(socket, arguments, timeout_ms) ? Hand_Over_Result::Handed_Over : Hand_Over_Result::Not_Reachable;
}

bool Instance_Link::Hand_Over(const QStringList& arguments, int timeout_ms) {
    QLocalSocket socket;
    return Connect_To_Running_Copy(socket, timeout_ms) > 0 && Send_Hand_Over(socket, arguments, timeout_ms);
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
