/*
 * Asks a machine, outside the polls, whether a cycle runs and how its last stored cycle ended. A
 * panel query reads the live block into Panel_Words and stops at a running mode, else reads the
 * stored header from area 2 and tests its word 50. A PCD query reads the record count, then the
 * last record into PCD_Download_Buffer, and walks its trace values. Any failed read gives
 * kLast_Result_Unknown.
 */
#include "core/links/last_cycle_queries.h"

#include <QString>
#include <algorithm>
#include <array>

#include "core/archive/hakko_download.h"
#include "core/archive/pcd_download.h"
#include "core/archive/washer_download.h"
#include "core/links/link_busy.h"
#include "core/links/link_state.h"
#include "core/links/panel_live.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/panel_words.h"
#include "core/links/pcd_channel.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"

namespace {

constexpr int32_t kFirst_Trace_Value = 13;
constexpr int kEnd_Of_Cycle_Type = 2;
constexpr int32_t kStore_Area = 2;
constexpr int32_t kHeader_Words = 50;
constexpr int32_t kHeader_Elements = 25;
constexpr int32_t kHeader_Mode = -1;

// The panel query: the live block, then, when no cycle runs, the stored cycle's header.
int32_t Panel_Last_Result(const QString& ip_address, int32_t live_words, int32_t live_elements, int32_t live_mode,
                          int32_t first_header_word) {
    const Link_Exchange_Scope exchange;
    const Panel_Busy_Scope busy;
    Panel_Words.Redim(0, 49);
    if (Read_Panel_Live_Block(ip_address, live_words, live_elements, live_mode) != 1) return kLast_Result_Unknown;
    const int16_t mode = Panel_Words.Get(5);
    if (mode == 2 || mode == 3) return kLast_Result_Running;

    // The 50 header words arrive as 25 read elements, unpacked into Panel_Words from word 1, so
    // Get(50) is the header's last word.
    Panel_Words.Redim(1, kHeader_Words);
    if (HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), kHeader_Words, kStore_Area, first_header_word,
                                  ip_address, kHeader_Mode) != 1 ||
        Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 1, 1, kHeader_Elements) != 0)
        return kLast_Result_Unknown;
    return Panel_Words.Get(kHeader_Words) == 0 ? kLast_Result_Ok : kLast_Result_Failed;
}

int32_t PCD_Last_Result(const Sterilizer_Record& s) {
    const Link_Exchange_Scope exchange;
    PCD_Link_Params.Station = s.Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    // No record, or a count no record can have, says nothing about the last cycle.
    const auto count = Read_PCD_Record_Count();
    // The record numbered by the count is the last one stored; a count of 0 means no record
    // exists, which gives Unknown, as a failed read does.
    if (!count || *count == 0 || !Read_PCD_Record(*count, nullptr)) return kLast_Result_Unknown;
    return PCD_Record_Last_Result(PCD_Download_Buffer);
}

}  // namespace

// Only the last two digits give the type: 305 is type 5 and takes 5 values, 1202 is type 2 and
// takes 3, and an unlisted type such as 104 takes 1.
int PCD_Record_Values(int32_t value) {
    switch (value % 100) {
        case 2: return 3;
        case 5: return 5;
        case 6: return 2;
        case 7: return 2;
        default: return 1;
    }
}

int32_t PCD_Record_Last_Result(std::span<const int32_t> values) {
    const auto count = static_cast<int64_t>(values.size());
    // Each step moves past the whole record at i. With values[13] = 101 (one value), i becomes 14;
    // if values[14] = 202 is the end record, values[16] = 150 gives 150 / 100 = 1, which is
    // Failed.
    for (int64_t i = kFirst_Trace_Value; i < count; i += PCD_Record_Values(values[static_cast<size_t>(i)])) {
        if (values[static_cast<size_t>(i)] % 100 != kEnd_Of_Cycle_Type) continue;
        // The end record's third value lies past the data, so the record is cut short.
        if (i + 2 >= count) return kLast_Result_Unknown;
        switch (values[static_cast<size_t>(i + 2)] / 100) {
            case 0: return kLast_Result_Ok;
            case 1: return kLast_Result_Failed;
            default: return kLast_Result_Unknown;
        }
    }
    return kLast_Result_Unknown;
}

int32_t Get_Sterilizer_Last_Result(int16_t Machine) {
    if (Machine < 1 || Machine > std::min<int>(Sterilizer_Count, kMax_Machines)) return kLast_Result_Unknown;
    const Sterilizer_Record& s = Sterilizers[Machine];
    switch (s.Kind) {
        case Kind_Hakko:
            return Panel_Last_Result(s.IP_Address, kSterilizer_Live_Words, kSterilizer_Live_Elements,
                                     kPanel_Mode_Sterilizer, kHakko_First_Header_Word);
        case Kind_PCD: return PCD_Last_Result(s);
        // QD sterilizers and any other kind are answered without a read.
        default: return kLast_Result_Unknown;
    }
}

int32_t Get_Washer_Last_Result(int16_t Machine) {
    if (Machine < 1 || Machine > std::min<int>(Washer_Count, kMax_Machines)) return kLast_Result_Unknown;
    return Panel_Last_Result(Washers[Machine].IP_Address, kWasher_Live_Words, kWasher_Live_Elements,
                             kPanel_Mode_Washer, kWasher_First_Header_Word);
}
