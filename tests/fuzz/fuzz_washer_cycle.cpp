// A washer cycle file as the viewer reads it: its first and its last cycle, and the texts built
// from what the read kept.
#include "core/viewers/washer_cycle.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (Cycle_Choice which : {Cycle_Choice::First, Cycle_Choice::Last}) {
        Washer_Cycle_State cycle;
        Read_Washing_Bytes(bytes, which, cycle);
        Data_Text(cycle);
        Events_Text(cycle);
    }
    return 0;
}
