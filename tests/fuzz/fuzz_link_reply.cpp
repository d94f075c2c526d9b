// The bytes a controller link sends back (and those the simulated plant receives): frames of the
// socket protocol, cut into bodies and decoded.
#include "fuzz_target.h"
#include "platform/link_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Frame_Reader reader;
    // Fed in two pieces, as a stream delivers them.
    const size_t half = size / 2;
    reader.Append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(half));
    reader.Append(reinterpret_cast<const char*>(data) + half, static_cast<qsizetype>(size - half));
    while (auto body = reader.Next()) {
        if (auto reply = Decode_Reply(*body)) {
            if (reply->Values.size() > static_cast<size_t>(kLink_Max_Values)) __builtin_trap();
        }
        Decode_Request(*body);
    }
    const QByteArray whole(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Decode_Reply(whole);
    Decode_Request(whole);
    return 0;
}
