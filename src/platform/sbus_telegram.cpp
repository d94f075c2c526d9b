#include "platform/sbus_telegram.h"

namespace {

void Put16(QByteArray& out, uint16_t value) {
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xFF));
}

uint8_t At(QByteArrayView bytes, qsizetype i) { return static_cast<uint8_t>(bytes[i]); }

uint16_t Get16(QByteArrayView bytes, qsizetype i) {
    return static_cast<uint16_t>((At(bytes, i) << 8) | At(bytes, i + 1));
}

bool Is_Read(uint8_t command) {
    return command == Sbus_Read_Flags || command == Sbus_Read_Registers || command == Sbus_Read_Data_Block;
}

int Flag_Bytes(int count) { return (count + 7) / 8; }

}  // namespace

uint16_t Sbus_Crc(QByteArrayView bytes, uint16_t crc) {
    for (const char c : bytes) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

QByteArray Sbus_Request_Payload(const Sbus_Request& request) {
    QByteArray out;
    out.append(static_cast<char>(Sbus_Request_Attribute));
    out.append(static_cast<char>(request.Station));
    out.append(static_cast<char>(request.Command));
    if (request.Command == Sbus_Write_Flags) {
        const int count = static_cast<int>(request.Flags.size());
        QByteArray bits(Flag_Bytes(count), '\0');
        for (int i = 0; i < count; ++i)
            if (request.Flags[static_cast<size_t>(i)]) bits[i / 8] = static_cast<char>(At(bits, i / 8) | (1 << (i % 8)));
        out.append(static_cast<char>(bits.size() + 2));  // w-count: the data bytes and 2
        Put16(out, request.Address);
        out.append(static_cast<char>(count - 1));
        out.append(bits);
        return out;
    }
    out.append(static_cast<char>(request.Count - 1));  // r-count
    Put16(out, request.Address);
    if (request.Command == Sbus_Read_Data_Block) Put16(out, request.Element);
    return out;
}

std::optional<Sbus_Request> Sbus_Parse_Request(QByteArrayView payload) {
    if (payload.size() < 4 || At(payload, 0) != Sbus_Request_Attribute) return std::nullopt;
    Sbus_Request request;
    request.Station = At(payload, 1);
    request.Command = At(payload, 2);
    switch (request.Command) {
        case Sbus_Read_Flags:
        case Sbus_Read_Registers:
            if (payload.size() != 6) return std::nullopt;
            request.Count = At(payload, 3) + 1;
            request.Address = Get16(payload, 4);
            return request;
        case Sbus_Read_Data_Block:
            if (payload.size() != 8) return std::nullopt;
            request.Count = At(payload, 3) + 1;
            request.Address = Get16(payload, 4);
            request.Element = Get16(payload, 6);
            return request;
        case Sbus_Write_Flags: {
            const int data_bytes = At(payload, 3) - 2;
            if (data_bytes < 1 || payload.size() != 7 + data_bytes) return std::nullopt;
            request.Address = Get16(payload, 4);
            request.Count = At(payload, 6) + 1;
            if (Flag_Bytes(request.Count) != data_bytes) return std::nullopt;
            for (int i = 0; i < request.Count; ++i)
                request.Flags.push_back((At(payload, 7 + i / 8) >> (i % 8)) & 1);
            return request;
        }
        default: return std::nullopt;
    }
}

int Sbus_Response_Data_Size(uint8_t command, int count) {
    if (command == Sbus_Read_Flags) return Flag_Bytes(count);
    return Is_Read(command) ? 4 * count : -1;
}

QByteArray Sbus_Response_Payload(uint8_t command, const std::vector<int32_t>& values) {
    QByteArray out;
    out.append(static_cast<char>(Sbus_Response_Attribute));
    if (command == Sbus_Read_Flags) {
        QByteArray bits(Flag_Bytes(static_cast<int>(values.size())), '\0');
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != 0) bits[i / 8] = static_cast<char>(At(bits, i / 8) | (1 << (i % 8)));
        return out + bits;
    }
    for (const int32_t value : values) {
        const auto bits = static_cast<uint32_t>(value);
        Put16(out, static_cast<uint16_t>(bits >> 16));
        Put16(out, static_cast<uint16_t>(bits & 0xFFFF));
    }
    return out;
}

