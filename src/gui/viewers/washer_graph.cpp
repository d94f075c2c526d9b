/*
 * Turns the ticked washer channels into plot calls and legend state. Update_Washer_Graph clears
 * the plot. It lets Update_Legend set which legend lines show and how they are captioned. Then,
 * when the cycle has enough samples, it gives each ticked channel a series number through
 * Series_Of and hands that series the cycle's values. Last it sets the axes, the colours, the time
 * axis and the reference line. Washer_Axis_Area_Width sizes the left axis area from the same
 * ticks.
 */
#include "gui/viewers/washer_graph.h"

#include <span>

#include "core/common/archive_dates.h"

namespace {

constexpr int kNarrowest_Area = 100;
constexpr int kArea_Per_Group = 500;
constexpr int kFewest_Samples = 3;
constexpr int kDotted = 3;

enum Legend_Line { Y1 = 0, Y2, Y3, Y4, Y5 };

// A legend line shows exactly when its channel is ticked. A shown line is captioned with the
// series number its curve gets, so a lone control temperature sits on line Y3 but reads Y1. Hidden
// lines keep whatever caption they had, and Y5 keeps its initial one.
void Update_Legend(const Washer_Channel_Ticks& ticks, Washer_Legend& legend) {
    legend.Visible = {ticks.Recorder_Temp, ticks.Basket_Pressure, ticks.Control_Temp, ticks.Impeller_Pressure,
                      ticks.Conductivity};
    const auto caption = [&](int line, const char* text) { legend.Captions[line] = QLatin1String(text); };
    if (ticks.Control_Temp && ticks.Recorder_Temp) {
        caption(Y1, "Y1");
        caption(Y3, "Y3");
    } else if (ticks.Control_Temp) {
        caption(Y3, "Y1");
    } else {
        caption(Y1, "Y1");
    }
    if (ticks.Impeller_Pressure && ticks.Basket_Pressure) {
        caption(Y2, "Y2");
        caption(Y4, "Y4");
    } else if (ticks.Impeller_Pressure) {
        caption(Y4, "Y2");
    } else {
        caption(Y2, "Y2");
    }
}

// The series of the two channels of one axis group (0: not drawn). With both ticked the recorder
// temperature (basket pressure) is the group's first series and the control temperature (impeller
// pressure) its second; a channel ticked alone is the first.
struct Pair_Series {
    int Main = 0;   // control temperature, impeller pressure
    int Other = 0;  // recorder temperature, basket pressure
};

// With both ticked, the other channel takes `first` and the main one `second`. For example, both
// temperatures give Main 3 and Other 1; control alone gives Main 1 and Other 0.
Pair_Series Series_Of(bool main_ticked, bool other_ticked, int first, int second) {
    if (main_ticked && other_ticked) return {second, first};
    return {main_ticked ? first : 0, other_ticked ? first : 0};
}

}  // namespace

// Example: both temperatures and the conductivity ticked, no pressure: 100 + 500 + 500 = 1100.
int Washer_Axis_Area_Width(const Washer_Channel_Ticks& ticks) {
    int width = kNarrowest_Area;
    if (ticks.Control_Temp || ticks.Recorder_Temp) width += kArea_Per_Group;
    if (ticks.Impeller_Pressure || ticks.Basket_Pressure) width += kArea_Per_Group;
    if (ticks.Conductivity) width += kArea_Per_Group;
    return width;
}

void Update_Washer_Graph(Plot_Operations& plot, const Washer_Cycle_State& cycle, const Washer_Channel_Ticks& ticks,
                         Washer_Legend& legend) {
    plot.Clear_Plot();
    Update_Legend(ticks, legend);
    // With too few samples the plot stays cleared and the axis area keeps its last width, but the
    // legend has already been updated.
    if (cycle.Sample_Count < kFewest_Samples) return;
    const bool temperatures = ticks.Control_Temp || ticks.Recorder_Temp;
    const bool pressures = ticks.Impeller_Pressure || ticks.Basket_Pressure;
    if (!temperatures && !pressures && !ticks.Conductivity) {
        plot.Axis_Area_Width(kNarrowest_Area);
        return;
    }
    plot.Axis_Area_Width(Washer_Axis_Area_Width(ticks));

    const Pair_Series temperature = Series_Of(ticks.Control_Temp, ticks.Recorder_Temp, 1, 3);
    const Pair_Series pressure = Series_Of(ticks.Impeller_Pressure, ticks.Basket_Pressure, 2, 4);
    const int conductivity = ticks.Conductivity ? 5 : 0;
    const long long count = cycle.Sample_Count;
    const auto data = [&](int series, const std::vector<float>& values) {
        if (series != 0) plot.Set_Series_Data(series, count, std::span<const float>(values), 0, 1);
    };
    // Recorder before control and basket before impeller: the series that is 1 (or 2) comes first.
    data(temperature.Other, cycle.Tank_Temp_Recorder_Values);
    data(temperature.Main, cycle.Tank_Temp_Values);
    data(pressure.Other, cycle.Basket_Pressure_Values);
    data(pressure.Main, cycle.Impeller_Pressure_Values);
    data(conductivity, cycle.Conductivity_Values);

    // Each range is set on its group's first series (1, 2 or 5), which is always drawn while the
    // group has a ticked channel.
    if (temperatures) plot.Set_Axis_Range(1, 0, 100);
    if (pressures) plot.Set_Axis_Range(2, 0, 10);
    if (ticks.Conductivity) plot.Set_Axis_Range(5, 0, 500);

    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), 0xFF0000, QStringLiteral("TIME"),
                       Seconds_Time_Text(cycle.Cycle_Start_Time));

    // Gives the group's second series (3 or 4) only when both of its channels are drawn, otherwise
    // 0. It is handed to the axis set on the first series.
    const auto second_of = [](const Pair_Series& pair) {
        return pair.Main != 0 && pair.Other != 0 ? pair.Main : 0;
    };
    // With both temperatures drawn, the axis takes the control colour even though series 1 is the
    // recorder's curve; the pressures do the same.
    if (temperatures)
        plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"),
                            ticks.Control_Temp ? kControl_Temp_Color : kRecorder_Temp_Color, 1, second_of(temperature));
    if (pressures)
        plot.Set_Value_Axis(QStringLiteral("Bar"), 0.25, QStringLiteral("0.#0"),
                            ticks.Impeller_Pressure ? kImpeller_Pressure_Color : kBasket_Pressure_Color, 2,
                            second_of(pressure));
    if (ticks.Conductivity) plot.Set_Value_Axis(QStringLiteral("uS"), 50, QStringLiteral("0"), kConductivity_Color, 5);

    // Asked for whatever is ticked; the plot shows it only while the temperature axis does.
    plot.Set_Reference_Line(cycle.Disinfection_Temperature, kDotted, 1);

    const auto colour = [&](int series, std::uint32_t bgr) {
        if (series != 0) plot.Set_Series_Color(series, bgr);
    };
    colour(temperature.Other, kRecorder_Temp_Color);
    colour(temperature.Main, kControl_Temp_Color);
    colour(pressure.Other, kBasket_Pressure_Color);
    colour(pressure.Main, kImpeller_Pressure_Color);
    colour(conductivity, kConductivity_Color);
}
