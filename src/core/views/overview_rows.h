#pragma once
// The rows of the two overview grids (Sterilizzatori_Form, Lavatrici_Form) as plain functions of
// the machine tables: which machine each row shows, and what a row's painter writes.

#include <array>
#include <optional>
#include <vector>

#include "core/settings/machine_tables.h"
#include "core/views/view_paint.h"

// The grids' neutral colour.
inline constexpr int32_t kGrid_Neutral = kColor_Light_Yellow;

// What Update_Machine writes into a row: the texts of columns 1 to 4 and the colours of columns 1
// and 4 (nullopt: left as it is).
struct Grid_Row_Paint {
    std::array<std::optional<QString>, 5> Text;
    std::array<std::optional<int32_t>, 5> Back_Color;
};

// Machine indexes of the sterilizer grid's rows, top to bottom: every sterilizer numbered below 100,
// in table order, wherever the others stand.
std::vector<int> Sterilizer_Grid_Machines();
// Every washer, in table order.
std::vector<int> Washer_Grid_Machines();

// The painter of a sterilizer row; nothing for a machine numbered 100 or more.
std::optional<Grid_Row_Paint> Sterilizer_Row_Paint(const Sterilizer_Record& r);
Grid_Row_Paint Washer_Row_Paint(const Washer_Record& r);

// Enable all and disable all of a family: every sterilizer is switched on; only those numbered
// below 100 are switched off. Every washer either way.
void Enable_All_Sterilizers(bool enabled);
void Enable_All_Washers(bool enabled);
