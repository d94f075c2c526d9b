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

int Download_PCD_Cycle(int16_t machine, bool cycle_ok) {
    if (machine < 1 || machine > Sterilizer_Count || machine > kMax_Machines) return 1;
    PCD_Link_Params.Station = Sterilizers[machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);

    std::array<int32_t, kReceive_Values> receive{};
    if (PcdRdRTC(PCD_Channel, kPcd_Type_Register, kPCD_Count_Register, 1, receive) != 0) return 1;
    const int32_t count = receive[0];
    if (count == 0) return 0;
    if (count < 0 || count > kPCD_Max_Values) return 1;  // no valid record

    const int32_t full_blocks = count / kPCD_Block_Values;
    const int32_t rest = count % kPCD_Block_Values;
    PCD_Download_Buffer.assign(static_cast<size_t>(count), 0);
    {
        auto window = Open_Download_Progress(345, full_blocks + (rest > 0 ? 1 : 0));
        for (int32_t b = 0; b < full_blocks; ++b) {
            if (!Read_Block(kPCD_First_Data_Block + b, kPCD_Block_Values, static_cast<size_t>(kPCD_Block_Values) * b,
                            receive))
                return 1;
            window->Step();
        }
        if (rest > 0) {
            if (!Read_Block(kPCD_First_Data_Block + full_blocks, rest,
                            static_cast<size_t>(kPCD_Block_Values) * full_blocks, receive))
                return 1;
            window->Step();
        }
    }

    auto window = Open_Download_Progress(346, 1);
    const int result = Save_PCD_Cycle(machine, cycle_ok) == 0 ? 0 : 1;
    window->Step();
    return result;
}
