/*
 * Acknowledges a work-order event by writing zero to the machine that raised it. Every reset first
 * checks that the 1-based index lies within the configured table, and for sterilizers that the
 * machine is of the expected kind. Only then does it write, inside a Link_Exchange_Scope (and a
 * Panel_Busy_Scope for panel words), so the busy state is put back on every way out.
 * Reset_PCD_Flag folds Write_PCD_Reset's three outcomes into 0 or 1.
 */
#include "core/links/handshake_resets.h"

#include <QString>
#include <algorithm>
#include <array>

#include "core/links/link_busy.h"
#include "core/links/pcd_channel.h"
#include "core/settings/machine_tables.h"
#include "platform/link_errors.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"

namespace {

constexpr int32_t kPanel_Write_Mode = -1;

// The panel driver reports a successful write as 1, which becomes this file's 0 for written; any
// other driver value becomes 1.
int16_t Write_Panel_Zero(const QString& ip_address, int16_t word_address, int16_t area) {
    const Link_Exchange_Scope exchange;
    const Panel_Busy_Scope busy;
    const std::array<int32_t, 1> zero{0};
    return HKEtn_WriteInternalMemory(zero, 1, area, word_address, ip_address, kPanel_Write_Mode) == 1 ? 0 : 1;
}

// The upper bound is the smaller of the configured count and kMax_Machines, so a count above
// capacity never indexes past the table; index 0 is rejected.
bool Is_Sterilizer_Of_Kind(int16_t machine, int32_t kind) {
    return machine >= 1 && machine <= std::min<int>(Sterilizer_Count, kMax_Machines) &&
           Sterilizers[machine].Kind == kind;
}

}  // namespace

PCD_Reset_Outcome Write_PCD_Reset(int16_t Flag_Address, int16_t Machine) {
    if (!Is_Sterilizer_Of_Kind(Machine, Kind_PCD)) return PCD_Reset_Outcome::Not_Sent;
    const Link_Exchange_Scope exchange;
    const std::array<uint8_t, 2> zero{'0', 0};
    // PCD_Channel is shared by every PCD machine, so the station must be set and repacked before
    // each write, or the flag would go to the previously addressed station.
    PCD_Link_Params.Station = Sterilizers[Machine].Station_Address;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    // Only these three driver errors mean nothing left the line; any other failure counts as
    // Not_Answered.
    switch (PcdWrOF(PCD_Channel, kPcd_Type_Flag, Flag_Address, 1, zero)) {
        case Link_Ok: return PCD_Reset_Outcome::Answered;
        case Link_Error_Not_Sent:
        case Link_Error_Not_Open:
        case Link_Error_Argument: return PCD_Reset_Outcome::Not_Sent;
        default: return PCD_Reset_Outcome::Not_Answered;
    }
}

int16_t Reset_PCD_Flag(int16_t Flag_Address, int16_t Machine) {
    return Write_PCD_Reset(Flag_Address, Machine) == PCD_Reset_Outcome::Answered ? 0 : 1;
}

int16_t Reset_Hakko_Sterilizer_Word(int16_t Word_Address, int16_t Machine, int16_t Area) {
    if (!Is_Sterilizer_Of_Kind(Machine, Kind_Hakko)) return 1;
    return Write_Panel_Zero(Sterilizers[Machine].IP_Address, Word_Address, Area);
}

int16_t Reset_Hakko_Washer_Word(int16_t Word_Address, int16_t Machine, int16_t Area) {
    // Washers are not checked for a kind: every washer is written through its panel.
    if (Machine < 1 || Machine > std::min<int>(Washer_Count, kMax_Machines)) return 1;
    return Write_Panel_Zero(Washers[Machine].IP_Address, Word_Address, Area);
}
