#pragma once
// The graph tab of the washer cycle viewer: up to five channels of a loaded cycle (two tank
// temperatures, two pump pressures, the conductivity) on three value axes, and the legend kept in
// step with them. Drawn through the plot operations, so it runs on the window's plot and on a
// recording one alike.

#include <QString>
#include <array>
#include <cstdint>

#include "core/viewers/washer_cycle.h"
#include "gui/viewers/plot_model.h"

// Channel colours (BGR), shared by curves, axes, check box texts and legend lines.
inline constexpr std::uint32_t kControl_Temp_Color = 0xFF;
inline constexpr std::uint32_t kRecorder_Temp_Color = 0xA804AA;
inline constexpr std::uint32_t kImpeller_Pressure_Color = 0xFF0000;
inline constexpr std::uint32_t kBasket_Pressure_Color = 0x1C8C31;
inline constexpr std::uint32_t kConductivity_Color = 0x808000;

// The channel boxes ticked when the graph is drawn.
struct Washer_Channel_Ticks {
    bool Control_Temp = false;       // Temp_Vasca_Contr_Check
    bool Recorder_Temp = false;      // Temp_Vasca_Reg_Check
    bool Impeller_Pressure = false;  // Pressione_Giranti_Check
    bool Basket_Pressure = false;    // Pressione_Cesti_Check
    bool Conductivity = false;       // Conducibilita_Check
};

// The legend frame: lines and labels Y1 to Y5 (index 0 to 4). Y1 is the recorder temperature, Y2
// the basket pressure, Y3 the control temperature, Y4 the impeller pressure, Y5 the conductivity.
// A line and its label show together; each shown label names its channel's series.
struct Washer_Legend {
    std::array<bool, 5> Visible{false, false, true, true, false};
    std::array<QString, 5> Captions{QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("Y3"),
                                    QStringLiteral("Y4"), QStringLiteral("Y5")};
};

// The left axis area: 100 plus 500 per axis group shown.
int Washer_Axis_Area_Width(const Washer_Channel_Ticks& ticks);

// Redraws the graph from the ticked channels: clears the plot, updates the legend and, for a cycle
// of at least 3 samples with any channel ticked, draws the channels (both temperatures: recorder
// series 1, control 3; one alone: series 1; pressures likewise as 2 and 4; conductivity 5), their
// axes, the time axis from the cycle's start and the reference line at the disinfection
// temperature. The series hand over the cycle's arrays as they stand.
void Update_Washer_Graph(Plot_Operations& plot, const Washer_Cycle_State& cycle, const Washer_Channel_Ticks& ticks,
                         Washer_Legend& legend);
