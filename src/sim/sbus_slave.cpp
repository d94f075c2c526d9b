#include "sim/sbus_slave.h"

namespace {

constexpr uint16_t kNak = 1;  // "no reason specified"

// Line noise: no sync byte, so a master waits past it for its reply.
QByteArray Noise() { return QByteArray::fromHex("13375aa5ff00c30f7e817e"); }
// Line noise holding the sync byte: it starts a telegram of no known kind.
QByteArray Noise_With_Sync() { return QByteArray::fromHex("13b5137e00"); }

}  // namespace

std::vector<Sbus_Slave_Output> Sbus_Slave::Take(QByteArrayView bytes) {
    std::vector<Sbus_Slave_Output> outputs;
    deframer_.Append(bytes);
    while (const auto telegram = deframer_.Next(-1)) {
        if (telegram->Malformed || !telegram->Crc_Ok) continue;
        const auto request = Sbus_Parse_Request(telegram->Payload);
        if (!request) continue;
        const Sim_Answer answer = plant_.Serial_Request(com_number_, *request);
        QByteArray payload;
        if (answer.Status != 0)
            payload = Sbus_Ack_Payload(kNak);
        else if (request->Command == Sbus_Write_Flags)
            payload = Sbus_Ack_Payload(0);
        else
            payload = Sbus_Response_Payload(request->Command, answer.Values);
        switch (answer.How) {
            case Delivery::Silent: break;
            case Delivery::Garbage: outputs.push_back({Noise(), Delivery::Now}); break;
            case Delivery::Drop:  // the answer torn: a telegram of no known kind
                outputs.push_back({Sbus_Serial_Frame(QByteArray::fromHex("07")), Delivery::Now});
                break;
            case Delivery::Bad_Crc: outputs.push_back({Sbus_Serial_Frame(payload, 0x0101), Delivery::Now}); break;
            case Delivery::Noise_Then_Late:
                outputs.push_back({Noise_With_Sync(), Delivery::Now});
                outputs.push_back({Sbus_Serial_Frame(payload), Delivery::Late});
                break;
            case Delivery::Bad_Crc_Then_Late:
                outputs.push_back({Sbus_Serial_Frame(payload, 0x0101), Delivery::Now});
                outputs.push_back({Sbus_Serial_Frame(payload), Delivery::Late});
                break;
            case Delivery::Now:
            case Delivery::Late:
            case Delivery::Held:
            case Delivery::Near: outputs.push_back({Sbus_Serial_Frame(payload), answer.How}); break;
        }
    }
    return outputs;
}
