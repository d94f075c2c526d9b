/*
 * Runs a private smbd for tests. Start checks that the samba tools are present and that the
 * process runs as root, writes an smb.conf that puts the port and every directory smbd keeps under
 * the temporary folder, and adds the current account to that private password database through
 * smbpasswd. It then launches smbd in a session of its own and waits, under one deadline, first
 * for the port to accept TCP and then for a real SMB session on the Data share. Stop signals the
 * whole process group. group_ is set only after a successful launch, so Stop does nothing before
 * that and after an earlier Stop.
 */
#include "loopback_smbd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "platform/network_share.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Generous: a fresh machine running the whole suite at once is slow to start a server.
constexpr int kStart_Time_Out_Ms = 120000;

// Probes with a blocking TCP connect to 127.0.0.1. A failed socket and a refused connect both
// count as not listening, and each probe's socket is closed at once.
bool Accepts_Connections(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Searches PATH first and then the usual sbin folders, which PATH often leaves out. An empty
// result means neither place had the program.
QString Find_Program(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin"}) : found;
}

}  // namespace

// Binding to port 0 makes the kernel choose an unused port, which getsockname reads back before
// the socket closes. The port is free only at that moment, so another process may take it before
// the caller binds it.
uint16_t Free_Loopback_Port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Loopback_Smbd::Start(const QString& password, QString& error) {
    const QString smbd = Find_Program("smbd");
    const QString smbpasswd = Find_Program("smbpasswd");
    // Each early return leaves group_ at 0, so the destructor's Stop does nothing.
    if (smbd.isEmpty() || smbpasswd.isEmpty()) {
        error = "smbd or smbpasswd not found (package samba)";
        return false;
    }
    if (::geteuid() != 0) {
        error = "smbd needs root to serve a share";
        return false;
    }
    // The check above means this is the account of effective uid 0, and smbpasswd is run for its
    // name.
    const passwd* account = ::getpwuid(::geteuid());
    if (!account) {
        error = "no name for the current user";
        return false;
    }
    user_ = QString::fromLocal8Bit(account->pw_name);
    port_ = Free_Loopback_Port();

    const QString root = dir_.path();
    // Every path the configuration names must exist before smbd starts. mkpath creates state on
    // its way to state/ncalrpc.
    for (const char* folder : {"share", "lock", "state", "cache", "pid", "private", "log", "state/ncalrpc"})
        QDir().mkpath(root + '/' + folder);
    const QString conf = root + "/smb.conf";
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + conf;
        return false;
    }
    // %1 is the temporary root and %2 the port, and arg fills the lowest placeholder first, so
    // arg(root).arg(port_) matches them. lo only and no netbios keep the server on the chosen
    // loopback port, and with guest mapping off a wrong password fails instead of becoming guest.
    file.write(QStringLiteral("[global]\n"
                              "  server role = standalone server\n"
                              "  smb ports = %2\n"
                              "  interfaces = lo\n"
                              "  bind interfaces only = yes\n"
                              "  disable netbios = yes\n"
                              "  lock directory = %1/lock\n"
                              "  state directory = %1/state\n"
                              "  cache directory = %1/cache\n"
                              "  pid directory = %1/pid\n"
                              "  private dir = %1/private\n"
                              "  ncalrpc dir = %1/state/ncalrpc\n"
                              "  passdb backend = tdbsam:%1/private/passdb.tdb\n"
                              "  log file = %1/log/log.%m\n"
                              "  map to guest = never\n"
                              "  load printers = no\n"
                              "  printing = bsd\n"
                              "  printcap name = /dev/null\n"
                              "  disable spoolss = yes\n"
                              "[Data]\n"
                              "  path = %1/share\n"
                              "  read only = yes\n")
                   .arg(root)
                   .arg(port_)
                   .toUtf8());
    file.close();

    QProcess add_user;
    // -s reads the new password twice from standard input, and -c makes the entry go to this
    // configuration's private tdbsam database.
    add_user.start(smbpasswd, {"-c", conf, "-a", "-s", user_});
    add_user.write((password + '\n' + password + '\n').toUtf8());
    // Closing stdin gives smbpasswd end of input, so it does not wait for more.
    add_user.closeWriteChannel();
    if (!add_user.waitForFinished(60000) || add_user.exitCode() != 0) {
        error = "smbpasswd failed: " + QString::fromLocal8Bit(add_user.readAllStandardError());
        return false;
    }

    // Its own process group, so that Stop reaches the children it forks for each client.
    smbd_.setChildProcessModifier([] { ::setsid(); });
    smbd_.setProcessChannelMode(QProcess::MergedChannels);
    // --foreground keeps smbd as the QProcess child, so its state can be polled. --debug-stdout,
    // with the merged channels, puts its log where readAll can quote it in errors.
    // --no-process-group keeps it in the setsid group that Stop signals.
    smbd_.start(smbd, {"--foreground", "--no-process-group", "--debug-stdout", "-d", "0", "-s", conf});
    if (!smbd_.waitForStarted(5000)) {
        error = "smbd did not start: " + smbd_.errorString();
        return false;
    }
    // After setsid the child's pid is also its process group id, and Stop negates it to signal the
    // whole group.
    group_ = smbd_.processId();
    const QDeadlineTimer deadline(kStart_Time_Out_Ms);
    while (!Accepts_Connections(port_)) {
        // A server that has exited ends the wait at once instead of polling until the deadline.
        if (smbd_.state() != QProcess::Running || deadline.hasExpired()) {
            error = "smbd does not listen: " + QString::fromLocal8Bit(smbd_.readAll());
            Stop();
            return false;
        }
        QThread::msleep(20);
    }
    // Listening is not serving: smbd takes connections into its backlog before its set-up ends
    // (its registry, share and session databases are made at the first start), and under a busy
    // ctest -j that set-up can take seconds. Ready means a real session on the share succeeded.
    Smb_Network_Share probe;
    probe.Set_Port(port_);
    probe.Set_Timeout(kSession_Time_Out_Ms);
    int result = -1;
    // Any nonzero result is retried every 100 ms until smbd exits or the shared two-minute
    // deadline passes, and the last result is quoted in the error.
    while ((result = probe.Connect(QStringLiteral("\\\\127.0.0.1\\Data"), user_, password)) != 0) {
        if (smbd_.state() != QProcess::Running || deadline.hasExpired()) {
            error = QStringLiteral("smbd does not serve the share (error %1): ").arg(result) +
                    QString::fromLocal8Bit(smbd_.readAll());
            Stop();
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// SIGTERM goes to the group first and SIGKILL follows after 5 s. Zeroing group_ makes a second
// call, such as the destructor's, return at once.
void Loopback_Smbd::Stop() {
    if (group_ <= 0) return;
    ::kill(static_cast<pid_t>(-group_), SIGTERM);
    if (!smbd_.waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(-group_), SIGKILL);
        smbd_.waitForFinished(2000);
    }
    // Children that outlive the parent for a moment still belong to the group.
    ::kill(static_cast<pid_t>(-group_), SIGKILL);
    group_ = 0;
}
