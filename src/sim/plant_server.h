#pragma once
// vorandel-sim's side of the links: an S-Bus slave on a pseudo-terminal per PCD serial line, a
// local socket per panel, Modbus TCP on port 502 of each network-attached sterilizer's address,
// and a control socket, all served from one thread by a poll loop. Late answers are held back
// without stopping the others.

#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <list>
#include <map>
#include <memory>

#include "platform/link_protocol.h"
#include "sim/plant.h"
#include "sim/sbus_slave.h"

struct Server_Options {
    QString Socket_Dir;
    int Late_Ms = 5000;  // how late a late answer comes: well past every caller's time-out
    int Near_Ms = 700;   // how late an answer "near the time-out" comes on a PCD line
    // How late a late or held answer comes on a PCD line: past the caller's time-out, and lands
    // while the caller waits for its next request's reply.
    int Pcd_Late_Ms = 1500;
    // Where a symbolic link to the pseudo-terminal of PCD line COMn is made, by n.
    std::map<int, QString> Pcd_Lines;
};

class Plant_Server {
public:
    Plant_Server(Sim_Plant& plant, Stepped_Clock* stepped, Server_Options options);
    ~Plant_Server();
    Plant_Server(const Plant_Server&) = delete;
    Plant_Server& operator=(const Plant_Server&) = delete;

    // Makes the socket folder, every listener and every PCD line. false with `error` when one
    // cannot be made; `notes` tells where each PCD line and network-attached sterilizer is.
    bool Start(QString& error, QStringList& notes);
    // Serves until `stop` is set (by a signal).
    void Run(const volatile std::sig_atomic_t& stop);
    // Waits up to `max_wait_ms` for requests and serves what came.
    void Serve_Once(int max_wait_ms);

private:
    enum class Kind { Serial, Panel, Control, Modbus };
    using Clock = std::chrono::steady_clock;

    struct Listener {
        int Fd = -1;
        Kind What = Kind::Control;
        int Com = 0;
        QString IP;
        QByteArray Path;  // local sockets and a PCD line's symbolic link: removed at the end
        int Line_Peer = -1;  // a PCD line: its terminal side, held open so the line outlives the program's
        std::unique_ptr<Sbus_Slave> Slave;
        QD_Sterilizer_Model* QD = nullptr;
        void* Modbus_Mapping = nullptr;  // modbus_mapping_t of the machine's registers
    };
    struct Client {
        int Fd = -1;
        uint64_t Serial = 0;
        Kind What = Kind::Control;
        const Listener* From = nullptr;
        Frame_Reader Reader;
        QByteArray Line;
        bool Answered = false;   // waiting for a late answer to go, or for the caller to leave
        void* Modbus = nullptr;  // modbus_t of the connection
        Clock::time_point Opened = Clock::now();
    };
    struct Pending {
        Clock::time_point Due;
        uint64_t Client_Serial = 0;
        QByteArray Reply;            // local sockets
        std::vector<uint8_t> Query;  // Modbus: the request to answer
        int Query_Length = 0;
        Sim_Answer Answer;
    };

    struct Line_Pending {
        Clock::time_point Due;
        const Listener* Line = nullptr;
        QByteArray Bytes;
        bool Held = false;  // the line's next answer joins it
    };

    bool Listen_Local(const QString& name, Kind what, int com, const QString& ip, QString& error);
    bool Open_Line(int com, QString& error, QStringList& notes);
    void Serve_Line(const Listener& line);
    bool Listen_Modbus(QD_Sterilizer_Model* machine, int index, QString& error, QStringList& notes);
    void Accept(const Listener& listener);
    void Serve_Client(Client& client);
    void Serve_Link(Client& client);
    void Serve_Control(Client& client);
    void Serve_Modbus(Client& client);
    void Reply_Modbus(Client& client, const uint8_t* query, int length, const Sim_Answer& answer);
    void Send_Due();
    void Close(Client& client);
    void Print_Events();

    Sim_Plant& plant_;
    Stepped_Clock* stepped_;
    Server_Options options_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::list<Client> clients_;
    std::vector<Pending> pending_;
    std::vector<Line_Pending> line_pending_;
    uint64_t next_serial_ = 1;
};
