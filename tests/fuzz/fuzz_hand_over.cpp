// The message a second instance sends the running one.
#include "core/common/hand_over_message.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    Decode_Hand_Over(bytes, arguments);
    return 0;
}
