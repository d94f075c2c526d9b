#include "platform/sbus_transport.h"

#include <algorithm>

#include "platform/link_socket.h"

namespace {

constexpr int kBits_Per_Byte = 10;  // start bit, 8 data bits, stop bit
constexpr auto kMin_Quiet_Gap = std::chrono::milliseconds(50);

bool Port_Fits(int32_t port_index) { return port_index >= 0 && port_index < kPcd_Port_Count; }

}  // namespace

std::chrono::milliseconds Sbus_Line_Time(int baud, int64_t bytes) {
    return std::chrono::milliseconds(baud > 0 ? (bytes * kBits_Per_Byte * 1000 + baud - 1) / baud : 0);
}

int Sbus_Baud_Of(int32_t baud_index) {
    static constexpr int kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
    return baud_index >= 0 && baud_index < 10 ? kRates[baud_index] : 0;
}

int Sbus_Reply_Time_Out_Ms(int baud, int telegram_bytes) {
    return Link_Time_Out_Ms() + static_cast<int>(Sbus_Line_Time(baud, 2LL * telegram_bytes).count());
}

std::chrono::milliseconds Sbus_Quiet_Gap(int baud) { return std::max(kMin_Quiet_Gap, Sbus_Line_Time(baud, 3)); }

int32_t Sbus_Transport::Open_Port(int32_t port_index, int32_t baud_index) {
    const int baud = Sbus_Baud_Of(baud_index);
    if (!Port_Fits(port_index) || baud == 0) return Link_Error_Argument;
    const int32_t result = line_.Open(port_index, baud);
    if (result == Link_Ok) {
        // The count goes on: a caller's mark from before the opening still compares.
        Port& port = ports_[static_cast<size_t>(port_index)];
        port = Port{baud, false, {}, Clock::now(), port.Out_Of_Step};
    }
    return result;
}

void Sbus_Transport::Close_Port(int32_t port_index) {
    if (Port_Fits(port_index)) line_.Close(port_index);
}

QByteArray Sbus_Transport::Hear(int32_t port_index, Clock::time_point deadline) {
    QByteArray bytes = line_.Receive(port_index, deadline);
    if (!bytes.isEmpty()) ports_[static_cast<size_t>(port_index)].Last_Heard = Clock::now();
    return bytes;
}

void Sbus_Transport::Owe_Drain(int32_t port_index, Clock::time_point until) {
    Port& port = ports_[static_cast<size_t>(port_index)];
    port.Drain_Until = port.Owes_Drain ? std::max(port.Drain_Until, until) : until;
    port.Owes_Drain = true;
}

void Sbus_Transport::Mark_Out_Of_Step(int32_t port_index) {
    ++ports_[static_cast<size_t>(port_index)].Out_Of_Step;
    Owe_Drain(port_index, Clock::now());
}

uint64_t Sbus_Transport::Out_Of_Step_Count(int32_t port_index) const {
    return Port_Fits(port_index) ? ports_[static_cast<size_t>(port_index)].Out_Of_Step : 0;
}

void Sbus_Transport::Await_Quiet(int32_t port_index) {
    if (!Port_Fits(port_index)) return;
    const Port& port = ports_[static_cast<size_t>(port_index)];
    // Already owing a drain: the line is out of step or has failed, and the next call drains it.
    if (port.Owes_Drain) return;
    if (!Hear(port_index, std::max(Clock::now(), port.Last_Heard + Sbus_Quiet_Gap(port.Baud))).isEmpty())
        Mark_Out_Of_Step(port_index);
}

bool Sbus_Transport::Drain(int32_t port_index, Clock::time_point bound) {
    Port& port = ports_[static_cast<size_t>(port_index)];
    for (;;) {
        // Bytes that came before Last_Heard have been read; the rest are waiting or still to come.
        const auto quiet_at = std::max(port.Drain_Until, port.Last_Heard) + Sbus_Quiet_Gap(port.Baud);
        if (Hear(port_index, std::min(quiet_at, bound)).isEmpty()) {
            if (quiet_at > bound || line_.Lost(port_index)) return false;
            port.Owes_Drain = false;
            return true;
        }
        if (Clock::now() >= bound) return false;
    }
}

