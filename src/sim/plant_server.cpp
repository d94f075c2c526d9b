#include "sim/plant_server.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus/modbus.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/link_errors.h"
#include "platform/modbus_master.h"

namespace {

constexpr qsizetype kMax_Control_Line = 4096;
constexpr auto kSilent_Hold = std::chrono::seconds(60);  // a caller left waiting is let go after this

bool Send_All(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// The folder must be this user's own: a folder someone else made could carry false machines.
bool Prepare_Folder(const QByteArray& dir, QString& error) {
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create the socket folder %1: %2").arg(QFile::decodeName(dir), strerror(errno));
        return false;
    }
    struct stat info {};
    if (lstat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = QStringLiteral("the socket folder %1 is not a folder of this user").arg(QFile::decodeName(dir));
        return false;
    }
    if ((info.st_mode & 077) != 0) chmod(dir.constData(), 0700);
    return true;
}

// Another simulator already answering at this path.
bool Someone_Listens(const sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return listening;
}

// A loopback address for a machine whose own address is not on this computer.
QString Loopback_For(const QString& ip, int index) {
    const QStringList parts = ip.split(u'.');
    bool ok = false;
    const int last = parts.size() == 4 ? parts[3].toInt(&ok) : 0;
    return QStringLiteral("127.0.0.%1").arg(ok && last >= 2 && last <= 254 ? last : 200 + index);
}

}  // namespace

Plant_Server::Plant_Server(Sim_Plant& plant, Stepped_Clock* stepped, Server_Options options)
    : plant_(plant), stepped_(stepped), options_(std::move(options)) {}

Plant_Server::~Plant_Server() {
    for (Client& client : clients_) {
        if (client.Modbus) {
            modbus_close(static_cast<modbus_t*>(client.Modbus));
            modbus_free(static_cast<modbus_t*>(client.Modbus));
        } else {
            close(client.Fd);
        }
    }
    for (const auto& listener : listeners_) {
        close(listener->Fd);
        if (listener->Line_Peer >= 0) close(listener->Line_Peer);
        if (!listener->Path.isEmpty()) unlink(listener->Path.constData());
        if (listener->Modbus_Mapping) modbus_mapping_free(static_cast<modbus_mapping_t*>(listener->Modbus_Mapping));
    }
}

bool Plant_Server::Start(QString& error, QStringList& notes) {
    if (!Prepare_Folder(QFile::encodeName(options_.Socket_Dir), error)) return false;
    if (!Listen_Local(QString::fromLatin1(kControl_Socket_Name), Kind::Control, 0, QString(), error)) return false;
    for (int com : plant_.Serial_Lines())
        if (!Open_Line(com, error, notes)) return false;
    int qd_index = 0;
    for (const auto& machine : plant_.Machines()) {
        if (auto* panel = dynamic_cast<Panel_Machine_Model*>(machine.get())) {
            const auto name = Panel_Socket_Name(panel->IP_Address());
            if (!name) {
                notes << QStringLiteral("%1: %2 is not a dotted IPv4 address; no panel listens for it")
                             .arg(panel->Id(), panel->IP_Address());
                continue;
            }
            if (!Listen_Local(*name, Kind::Panel, 0, panel->IP_Address(), error)) return false;
        } else if (auto* qd = dynamic_cast<QD_Sterilizer_Model*>(machine.get())) {
            if (!Listen_Modbus(qd, qd_index++, error, notes)) return false;
        }
    }
    return true;
}

