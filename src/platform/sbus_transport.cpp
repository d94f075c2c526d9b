#include "platform/sbus_transport.h"

#include <algorithm>

#include "platform/link_socket.h"

namespace {

// A late reply still under way shows within this gap; the line is quiet once it passes empty.
constexpr auto kQuiet_Gap = std::chrono::milliseconds(50);
constexpr int kBits_Per_Byte = 10;  // start bit, 8 data bits, stop bit

bool Port_Fits(int32_t port_index) { return port_index >= 0 && port_index < kPcd_Port_Count; }

}  // namespace

int Sbus_Baud_Of(int32_t baud_index) {
    static constexpr int kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
    return baud_index >= 0 && baud_index < 10 ? kRates[baud_index] : 0;
}

int Sbus_Reply_Time_Out_Ms(int baud, int telegram_bytes) {
    const int64_t line_ms = baud > 0 ? (2LL * telegram_bytes * kBits_Per_Byte * 1000 + baud - 1) / baud : 0;
    return Link_Time_Out_Ms() + static_cast<int>(line_ms);
}

int32_t Sbus_Transport::Open_Port(int32_t port_index, int32_t baud_index) {
    const int baud = Sbus_Baud_Of(baud_index);
    if (!Port_Fits(port_index) || baud == 0) return Link_Error_Argument;
    const int32_t result = line_.Open(port_index, baud);
    if (result == Link_Ok) {
        baud_[static_cast<size_t>(port_index)] = baud;
        unsettled_[static_cast<size_t>(port_index)] = false;
    }
    return result;
}

void Sbus_Transport::Close_Port(int32_t port_index) {
    if (Port_Fits(port_index)) line_.Close(port_index);
}

void Sbus_Transport::Let_Line_Settle(int32_t port_index) {
    const auto give_up = Saia_Line::Clock::now() + std::chrono::milliseconds(2 * Link_Time_Out_Ms());
    while (Saia_Line::Clock::now() < give_up)
        if (line_.Receive(port_index, Saia_Line::Clock::now() + kQuiet_Gap).isEmpty()) return;
}

int32_t Sbus_Transport::Exchange(int32_t port_index, const Sbus_Request& request, std::vector<int32_t>& values) {
    if (!Port_Fits(port_index)) return Link_Error_Not_Open;
    const auto port = static_cast<size_t>(port_index);
    const bool write = request.Command == Sbus_Write_Flags;
    const int data = write ? -1 : Sbus_Response_Data_Size(request.Command, request.Count);
    const int reply_bytes = 1 + (write ? 5 : 1 + data + 2);

    if (unsettled_[port]) Let_Line_Settle(port_index);
    unsettled_[port] = false;
    line_.Discard_Input(port_index);
    if (!line_.Send(port_index, Sbus_Serial_Frame(Sbus_Request_Payload(request)))) return Link_Error_Unreachable;
    const auto deadline =
        Saia_Line::Clock::now() + std::chrono::milliseconds(Sbus_Reply_Time_Out_Ms(baud_[port], reply_bytes));

    Sbus_Deframer deframer;
    for (;;) {
        while (const auto telegram = deframer.Next(data)) {
            if (telegram->Malformed) return Link_Error_Dropped;
            if (!telegram->Crc_Ok) return Link_Error_Checksum;
            const auto attribute = static_cast<uint8_t>(telegram->Payload[0]);
            if (attribute == Sbus_Request_Attribute) continue;  // the line's echo of a request
            if (attribute == Sbus_Ack_Attribute) {
                const bool ack = telegram->Payload[1] == 0 && telegram->Payload[2] == 0;
                if (!ack) return Link_Error_Refused;
                return write ? Link_Ok : Link_Error_Dropped;
            }
            if (write) return Link_Error_Dropped;
            auto read = Sbus_Parse_Response(request.Command, request.Count, telegram->Payload);
            if (!read) return Link_Error_Dropped;
            values = std::move(*read);
            return Link_Ok;
        }
        const QByteArray bytes = line_.Receive(port_index, deadline);
        if (bytes.isEmpty()) {
            unsettled_[port] = true;
            return Link_Error_Time_Out;
        }
        deframer.Append(bytes);
    }
}

int32_t Sbus_Transport::Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                             std::vector<int32_t>& values) {
    const bool block = space == Pcd_Space::Data_Block;
    const int64_t last = int64_t{block ? 0 : address} + count - 1;
    if (station < 0 || station > kSbus_Max_Station || address < 0 || count < 1 || last > 0xFFFF ||
        (block && (address > 0xFFFF || count > 0x10000)))
        return Link_Error_Argument;
    std::vector<int32_t> all;
    for (int32_t done = 0; done < count; done += kSbus_Max_Values) {
        Sbus_Request request;
        request.Station = static_cast<uint8_t>(station);
        request.Command = space == Pcd_Space::Flags       ? Sbus_Read_Flags
                          : space == Pcd_Space::Registers ? Sbus_Read_Registers
                                                          : Sbus_Read_Data_Block;
        request.Address = static_cast<uint16_t>(block ? address : address + done);
        request.Element = static_cast<uint16_t>(block ? done : 0);
        request.Count = std::min(kSbus_Max_Values, count - done);
        std::vector<int32_t> part;
        if (const int32_t result = Exchange(port_index, request, part); result != Link_Ok) return result;
        all.insert(all.end(), part.begin(), part.end());
    }
    values = std::move(all);
    return Link_Ok;
}

int32_t Sbus_Transport::Write_Flags(int32_t port_index, int32_t station, int32_t first,
                                    const std::vector<int32_t>& values) {
    const auto count = static_cast<int64_t>(values.size());
    if (station < 0 || station > kSbus_Max_Station || first < 0 || count < 1 || first + count - 1 > 0xFFFF)
        return Link_Error_Argument;
    for (int64_t done = 0; done < count; done += kSbus_Max_Values) {
        Sbus_Request request;
        request.Station = static_cast<uint8_t>(station);
        request.Command = Sbus_Write_Flags;
        request.Address = static_cast<uint16_t>(first + done);
        request.Count = static_cast<int>(std::min<int64_t>(kSbus_Max_Values, count - done));
        for (int i = 0; i < request.Count; ++i)
            request.Flags.push_back(values[static_cast<size_t>(done + i)] != 0);
        std::vector<int32_t> none;
        if (const int32_t result = Exchange(port_index, request, none); result != Link_Ok) return result;
    }
    return Link_Ok;
}