std::optional<std::vector<int32_t>> Sbus_Parse_Response(uint8_t command, int count, QByteArrayView payload) {
    const int size = Sbus_Response_Data_Size(command, count);
    if (size < 0 || payload.size() != 1 + size || At(payload, 0) != Sbus_Response_Attribute) return std::nullopt;
    std::vector<int32_t> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (command == Sbus_Read_Flags) {
            values[static_cast<size_t>(i)] = (At(payload, 1 + i / 8) >> (i % 8)) & 1;
        } else {
            const uint32_t bits = (static_cast<uint32_t>(Get16(payload, 1 + 4 * i)) << 16) | Get16(payload, 3 + 4 * i);
            values[static_cast<size_t>(i)] = static_cast<int32_t>(bits);
        }
    }
    return values;
}

QByteArray Sbus_Ack_Payload(uint16_t code) {
    QByteArray out;
    out.append(static_cast<char>(Sbus_Ack_Attribute));
    Put16(out, code);
    return out;
}

QByteArray Sbus_Serial_Frame(QByteArrayView payload, uint16_t crc_error) {
    QByteArray plain(payload.toByteArray());
    const char sync = static_cast<char>(kSbus_Sync);
    Put16(plain, Sbus_Crc(payload, Sbus_Crc(QByteArrayView(&sync, 1))) ^ crc_error);
    QByteArray out(1, sync);
    for (const char c : plain) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte == kSbus_Sync || byte == kSbus_Escape) {
            out.append(static_cast<char>(kSbus_Escape));
            out.append(static_cast<char>(byte == kSbus_Sync ? 0 : 1));
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray Sbus_Ether_Frame(uint16_t sequence, QByteArrayView payload) {
    const auto length = static_cast<uint32_t>(8 + payload.size() + 2);
    QByteArray out;
    Put16(out, static_cast<uint16_t>(length >> 16));
    Put16(out, static_cast<uint16_t>(length & 0xFFFF));
    out.append('\1');  // version
    out.append('\0');  // protocol type: S-Bus data
    Put16(out, sequence);
    out.append(payload);
    Put16(out, Sbus_Crc(out));
    return out;
}

int Sbus_Telegram_Size(QByteArrayView so_far, int response_data) {
    if (so_far.isEmpty()) return 0;
    switch (At(so_far, 0)) {
        case Sbus_Request_Attribute:
            if (so_far.size() < 3) return 0;
            switch (At(so_far, 2)) {
                case Sbus_Read_Flags:
                case Sbus_Read_Registers: return 6 + 2;
                case Sbus_Read_Data_Block: return 8 + 2;
                case Sbus_Write_Flags:
                    if (so_far.size() < 4) return 0;
                    return At(so_far, 3) < 3 ? -1 : 4 + At(so_far, 3) + 1 + 2;
                default: return -1;
            }
        case Sbus_Response_Attribute: return response_data < 0 ? -1 : 1 + response_data + 2;
        case Sbus_Ack_Attribute: return 1 + 2 + 2;
        default: return -1;
    }
}

std::optional<Sbus_Deframer::Telegram> Sbus_Deframer::Next(int response_data) {
    const qsizetype start = raw_.indexOf(static_cast<char>(kSbus_Sync));
    if (start < 0) {
        raw_.clear();
        return std::nullopt;
    }
    raw_.remove(0, start);
    Telegram telegram;
    QByteArray& plain = telegram.Payload;
    for (qsizetype i = 1; i < raw_.size(); ++i) {
        auto byte = static_cast<uint8_t>(raw_[i]);
        if (byte == kSbus_Sync) {  // a new telegram before this one ended
            raw_.remove(0, i);
            telegram.Malformed = true;
            return telegram;
        }
        if (byte == kSbus_Escape) {
            if (i + 1 >= raw_.size()) return std::nullopt;
            const auto next = static_cast<uint8_t>(raw_[++i]);
            if (next > 1) {
                raw_.remove(0, i + 1);
                telegram.Malformed = true;
                return telegram;
            }
            byte = next == 0 ? kSbus_Sync : kSbus_Escape;
        }
        plain.append(static_cast<char>(byte));
        const int size = Sbus_Telegram_Size(plain, response_data);
        if (size < 0 || (size > 0 && plain.size() == size)) {
            raw_.remove(0, i + 1);
            if (size < 0) {
                telegram.Malformed = true;
                return telegram;
            }
            const char sync = static_cast<char>(kSbus_Sync);
            const QByteArrayView body = QByteArrayView(plain).first(size - 2);
            telegram.Crc_Ok = Sbus_Crc(body, Sbus_Crc(QByteArrayView(&sync, 1))) == Get16(plain, size - 2);
            plain.truncate(size - 2);
            return telegram;
        }
    }
    return std::nullopt;
}
