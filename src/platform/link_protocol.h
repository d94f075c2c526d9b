#pragma once
// The request/response protocol between the panel stand-in and the simulated plant (see
// link_protocol.txt). One request and one reply per connection to a local socket.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int kLink_Max_Values = 1000;
inline constexpr int32_t kLink_Max_Frame = 8 + 4 * (6 + kLink_Max_Values);

enum Link_Op : int32_t {
    Op_Read_Words = 17,  // panel: unit = area
    Op_Write_Words = 18,
};

// Reply status: 0 done, otherwise a Link_Error the machine gives (Link_Error_Refused mostly).
struct Link_Request {
    int32_t Op = 0;
    int32_t Unit = 0;
    int32_t Address = 0;
    int32_t Count = 0;
    int32_t Mode = 0;
    std::vector<int32_t> Values;  // the values written
};

struct Link_Reply {
    int32_t Status = 0;
    std::vector<int32_t> Values;  // the values read
};

// The requests of the panel calls, built alike by the socket stand-in and the in-process
// transport of the tests.
Link_Request Panel_Read_Request(int32_t area, int32_t address, int32_t count, int32_t mode);
Link_Request Panel_Write_Request(int32_t area, int32_t address, const std::vector<int16_t>& words, int32_t mode);

// Frames: a 32-bit length of what follows, then 32-bit little-endian fields.
QByteArray Encode_Request(const Link_Request& request);
QByteArray Encode_Reply(const Link_Reply& reply);
// Decodes the body of one frame (without its length field); nothing when it is malformed.
std::optional<Link_Request> Decode_Request(const QByteArray& body);
std::optional<Link_Reply> Decode_Reply(const QByteArray& body);

// Collects bytes from a stream and hands out complete frame bodies.
class Frame_Reader {
public:
    void Append(const char* data, qsizetype size) { pending_.append(data, size); }
    // The next complete body, or nothing yet. A declared length beyond kLink_Max_Frame marks the
    // stream broken (Broken() true) and nothing more is handed out.
    std::optional<QByteArray> Next();
    bool Broken() const { return broken_; }

private:
    QByteArray pending_;
    bool broken_ = false;
};

// Names of the sockets: "panel-" & address for a panel.
// Nothing when the address is not a dotted IPv4 address (so no text can reach the file system).
std::optional<QString> Panel_Socket_Name(const QString& ip_address);
inline constexpr char kControl_Socket_Name[] = "control";
