/*
 * Wraps the panel, Modbus and PCD links so that, once the stop check says yes, each new exchange
 * fails at once, just as a silent machine would. Until then every call passes through unchanged.
 * The panel and Modbus wrappers take the transports active when they are constructed, and the PCD
 * wrapper takes the line it is given. A reply awaited on a PCD line is waited for in 50 ms pieces,
 * so a stop is seen within about one piece.
 */
#include "tools/headless/stop_between_telegrams.h"

#include <algorithm>
#include <chrono>

Stopping_Panel_Transport::Stopping_Panel_Transport(Stop_Check stop)
    : inner_(Active_Panel_Transport()), stop_(std::move(stop)) {}

int32_t Stopping_Panel_Transport::Init(int32_t a, int32_t b, int32_t c, int32_t d) {
    return inner_.Init(a, b, c, d);
}

int32_t Stopping_Panel_Transport::Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count,
                                             int32_t mode, std::vector<int16_t>& words) {
    // When a stop has been asked, this reports a time-out without contacting the panel. The write
    // below does the same.
    if (stop_()) return Link_Error_Time_Out;
    return inner_.Read_Words(ip_address, area, address, count, mode, words);
}

int32_t Stopping_Panel_Transport::Write_Words(const QString& ip_address, int32_t area, int32_t address,
                                              const std::vector<int16_t>& words, int32_t mode) {
    if (stop_()) return Link_Error_Time_Out;
    return inner_.Write_Words(ip_address, area, address, words, mode);
}

Stopping_Modbus_Transport::Stopping_Modbus_Transport(Stop_Check stop)
    : inner_(Active_Modbus_Transport()), stop_(std::move(stop)) {}

std::unique_ptr<Modbus_Connection> Stopping_Modbus_Transport::Connect(const QString& ip_address, int time_out_ms,
                                                                      int32_t& error) {
    // Only new connections are refused. Calls on a connection already made are not checked here.
    if (stop_()) {
        error = Link_Error_Time_Out;
        return nullptr;
    }
    return inner_.Connect(ip_address, time_out_ms, error);
}

int32_t Stopping_Saia_Line::Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) {
    // A request is refused before it reaches the line, so no telegram leaves after a stop.
    if (stop_()) return Link_Error_Not_Sent;
    return inner_.Send(port_index, bytes, deadline);
}

QByteArray Stopping_Saia_Line::Receive(int32_t port_index, Clock::time_point deadline) {
    // The wait in short pieces, so that a stop is seen while a reply is still awaited.
    constexpr auto kPiece = std::chrono::milliseconds(50);
    while (true) {
        // A stop ends the wait with an empty reply, just as if the station had gone silent.
        if (stop_()) return {};
        // The piece ends at the sooner of 50 ms from now or the deadline. With the deadline 120 ms
        // away, the pieces end at about 50, 100 and 120 ms.
        const auto piece_end = std::min(deadline, Clock::now() + kPiece);
        QByteArray bytes = inner_.Receive(port_index, piece_end);
        // Empty before its time: the line cannot wait, and nothing comes before the deadline.
        if (!bytes.isEmpty() || piece_end >= deadline || Clock::now() < piece_end) return bytes;
    }
}