bool Plant_Server::Listen_Local(const QString& name, Kind what, int com, const QString& ip, QString& error) {
    const QByteArray path = QFile::encodeName(options_.Socket_Dir + u'/' + name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        error = QStringLiteral("the socket path %1 is too long").arg(QFile::decodeName(path));
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (Someone_Listens(address)) {
        error = QStringLiteral("another simulator already serves %1").arg(QFile::decodeName(path));
        return false;
    }
    unlink(path.constData());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0) {
        error = QStringLiteral("cannot listen at %1: %2").arg(QFile::decodeName(path), strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    chmod(path.constData(), 0600);
    auto listener = std::make_unique<Listener>();
    listener->Fd = fd;
    listener->What = what;
    listener->Com = com;
    listener->IP = ip;
    listener->Path = path;
    listeners_.push_back(std::move(listener));
    return true;
}

bool Plant_Server::Open_Line(int com, QString& error, QStringList& notes) {
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&raw, B9600);
    int line = -1;
    int peer = -1;
    char name[256] = {};
    if (openpty(&line, &peer, name, &raw, nullptr) != 0) {
        error = QStringLiteral("COM%1: cannot open a pseudo-terminal: %2").arg(com).arg(strerror(errno));
        return false;
    }
    fcntl(line, F_SETFD, FD_CLOEXEC);
    fcntl(peer, F_SETFD, FD_CLOEXEC);
    fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    auto listener = std::make_unique<Listener>();
    listener->Fd = line;
    listener->Line_Peer = peer;
    listener->What = Kind::Serial;
    listener->Com = com;
    listener->Slave = std::make_unique<Sbus_Slave>(plant_, com);
    QString where = QString::fromLocal8Bit(name);
    if (const auto link = options_.Pcd_Lines.find(com); link != options_.Pcd_Lines.end()) {
        const QByteArray path = QFile::encodeName(link->second);
        struct stat info {};
        if (lstat(path.constData(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            error = QStringLiteral("COM%1: %2 is there and is not a symbolic link").arg(com).arg(link->second);
            close(line);
            close(peer);
            return false;
        }
        unlink(path.constData());
        if (symlink(name, path.constData()) != 0) {
            error = QStringLiteral("COM%1: cannot make the link %2: %3").arg(com).arg(link->second, strerror(errno));
            close(line);
            close(peer);
            return false;
        }
        listener->Path = path;
        where = QStringLiteral("%1 (%2)").arg(link->second, where);
    }
    notes << QStringLiteral("COM%1: PCD stations answer S-Bus on %2").arg(com).arg(where);
    listeners_.push_back(std::move(listener));
    return true;
}

void Plant_Server::Serve_Line(const Listener& line) {
    char chunk[4096];
    const ssize_t n = read(line.Fd, chunk, sizeof(chunk));
    if (n <= 0) return;
    // An answer held back goes out when it is due, whatever the line has carried since: a late
    // station answers as late as it must. A converter that holds an answer passes the line's next
    // answer only behind it, back to back.
    for (const Sbus_Slave_Output& output : line.Slave->Take(QByteArrayView(chunk, n))) {
        const auto held = std::find_if(line_pending_.begin(), line_pending_.end(), [&](const Line_Pending& pending) {
            return pending.Line == &line && pending.Held;
        });
        if (output.How == Delivery::Now && held != line_pending_.end()) {
            held->Bytes += output.Bytes;
            held->Held = false;
            continue;
        }
        if (output.How == Delivery::Now) {
            if (write(line.Fd, output.Bytes.constData(), static_cast<size_t>(output.Bytes.size())) < 0) {
                // Nobody reads the line and its buffer is full: the answer is lost, as on a wire.
            }
            continue;
        }
        const int delay_ms = output.How == Delivery::Near ? options_.Near_Ms : options_.Pcd_Late_Ms;
        line_pending_.push_back({Clock::now() + std::chrono::milliseconds(delay_ms), &line, output.Bytes,
                                 output.How == Delivery::Held});
    }
}

bool Plant_Server::Listen_Modbus(QD_Sterilizer_Model* machine, int index, QString& error, QStringList& notes) {
    auto try_listen = [&](const QString& ip, int& fd) {
        modbus_t* context = modbus_new_tcp(ip.toLatin1().constData(), kModbus_Tcp_Port);
        if (!context) return EINVAL;
        fd = modbus_tcp_listen(context, 16);
        const int cause = fd < 0 ? errno : 0;
        modbus_free(context);  // the listening socket stays open; the context is not needed
        return cause;
    };
    QString ip = machine->IP_Address();
    int fd = -1;
    int cause = try_listen(ip, fd);
    if (cause == EADDRNOTAVAIL || cause == EINVAL) {
        ip = Loopback_For(machine->IP_Address(), index);
        cause = try_listen(ip, fd);
        if (cause == 0)
            notes << QStringLiteral("%1: %2 is not an address of this computer; simulated at %3 instead")
                         .arg(machine->Id(), machine->IP_Address(), ip);
    }
    if (cause != 0) {
        error = QStringLiteral("%1: cannot listen for Modbus TCP at %2 port %3: %4")
                    .arg(machine->Id(), ip, QString::number(kModbus_Tcp_Port), QString::fromLocal8Bit(strerror(cause)));
        return false;
    }
    auto listener = std::make_unique<Listener>();
    listener->Fd = fd;
    listener->What = Kind::Modbus;
    listener->IP = ip;
    listener->QD = machine;
    listener->Modbus_Mapping = modbus_mapping_new_start_address(
        0, 0, 0, 0, static_cast<unsigned int>(Modbus_Address_Of_Register(kQD_Sim_First_Register)),
        kQD_Sim_Register_Count, 0, 0);
    listeners_.push_back(std::move(listener));
    return true;
}

void Plant_Server::Run(const volatile std::sig_atomic_t& stop) {
    while (!stop)
        Serve_Once(200);
}

void Plant_Server::Serve_Once(int max_wait_ms) {
    int wait_ms = max_wait_ms;
    auto wait_for = [&](Clock::time_point due) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        wait_ms = std::min<int>(wait_ms, left > 0 ? static_cast<int>(left) : 0);
    };
    for (const Pending& pending : pending_)
        wait_for(pending.Due);
    for (const Line_Pending& pending : line_pending_)
        wait_for(pending.Due);
    std::vector<pollfd> entries;
    for (const auto& listener : listeners_)
        entries.push_back({listener->Fd, POLLIN, 0});
    std::vector<uint64_t> serials;
    for (const Client& client : clients_) {
        entries.push_back({client.Fd, POLLIN, 0});
        serials.push_back(client.Serial);
    }
    const int ready = poll(entries.data(), entries.size(), wait_ms);
    Send_Due();
    if (ready > 0) {
        for (size_t i = 0; i < listeners_.size(); ++i) {
            if (!(entries[i].revents & POLLIN)) continue;
            if (listeners_[i]->What == Kind::Serial)
                Serve_Line(*listeners_[i]);
            else
                Accept(*listeners_[i]);
        }
        for (size_t i = 0; i < serials.size(); ++i) {
            if (!(entries[listeners_.size() + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (Client& client : clients_)
                if (client.Serial == serials[i]) {
                    Serve_Client(client);
                    break;
                }
        }
    }
    const auto now = Clock::now();
    for (Client& client : clients_)
        if (client.Answered && now - client.Opened > kSilent_Hold) Close(client);
    clients_.remove_if([](const Client& client) { return client.Fd < 0; });
    plant_.Update();
    Print_Events();
}

void Plant_Server::Accept(const Listener& listener) {
    const int fd = accept4(listener.Fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Client client;
    client.Fd = fd;
    client.Serial = next_serial_++;
    client.What = listener.What;
    client.From = &listener;
    if (listener.What == Kind::Modbus) {
        modbus_t* context = modbus_new_tcp(listener.IP.toLatin1().constData(), kModbus_Tcp_Port);
        if (!context) {
            close(fd);
            return;
        }
        modbus_set_socket(context, fd);
        client.Modbus = context;
    }
    clients_.push_back(std::move(client));
}

void Plant_Server::Serve_Client(Client& client) {
    if (client.Fd < 0) return;
    switch (client.What) {
        case Kind::Serial: break;  // a PCD line is no socket
        case Kind::Panel: Serve_Link(client); break;
        case Kind::Control: Serve_Control(client); break;
        case Kind::Modbus: Serve_Modbus(client); break;
    }
}

void Plant_Server::Serve_Link(Client& client) {
    char chunk[4096];
    const ssize_t n = recv(client.Fd, chunk, sizeof(chunk), 0);
    if (n <= 0) {
        Close(client);
        return;
    }
    if (client.Answered) return;  // a late or missing answer: the caller waits for nothing more
    client.Reader.Append(chunk, n);
    const auto body = client.Reader.Next();
    if (client.Reader.Broken()) {
        Close(client);
        return;
    }
    if (!body) return;
    const auto request = Decode_Request(*body);
    if (!request) {
        Close(client);
        return;
    }
    const Sim_Answer answer =
        plant_.Panel_Request(client.From->IP, *request).value_or(Sim_Answer{Delivery::Silent, 0, {}});
    const QByteArray reply = Encode_Reply(Link_Reply{answer.Status, answer.Values});
    switch (answer.How) {
        case Delivery::Now:
        case Delivery::Near:
            Send_All(client.Fd, reply);
            Close(client);
            break;
        case Delivery::Late:
        case Delivery::Held:
            client.Answered = true;
            pending_.push_back(
                {Clock::now() + std::chrono::milliseconds(options_.Late_Ms), client.Serial, reply, {}, 0, {}});
            break;
        case Delivery::Drop:
        case Delivery::Garbage:
        case Delivery::Bad_Crc:
        case Delivery::Noise_Then_Late:
        case Delivery::Bad_Crc_Then_Late: Close(client); break;
        case Delivery::Silent: client.Answered = true; break;
    }
}

void Plant_Server::Serve_Control(Client& client) {
    char chunk[1024];
    const ssize_t n = recv(client.Fd, chunk, sizeof(chunk), 0);
    if (n <= 0) {
        Close(client);
        return;
    }
    client.Line.append(chunk, n);
    qsizetype end;
    while ((end = client.Line.indexOf('\n')) >= 0) {
        const QString command = QString::fromUtf8(client.Line.left(end)).trimmed();
        client.Line.remove(0, end + 1);
        const QString reply = plant_.Control(command, stepped_);
        if (!Send_All(client.Fd, reply.toUtf8() + '\n')) {
            Close(client);
            return;
        }
    }
    if (client.Line.size() > kMax_Control_Line) Close(client);
}

void Plant_Server::Serve_Modbus(Client& client) {
    auto* context = static_cast<modbus_t*>(client.Modbus);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(context, query);
    if (length < 0) {
        Close(client);
        return;
    }
    if (length == 0 || client.Answered) return;
    const int h = modbus_get_header_length(context);
    const bool known = length >= h + 5 &&
                       (query[h] == MODBUS_FC_READ_HOLDING_REGISTERS || query[h] == MODBUS_FC_WRITE_MULTIPLE_REGISTERS);
    if (!known) {
        modbus_reply_exception(context, query, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
        return;
    }
    const int unit = query[h - 1];
    const int function = query[h];
    const int first = Modbus_Register_Of_Address((query[h + 1] << 8) | query[h + 2]);
    const int count = (query[h + 3] << 8) | query[h + 4];
    QD_Sterilizer_Model* machine = client.From->QD;
    plant_.Update();

    Sim_Answer answer;
    if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
        answer = machine->Read_Registers(unit, first, count);
    } else if (length >= h + 6 + 2 * count) {
        std::vector<int32_t> values;
        for (int i = 0; i < count; ++i)
            values.push_back((query[h + 6 + 2 * i] << 8) | query[h + 7 + 2 * i]);
        answer = machine->Write_Registers(unit, first, values);
    } else {
        modbus_reply_exception(context, query, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        return;
    }
    switch (answer.How) {
        case Delivery::Now:
        case Delivery::Near: Reply_Modbus(client, query, length, answer); break;
        case Delivery::Late:
        case Delivery::Held:
            client.Answered = true;
            pending_.push_back({Clock::now() + std::chrono::milliseconds(options_.Late_Ms),
                                client.Serial,
                                {},
                                std::vector<uint8_t>(query, query + length),
                                length,
                                answer});
            break;
        case Delivery::Drop:
        case Delivery::Garbage:
        case Delivery::Bad_Crc:
        case Delivery::Noise_Then_Late:
        case Delivery::Bad_Crc_Then_Late: Close(client); break;
        case Delivery::Silent: client.Answered = true; break;
    }
}

void Plant_Server::Reply_Modbus(Client& client, const uint8_t* query, int length, const Sim_Answer& answer) {
    auto* context = static_cast<modbus_t*>(client.Modbus);
    auto* mapping = static_cast<modbus_mapping_t*>(client.From->Modbus_Mapping);
    const int h = modbus_get_header_length(context);
    if (answer.Status != Link_Ok) {
        const int unit = query[h - 1];
        const int first = Modbus_Register_Of_Address((query[h + 1] << 8) | query[h + 2]);
        const int count = (query[h + 3] << 8) | query[h + 4];
        const bool inside =
            first >= kQD_Sim_First_Register && first + count <= kQD_Sim_First_Register + kQD_Sim_Register_Count;
        const unsigned code = unit != kQD_Unit ? MODBUS_EXCEPTION_GATEWAY_TARGET
                              : inside         ? MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE
                                               : MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
        modbus_reply_exception(context, query, code);
        return;
    }
    if (query[h] == MODBUS_FC_READ_HOLDING_REGISTERS) {
        const int first = Modbus_Register_Of_Address((query[h + 1] << 8) | query[h + 2]);
        for (size_t i = 0; i < answer.Values.size(); ++i)
            mapping->tab_registers[first - kQD_Sim_First_Register + static_cast<int>(i)] =
                static_cast<uint16_t>(answer.Values[i]);
    }
    modbus_reply(context, query, length, mapping);
}

void Plant_Server::Send_Due() {
    const auto now = Clock::now();
    for (auto it = line_pending_.begin(); it != line_pending_.end();) {
        if (it->Due > now) {
            ++it;
            continue;
        }
        if (write(it->Line->Fd, it->Bytes.constData(), static_cast<size_t>(it->Bytes.size())) < 0) {
            // lost, as above
        }
        it = line_pending_.erase(it);
    }
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->Due <= now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& pending : due) {
        for (Client& client : clients_) {
            if (client.Serial != pending.Client_Serial || client.Fd < 0) continue;
            if (client.What == Kind::Modbus) {
                client.Answered = false;
                Reply_Modbus(client, pending.Query.data(), pending.Query_Length, pending.Answer);
            } else {
                Send_All(client.Fd, pending.Reply);
                Close(client);
            }
        }
    }
}

void Plant_Server::Close(Client& client) {
    if (client.Fd < 0) return;
    if (client.Modbus) {
        modbus_close(static_cast<modbus_t*>(client.Modbus));
        modbus_free(static_cast<modbus_t*>(client.Modbus));
        client.Modbus = nullptr;
    } else {
        close(client.Fd);
    }
    client.Fd = -1;
}

void Plant_Server::Print_Events() {
    for (const auto& machine : plant_.Machines())
        for (const QString& event : machine->Take_Events())
            std::printf("%8.0f %s %s: %s\n", plant_.Now(), qPrintable(machine->Id()), qPrintable(machine->Name()),
                        qPrintable(event));
    std::fflush(stdout);
}
