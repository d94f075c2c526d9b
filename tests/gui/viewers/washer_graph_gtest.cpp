/*
 * Checks Update_Washer_Graph against a recording implementation of the plot operations, so each
 * redraw's calls can be compared by order and content alongside the legend it fills. Cycle builds
 * a state whose five channels hold constant values 1 to 5, so the first value a series receives
 * shows which channel it came from. The tests cover all 32 tick combinations, the exact call order
 * with everything ticked, and single-channel cases. They also cover captions left over between
 * redraws and the empty outcomes when nothing is ticked or there are too few samples.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <vector>

#include "gui/viewers/washer_graph.h"

namespace washer_graph_gtest {

namespace {

// The plot operations a redraw makes, in order, with what each series was given.
class Recording_Plot final : public Plot_Operations {
public:
    QStringList Calls;
    std::map<int, float> Series_Value;  // series -> its first value (each channel has its own)
    std::map<int, long long> Series_Count;
    std::map<int, std::uint32_t> Series_Color;
    // Stays -1 until Axis_Area_Width runs, so a redraw that never sets the area can be told apart.
    int Area = -1;

    // Clearing resets the maps and the area but keeps the call log, so a second redraw on the same
    // object appends to it.
    void Clear_Plot() override {
        Calls << QStringLiteral("clear");
        Series_Value.clear();
        Series_Count.clear();
        Series_Color.clear();
        Area = -1;
    }
    int Set_Series_Data(int series, long long count, std::span<const float> values, double first, double step) override {
        Calls << QStringLiteral("data %1 %2 %3").arg(series).arg(first).arg(step);
        // An empty span records -1, a value no channel holds.
        Series_Value[series] = values.empty() ? -1 : values[0];
        Series_Count[series] = count;
        return 0;
    }
    int Set_Series_Color(int series, std::uint32_t bgr, int) override {
        Calls << QStringLiteral("colour %1").arg(series);
        Series_Color[series] = bgr;
        return 0;
    }
    int Set_Axis_Range(int series, double minimum, double maximum) override {
        Calls << QStringLiteral("range %1 %2 %3").arg(series).arg(minimum).arg(maximum);
        return 0;
    }
    int Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                       int second) override {
        // Colours are logged in hex without padding; for example 0xFF0000 appears as ff0000 and
        // 0xFF as ff.
        Calls << QStringLiteral("axis %1 %2 %3 %4 %5 %6").arg(unit).arg(step).arg(format).arg(bgr, 0, 16).arg(series).arg(second);
        return 0;
    }
    int Set_Time_Axis(const QString& title, int tick, const QString& format, std::uint32_t bgr, const QString& kind,
                      const QString& start) override {
        Calls << QStringLiteral("time %1 %2 %3 %4 %5 %6").arg(title).arg(tick).arg(format).arg(bgr, 0, 16).arg(kind, start);
        return 0;
    }
    int Set_Reference_Line(double value, int style, int series) override {
        Calls << QStringLiteral("reference %1 %2 %3").arg(value).arg(style).arg(series);
        return 0;
    }
    void Axis_Area_Width(int twips) override {
        Calls << QStringLiteral("area %1").arg(twips);
        Area = twips;
    }

    // Keeps the logged calls whose text begins with prefix, in order; for example "range" picks
    // every Set_Axis_Range call.
    QStringList Starting(const QString& prefix) const { return Calls.filter(QRegularExpression(u'^' + prefix)); }
};

// A cycle whose five channels hold 1 (control temperature) to 5 (conductivity) throughout.
Washer_Cycle_State Cycle(int samples) {
    Washer_Cycle_State cycle;
    cycle.Sample_Count = samples;
    const auto fill = [samples](std::vector<float>& values, float value) { values.assign(size_t(samples), value); };
    fill(cycle.Tank_Temp_Values, 1);
    fill(cycle.Tank_Temp_Recorder_Values, 2);
    fill(cycle.Impeller_Pressure_Values, 3);
    fill(cycle.Basket_Pressure_Values, 4);
    fill(cycle.Conductivity_Values, 5);
    // 9 * 3600 + 5 * 60 + 7 = 32707 seconds, which the time axis shows as the start 09:05:07.
    cycle.Cycle_Start_Time = 9 * 3600 + 5 * 60 + 7;
    cycle.Disinfection_Temperature = 93;
    return cycle;
}

// Bit 1 ticks the control temperature, 2 the recorder temperature, 4 the impeller pressure, 8 the
// basket pressure and 16 the conductivity; for example 5 ticks the control temperature and the
// impeller pressure.
Washer_Channel_Ticks Ticks(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

// Ties a tick field to the value the cycle gives that channel, its legend line and the colour its
// series must get.
struct Channel {
    bool Washer_Channel_Ticks::*Tick;
    float Value;          // what the cycle holds for it (see Cycle)
    int Legend_Line;      // Y1 = 0 ... Y5 = 4
    std::uint32_t Color;
};

// Colours are in the BGR order the plot interface takes, so 0xFF is red and 0xFF0000 is blue.
const Channel kChannels[] = {
    {&Washer_Channel_Ticks::Control_Temp, 1, 2, 0xFF},
    {&Washer_Channel_Ticks::Recorder_Temp, 2, 0, 0xA804AA},
    {&Washer_Channel_Ticks::Impeller_Pressure, 3, 3, 0xFF0000},
    {&Washer_Channel_Ticks::Basket_Pressure, 4, 1, 0x1C8C31},
    {&Washer_Channel_Ticks::Conductivity, 5, 4, 0x808000},
};

// The series a channel is drawn as: the graph's own table of series numbers.
int Expected_Series(const Washer_Channel_Ticks& t, float channel) {
    // Partner channels share an axis: the control temperature is series 1 alone but 3 when the
    // recorder temperature, which always takes 1, is also ticked; the pressures pair the same way
    // on 2 and 4, and conductivity is always 5.
    if (channel == 1) return t.Recorder_Temp ? 3 : 1;
    if (channel == 2) return 1;
    if (channel == 3) return t.Basket_Pressure ? 4 : 2;
    if (channel == 4) return 2;
    return 5;
}

}  // namespace

TEST(Washer_Graph, every_tick_combination_draws_its_channels_as_their_series_with_the_legend_in_step) {
    const Washer_Cycle_State cycle = Cycle(40);
    for (int bits = 0; bits < 32; ++bits) {
        const Washer_Channel_Ticks ticks = Ticks(bits);
        Recording_Plot plot;
        Washer_Legend legend;
        Update_Washer_Graph(plot, cycle, ticks, legend);
        SCOPED_TRACE(bits);

        const bool temperatures = ticks.Control_Temp || ticks.Recorder_Temp;
        const bool pressures = ticks.Impeller_Pressure || ticks.Basket_Pressure;
        const int groups = int(temperatures) + int(pressures) + int(ticks.Conductivity);
        EXPECT_EQ(plot.Calls.first(), QStringLiteral("clear"));
        // The axis area is 100 plus 500 per shown group; for example temperatures plus
        // conductivity give 1100, and all three groups 1600.
        EXPECT_EQ(plot.Area, 100 + 500 * groups);

        std::map<int, float> expected_values;
        for (const Channel& channel : kChannels) {
            const bool ticked = ticks.*channel.Tick;
            // A channel's legend line is visible exactly when its box is ticked, and its caption
            // names the series it was drawn as.
            EXPECT_EQ(legend.Visible[size_t(channel.Legend_Line)], ticked) << channel.Value;
            if (!ticked) continue;
            const int series = Expected_Series(ticks, channel.Value);
            expected_values[series] = channel.Value;
            EXPECT_EQ(legend.Captions[size_t(channel.Legend_Line)], QStringLiteral("Y%1").arg(series)) << channel.Value;
            EXPECT_EQ(plot.Series_Color[series], channel.Color) << channel.Value;
            EXPECT_EQ(plot.Series_Count[series], 40) << channel.Value;
        }
        // Comparing whole maps also checks that no unticked channel received a series.
        EXPECT_EQ(plot.Series_Value, expected_values);
        EXPECT_EQ(plot.Starting(QStringLiteral("colour")).size(), qsizetype(expected_values.size()));

        QStringList ranges;
        if (temperatures) ranges << QStringLiteral("range 1 0 100");
        if (pressures) ranges << QStringLiteral("range 2 0 10");
        if (ticks.Conductivity) ranges << QStringLiteral("range 5 0 500");
        EXPECT_EQ(plot.Starting(QStringLiteral("range")), ranges);
        EXPECT_EQ(plot.Starting(QStringLiteral("axis")).size(), ranges.size());
        // One time axis is set whenever any group shows, and none when nothing is ticked.
        EXPECT_EQ(plot.Starting(QStringLiteral("time")).size(), groups > 0 ? 1 : 0);
        // The mark is asked for whatever is ticked, on the temperature scale.
        EXPECT_EQ(plot.Starting(QStringLiteral("reference")),
                  groups > 0 ? QStringList{QStringLiteral("reference 93 3 1")} : QStringList{});
    }
}

TEST(Washer_Graph, the_operations_come_in_the_order_the_plot_expects) {
    Recording_Plot plot;
    Washer_Legend legend;
    Update_Washer_Graph(plot, Cycle(10), Ticks(31), legend);
    // Data goes to series 1, 3, 2, 4, 5, then one range per group, the time axis, the value axes,
    // the reference mark, and the colours last in the same series order as the data.
    EXPECT_EQ(plot.Calls, (QStringList{
                              "clear", "area 1600", "data 1 0 1", "data 3 0 1", "data 2 0 1", "data 4 0 1",
                              "data 5 0 1", "range 1 0 100", "range 2 0 10", "range 5 0 500",
                              "time Time 120 hh:mm:ss ff0000 TIME 09:05:07", "axis °C 10 0.0 ff 1 3",
                              "axis Bar 0.25 0.#0 ff0000 2 4", "axis uS 50 0 808000 5 0", "reference 93 3 1",
                              "colour 1", "colour 3", "colour 2", "colour 4", "colour 5"}));
    EXPECT_EQ(legend.Captions, (std::array<QString, 5>{"Y1", "Y2", "Y3", "Y4", "Y5"}));
    EXPECT_EQ(legend.Visible, (std::array<bool, 5>{true, true, true, true, true}));
}

TEST(Washer_Graph, only_the_control_temperature_becomes_series_1_in_red_under_legend_line_y3) {
    Recording_Plot plot;
    Washer_Legend legend;
    Washer_Channel_Ticks ticks;
    ticks.Control_Temp = true;
    Update_Washer_Graph(plot, Cycle(10), ticks, legend);
    EXPECT_EQ(plot.Series_Value, (std::map<int, float>{{1, 1.0f}}));
    EXPECT_EQ(plot.Series_Color[1], 0xFFu);
    EXPECT_EQ(plot.Starting(QStringLiteral("axis")), QStringList{QStringLiteral("axis °C 10 0.0 ff 1 0")});
    EXPECT_TRUE(legend.Visible[2]);
    EXPECT_EQ(legend.Captions[2], QStringLiteral("Y1"));
    EXPECT_FALSE(legend.Visible[0]);
    EXPECT_EQ(plot.Area, 600);
}

TEST(Washer_Graph, only_the_recorder_temperature_or_the_basket_pressure_colour_their_axis_their_own) {
    // Each pair is a tick value and the single value axis it must produce; when one channel of a
    // group is ticked, the axis takes that channel's colour.
    for (const auto& [bits, axis] : {std::pair{2, "axis °C 10 0.0 a804aa 1 0"}, std::pair{8, "axis Bar 0.25 0.#0 1c8c31 2 0"},
                                     std::pair{4, "axis Bar 0.25 0.#0 ff0000 2 0"}}) {
        Recording_Plot plot;
        Washer_Legend legend;
        Update_Washer_Graph(plot, Cycle(10), Ticks(bits), legend);
        EXPECT_EQ(plot.Starting(QStringLiteral("axis")), QStringList{QString::fromUtf8(axis)}) << bits;
    }
}

TEST(Washer_Graph, only_the_conductivity_takes_600_and_its_own_axis_and_still_asks_for_the_mark) {
    Recording_Plot plot;
    Washer_Legend legend;
    Update_Washer_Graph(plot, Cycle(10), Ticks(16), legend);
    EXPECT_EQ(plot.Area, 600);
    EXPECT_EQ(plot.Starting(QStringLiteral("range")), QStringList{QStringLiteral("range 5 0 500")});
    EXPECT_EQ(plot.Starting(QStringLiteral("reference")), QStringList{QStringLiteral("reference 93 3 1")});
    EXPECT_EQ(legend.Visible, (std::array<bool, 5>{false, false, false, false, true}));
}

TEST(Washer_Graph, labels_a_case_does_not_set_keep_their_captions_hidden) {
    Washer_Legend legend;
    Recording_Plot plot;
    // Control temperature and impeller pressure alone take series 1 and 2, so legend lines Y3 and
    // Y4 are captioned Y1 and Y2.
    Update_Washer_Graph(plot, Cycle(10), Ticks(1 | 4), legend);  // control temperature and impeller alone
    EXPECT_EQ(legend.Captions[2], QStringLiteral("Y1"));
    EXPECT_EQ(legend.Captions[3], QStringLiteral("Y2"));
    Update_Washer_Graph(plot, Cycle(10), Ticks(2 | 8), legend);  // then the other two alone
    EXPECT_EQ(legend.Captions[0], QStringLiteral("Y1"));
    EXPECT_EQ(legend.Captions[1], QStringLiteral("Y2"));
    // Y3 and Y4 keep what the last redraw that showed them gave them.
    EXPECT_EQ(legend.Captions[2], QStringLiteral("Y1"));
    EXPECT_EQ(legend.Captions[3], QStringLiteral("Y2"));
    EXPECT_FALSE(legend.Visible[2]);
    EXPECT_FALSE(legend.Visible[3]);
}

TEST(Washer_Graph, nothing_ticked_or_too_few_samples_leave_the_plot_empty) {
    {
        Recording_Plot plot;
        Washer_Legend legend;
        Update_Washer_Graph(plot, Cycle(40), Ticks(0), legend);
        // With nothing ticked the plot is cleared and given only the base width of 100.
        EXPECT_EQ(plot.Calls, (QStringList{"clear", "area 100"}));
        EXPECT_EQ(legend.Visible, (std::array<bool, 5>{}));
    }
    {
        Recording_Plot plot;
        Washer_Legend legend;
        // Two samples are too few: the plot is only cleared, with no area, data or axes.
        Update_Washer_Graph(plot, Cycle(2), Ticks(31), legend);
        EXPECT_EQ(plot.Calls, QStringList{"clear"});
        // The legend follows the boxes even so.
        EXPECT_EQ(legend.Visible, (std::array<bool, 5>{true, true, true, true, true}));
    }
}

}  // namespace washer_graph_gtest
