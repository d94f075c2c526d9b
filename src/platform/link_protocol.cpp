#include "platform/link_protocol.h"

#include <arpa/inet.h>

namespace {

void Put(QByteArray& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(bits >> (8 * i)));
}

int32_t Get(const QByteArray& in, qsizetype at) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return static_cast<int32_t>(bits);
}

QByteArray Framed(const QByteArray& body) {
    QByteArray out;
    Put(out, static_cast<int32_t>(body.size()));
    return out + body;
}

// Count field at `at` followed by that many values, ending exactly at the body's end.
bool Get_Values(const QByteArray& body, qsizetype at, std::vector<int32_t>& values) {
    if (body.size() < at + 4) return false;
    const int32_t n = Get(body, at);
    if (n < 0 || n > kLink_Max_Values || body.size() != at + 4 + 4 * qsizetype{n}) return false;
    values.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        values[i] = Get(body, at + 4 + 4 * qsizetype{i});
    return true;
}

}  // namespace

QByteArray Encode_Request(const Link_Request& request) {
    QByteArray body;
    for (int32_t field : {request.Op, request.Unit, request.Address, request.Count, request.Mode})
        Put(body, field);
    Put(body, static_cast<int32_t>(request.Values.size()));
    for (int32_t value : request.Values)
        Put(body, value);
    return Framed(body);
}

QByteArray Encode_Reply(const Link_Reply& reply) {
    QByteArray body;
    Put(body, reply.Status);
    Put(body, static_cast<int32_t>(reply.Values.size()));
    for (int32_t value : reply.Values)
        Put(body, value);
    return Framed(body);
}

std::optional<Link_Request> Decode_Request(const QByteArray& body) {
    if (body.size() < 24) return std::nullopt;
    Link_Request request;
    request.Op = Get(body, 0);
    request.Unit = Get(body, 4);
    request.Address = Get(body, 8);
    request.Count = Get(body, 12);
    request.Mode = Get(body, 16);
    if (!Get_Values(body, 20, request.Values)) return std::nullopt;
    return request;
}

std::optional<Link_Reply> Decode_Reply(const QByteArray& body) {
    if (body.size() < 8) return std::nullopt;
    Link_Reply reply;
    reply.Status = Get(body, 0);
    if (!Get_Values(body, 4, reply.Values)) return std::nullopt;
    return reply;
}

std::optional<QByteArray> Frame_Reader::Next() {
    if (broken_ || pending_.size() < 4) return std::nullopt;
    const int32_t length = Get(pending_, 0);
    if (length < 0 || length > kLink_Max_Frame) {
        broken_ = true;
        return std::nullopt;
    }
    if (pending_.size() < 4 + qsizetype{length}) return std::nullopt;
    QByteArray body = pending_.mid(4, length);
    pending_.remove(0, 4 + qsizetype{length});
    return body;
}

std::optional<QString> Panel_Socket_Name(const QString& ip_address) {
    if (ip_address.isEmpty() || ip_address.size() > 15) return std::nullopt;
    for (QChar c : ip_address)
        if (!c.isDigit() && c != u'.') return std::nullopt;
    in_addr parsed{};
    if (inet_pton(AF_INET, ip_address.toLatin1().constData(), &parsed) != 1) return std::nullopt;
    return QStringLiteral("panel-") + ip_address;
}

Link_Request Panel_Read_Request(int32_t area, int32_t address, int32_t count, int32_t mode) {
    Link_Request request;
    request.Op = Op_Read_Words;
    request.Unit = area;
    request.Address = address;
    request.Count = count;
    request.Mode = mode;
    return request;
}

Link_Request Panel_Write_Request(int32_t area, int32_t address, const std::vector<int16_t>& words, int32_t mode) {
    Link_Request request = Panel_Read_Request(area, address, static_cast<int32_t>(words.size()), mode);
    request.Op = Op_Write_Words;
    request.Values.assign(words.begin(), words.end());
    return request;
}
