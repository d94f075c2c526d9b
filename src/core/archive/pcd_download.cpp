#include "core/archive/pcd_download.h"

#include <algorithm>
#include <array>

#include "core/archive/download_progress.h"
#include "core/archive/pcd_section.h"
#include "core/links/link_state.h"
#include "core/links/pcd_channel.h"
#include "core/settings/machine_tables.h"
#include "platform/saia_driver.h"

namespace {

constexpr int kReceive_Values = 1000;

// Reads `count` values of data block `block` into the buffer from `first`. A block that delivers
// fewer values leaves zeros after them; one that claims more than asked for is refused.
bool Read_Block(int32_t block, int32_t count, size_t first, std::array<int32_t, kReceive_Values>& receive) {
    receive.fill(0);
    int32_t delivered = count;
    if (PcdRdDB(PCD_Channel, block, delivered, receive) != 0) return false;
    if (delivered < 0 || delivered > count) return false;
    std::copy_n(receive.begin(), delivered, PCD_Download_Buffer.begin() + static_cast<std::ptrdiff_t>(first));
    return true;
}

}  // namespace

std::optional<int32_t> Read_PCD_Record_Count() {
    std::array<int32_t, kReceive_Values> receive{};
    if (PcdRdRTC(PCD_Channel, kPcd_Type_Register, kPCD_Count_Register, 1, receive) != 0) return std::nullopt;
    const int32_t count = receive[0];
    if (count < 0 || count > kPCD_Max_Values) return std::nullopt;  // no valid record
    return count;
}

int32_t PCD_Record_Blocks(int32_t count) { return (count + kPCD_Block_Values - 1) / kPCD_Block_Values; }

bool Read_PCD_Record(int32_t count, Progress_Window* window) {
    std::array<int32_t, kReceive_Values> receive{};
    PCD_Download_Buffer.assign(static_cast<size_t>(std::max(count, 0)), 0);
    for (int32_t b = 0; b < PCD_Record_Blocks(count); ++b) {
        const int32_t values = std::min(kPCD_Block_Values, count - b * kPCD_Block_Values);
        if (!Read_Block(kPCD_First_Data_Block + b, values, static_cast<size_t>(kPCD_Block_Values) * b, receive))
            return false;
        if (window) window->Step();
    }
    return true;
}

int Download_PCD_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return 1;
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);

    const auto count = Read_PCD_Record_Count();
    if (!count) return 1;
    if (*count == 0) return 0;
    {
        auto window = Open_Download_Progress(345, PCD_Record_Blocks(*count));
        if (!Read_PCD_Record(*count, window.get())) return 1;
    }

    auto window = Open_Download_Progress(346, 1);
    const int result = Save_PCD_Cycle(machine, cycle_ok);
    window->Step();
    return result;
}
