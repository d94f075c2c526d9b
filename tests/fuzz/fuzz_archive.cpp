// A cycle archive file as the readers take it: unscrambled into lines, cut into sections, and the
// first cycle of each kind with its header values.
#include <array>

#include "core/archive/archive_reader.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = Unscramble_Lines(bytes);
    for (qsizetype k = 0; k < lines.size(); ++k)
        if (Section_Number(lines[k]) >= 0) {
            const Archive_Section section = Section_At(lines, k);
            for (int position = 0; position <= 12; ++position) Header_Value(section, position);
        }
    constexpr std::array kData_Sections{50, 51, 53, 100};
    if (const auto cycle = First_Cycle(lines, kData_Sections))
        for (int number : {50, 51, 52, 53, 54, 55, 100, 101}) cycle->Section(number);
    return 0;
}