int32_t Sbus_Transport::Exchange(int32_t port_index, const Sbus_Request& request, std::vector<int32_t>& values) {
    if (!Port_Fits(port_index)) return Link_Error_Not_Open;
    Port& port = ports_[static_cast<size_t>(port_index)];
    const auto start = Clock::now();
    if (line_.Lost(port_index) && line_.Open(port_index, port.Baud) != Link_Ok) return Link_Error_Unreachable;
    // Nothing should be waiting: whatever is answers no request of ours.
    if (!port.Owes_Drain && !Hear(port_index, start).isEmpty()) Mark_Out_Of_Step(port_index);

    const bool write = request.Command == Sbus_Write_Flags;
    const int data = write ? -1 : Sbus_Response_Data_Size(request.Command, request.Count);
    const int reply_bytes = 1 + (write ? 5 : 1 + data + 2);
    const auto reply_time_out = std::chrono::milliseconds(Sbus_Reply_Time_Out_Ms(port.Baud, reply_bytes));
    const QByteArray frame = Sbus_Serial_Frame(Sbus_Request_Payload(request));
    const auto owed = port.Owes_Drain ? std::max(port.Drain_Until - start, Clock::duration::zero()) : Clock::duration::zero();
    const auto bound = start + owed + Sbus_Quiet_Gap(port.Baud) + Sbus_Line_Time(port.Baud, frame.size()) + reply_time_out;

    if (port.Owes_Drain && !Drain(port_index, bound))
        return line_.Lost(port_index) ? Link_Error_Unreachable : Link_Error_Time_Out;
    port.Last_Heard = Clock::now();
    if (const int32_t sent = line_.Send(port_index, frame, bound); sent != Link_Ok) {
        // Part of the request may be out: the station may still answer it.
        if (sent != Link_Error_Not_Sent && (sent == Link_Error_Time_Out || line_.Lost(port_index)))
            Owe_Drain(port_index, Clock::now() + 2 * reply_time_out);
        return sent;
    }
    const auto deadline = std::min(Clock::now() + reply_time_out, bound);
    const int32_t result = Await_Reply(port_index, request, deadline, values);
    if (result != Link_Ok && result != Link_Error_Refused) Owe_Drain(port_index, deadline + reply_time_out);
    return result;
}

int32_t Sbus_Transport::Await_Reply(int32_t port_index, const Sbus_Request& request, Clock::time_point deadline,
                                    std::vector<int32_t>& values) {
    const bool write = request.Command == Sbus_Write_Flags;
    const int data = write ? -1 : Sbus_Response_Data_Size(request.Command, request.Count);
    Sbus_Deframer deframer;
    // What was met instead of a valid reply; the call fails with it at the deadline.
    int32_t failure = Link_Error_Time_Out;
    const auto stray = [&failure](int32_t met) {
        if (failure == Link_Error_Time_Out) failure = met;
    };
    // A reply accepted while anything else came, or came with it, may be a stale one.
    const auto accept = [&](int32_t result) {
        if (failure != Link_Error_Time_Out || !deframer.Empty()) Mark_Out_Of_Step(port_index);
        return result;
    };
    for (;;) {
        while (const auto telegram = deframer.Next(data)) {
            if (telegram->Malformed) {
                stray(Link_Error_Dropped);
                continue;
            }
            if (!telegram->Crc_Ok) {
                stray(Link_Error_Checksum);
                continue;
            }
            const auto attribute = static_cast<uint8_t>(telegram->Payload[0]);
            if (attribute == Sbus_Request_Attribute) continue;  // the line's echo of a request
            if (attribute == Sbus_Ack_Attribute) {
                if (telegram->Payload[1] != 0 || telegram->Payload[2] != 0) return accept(Link_Error_Refused);
                if (write) return accept(Link_Ok);
                stray(Link_Error_Dropped);
                continue;
            }
            std::optional<std::vector<int32_t>> read;
            if (!write) read = Sbus_Parse_Response(request.Command, request.Count, telegram->Payload);
            if (!read) {
                stray(Link_Error_Dropped);
                continue;
            }
            values = std::move(*read);
            return accept(Link_Ok);
        }
        // A line that keeps sending fails here as a silent one does.
        if (Clock::now() >= deadline) return failure;
        const QByteArray bytes = Hear(port_index, deadline);
        if (bytes.isEmpty()) return line_.Lost(port_index) ? Link_Error_Unreachable : failure;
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
