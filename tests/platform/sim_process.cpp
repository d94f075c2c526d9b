/*
 * Starts the simulator as a child process in a temporary folder, talks to it over a Unix control
 * socket, and stops it. The constructor forks and execs the simulator with its output sent to
 * sim.out. It then points the link layer at the simulator's socket folder with a 300 ms timeout
 * and polls sim.out until the ready line appears, the child exits, or 60 s pass. Pause, Resume and
 * Stop act only while a child pid is held, and the destructor stops the child before resetting the
 * platform links.
 */
#include "platform/sim_process.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/link_socket.h"
#include "platform/platform_links.h"

void Write_Plant_Settings(const Temp_App_Dir& dir) {
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM2=" + dir.Path("COM2")});
    dir.Write_Lines("QUENVAR.INI", {"[Commesse Directory]", dir.Path("archive"), "[Machines Configuration]",
                                    "COM2,9600", "PCD One,1,5,1,F001,PCD", "Panel One,2,127.0.0.21,1,F002,STANDARD",
                                    "QD One,3,127.0.0.2,1,0456,QD", "QD Two,4,127.0.0.3,1,0789,QD",
                                    "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,x,0.1"});
}

Sim_Process::Sim_Process(const Temp_App_Dir& dir, const QString& socket_dir)
    : dir_(dir.Path("")), socket_dir_(socket_dir.isEmpty() ? dir.Path("sock") : socket_dir) {
    // All arguments are encoded before fork, so the child only opens its output file, redirects to
    // it and execs.
    const QByteArray program = VORANDEL_SIM;
    const QByteArray folder = QFile::encodeName(dir.Path(""));
    const QByteArray sockets = QFile::encodeName(socket_dir_);
    const QByteArray output = QFile::encodeName(dir.Path("sim.out"));
    const QByteArray line = "COM2=" + QFile::encodeName(dir.Path("COM2"));
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(program.constData(), program.constData(), folder.constData(), "--socket-dir", sockets.constData(),
              "--clock", "stepped", "--first-start", "10", "--cycle-seconds", "100", "--idle-seconds", "20",
              "--pcd-line", line.constData(), "--near-ms", "150", "--pcd-late-ms", "800", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit ends the copied process without running the parent's
        // exit handlers or stream flushes.
        _exit(127);
    }
    Set_Link_Socket_Dir(socket_dir_);
    Set_Link_Time_Out_Ms(300);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        if (Output().contains("vorandel-sim ready"))
            ready_ = true;
        else if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        } else {
            QThread::msleep(10);
        }
    }
}

Sim_Process::~Sim_Process() {
    Stop();
    Reset_Platform_Links();
}

QString Sim_Process::Output() const {
    QFile file(dir_ + "/sim.out");
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString Sim_Process::Control(const QString& command) {
    const QByteArray path = QFile::encodeName(socket_dir_ + "/control");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return QString();
    QByteArray reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const QByteArray line = command.toUtf8() + '\n';
        // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE in the test process.
        if (send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) == line.size()) {
            char chunk[1024];
            pollfd entry{fd, POLLIN, 0};
            // Reads until a newline arrives, the peer closes, or 2 s pass without data. Only the
            // trimmed text is returned.
            while (!reply.contains('\n') && poll(&entry, 1, 2000) > 0) {
                const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
                if (n <= 0) break;
                reply.append(chunk, n);
            }
        }
    }
    close(fd);
    return QString::fromUtf8(reply).trimmed();
}

int Sim_Process::Peek(const QString& machine, const QString& address) {
    const QString reply = Control(QStringLiteral("peek %1 %2").arg(machine, address));
    bool ok = false;
    // Only a reply of the form "ok <integer>" yields a value. Any other reply, including an empty
    // one, gives -99999.
    const int value = reply.startsWith("ok ") ? reply.mid(3).toInt(&ok) : 0;
    return ok ? value : -99999;
}

void Sim_Process::Stop() {
    if (pid_ <= 0) return;
    // SIGCONT comes first so that a paused child can act on SIGTERM. waitpid then reaps the child
    // before pid_ is cleared.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void Sim_Process::Pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void Sim_Process::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}
