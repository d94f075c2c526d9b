/*
 * Checks how the sterilizer graph is set up on load and rebuilt on redraw by recording each call
 * on a fake plot as a line of text and comparing those lines. A small cycle of constant samples is
 * built for each file kind. The recorder names each data array by its address, so it must hold the
 * very cycle the graph reads. Load and redraw tests compare series numbers, axes, colours, the
 * time start, the reference line and the legend for the channels present or ticked.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "gui/viewers/channel_colors.h"
#include "gui/viewers/sterilizer_graph.h"

namespace sterilizer_graph_gtest {

namespace {

// Records every plot call as a line, values named by the array they came from.
class Recording_Plot final : public Plot_Operations {
public:
    // Keeps a reference to the cycle, so the cycle must outlive the recorder.
    explicit Recording_Plot(const Sterilizer_Cycle_State& cycle) : cycle_(cycle) {}
    QStringList Calls;

    void Clear_Plot() override { Calls << QStringLiteral("clear"); }
    // Each call is logged and reports 0, so the graph code never sees a plot failure.
    int Set_Series_Data(int series, long long count, std::span<const float> values, double first, double per) override {
        Calls << QStringLiteral("data %1 %2 %3 %4 %5").arg(series).arg(count).arg(Array_Name(values)).arg(first).arg(per);
        return 0;
    }
    int Set_Series_Color(int series, std::uint32_t bgr, int) override {
        Calls << QStringLiteral("color %1 %2").arg(series).arg(bgr, 6, 16, QChar(u'0'));
        return 0;
    }
    int Set_Axis_Range(int series, double minimum, double maximum) override {
        Calls << QStringLiteral("range %1 %2 %3").arg(series).arg(minimum).arg(maximum);
        return 0;
    }
    int Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                       int second) override {
        Calls << QStringLiteral("axis %1 %2 %3 %4 %5 %6")
                     .arg(unit)
                     .arg(step)
                     .arg(format)
                     .arg(bgr, 6, 16, QChar(u'0'))
                     .arg(series)
                     .arg(second);
        return 0;
    }
    int Set_Time_Axis(const QString& title, int tick, const QString& format, std::uint32_t bgr, const QString& kind,
                      const QString& start) override {
        Calls << QStringLiteral("time %1 %2 %3 %4 %5 %6").arg(title).arg(tick).arg(format).arg(bgr, 6, 16, QChar(u'0')).arg(kind, start);
        return 0;
    }
    int Set_Reference_Line(double value, int style, int series) override {
        Calls << QStringLiteral("reference %1 %2 %3").arg(value).arg(style).arg(series);
        return 0;
    }
    void Axis_Area_Width(int) override {}

    // The pattern is anchored, so "data" matches only lines that begin with it.
    QStringList Starting(const QString& prefix) const { return Calls.filter(QRegularExpression(u'^' + prefix)); }

private:
    // Pointers are compared, not contents, because every array holds the same values and could not
    // be told apart otherwise.
    QString Array_Name(std::span<const float> values) const {
        if (values.data() == cycle_.Tc_Values.data()) return QStringLiteral("Tc");
        if (values.data() == cycle_.Pc_Values.data()) return QStringLiteral("Pc");
        if (values.data() == cycle_.Tr_Values.data()) return QStringLiteral("Tr");
        if (values.data() == cycle_.Pr_Values.data()) return QStringLiteral("Pr");
        return QStringLiteral("?");
    }
    const Sterilizer_Cycle_State& cycle_;
};

// The time axis of kind 3 is expected to start 5 seconds later, at the first sample; the other
// kinds start at the cycle start.
Sterilizer_Cycle_State Cycle(int kind, int samples = 10) {
    Sterilizer_Cycle_State cycle;
    cycle.File_Kind = kind;
    cycle.Cycle_Start_Time = 10 * 3600;           // 10:00:00
    cycle.First_Sample_Time = 10 * 3600 + 5;      // 5 s later, as a ".QD" file may begin
    cycle.Steril_Temperature = 134;
    // Sample_Count is set one above the array length; with the default 10, every data call carries
    // a count of 10.
    cycle.Sample_Count = samples + 1;
    for (auto* values : {&cycle.Tc_Values, &cycle.Pc_Values, &cycle.Tr_Values, &cycle.Pr_Values})
        values->assign(samples, 1.0f);
    return cycle;
}

QString Legend_Text(const Graph_Legend& legend) {
    // A hidden entry prints as "-", in the order recorder T, recorder P, controller T, controller
    // P.
    const auto entry = [](const Legend_Entry& e) { return e.Shown ? e.Caption : QStringLiteral("-"); };
    return QStringList{entry(legend.Temp_Reg), entry(legend.Press_Reg), entry(legend.Temp_Contr), entry(legend.Press_Contr)}
        .join(u' ');
}

}  // namespace

// Kind 1 has only controller channels: Tc and Pc become series 1 and 2, the reference line sits at
// 134 on series 1, and the time starts at 10:00:00 although the first sample is at 10:00:05.
TEST(SterilizerGraph, LoadOfAKindOneFileDrawsTheControllerChannelsAsSeriesOneAndTwo) {
    const Sterilizer_Cycle_State cycle = Cycle(1);
    Recording_Plot plot(cycle);
    Set_Up_Sterilizer_Graph(plot, cycle);
    EXPECT_EQ(plot.Calls, (QStringList{
                              "data 1 10 Tc 0 1", "data 2 10 Pc 0 1", "range 1 50 150", "range 2 -1 3",
                              "time Time 120 hh:mm:ss ff0000 TIME 10:00:00", "axis °C 10 0.0 0000ff 1 0",
                              "axis Bar 0.25 0.#0 ff0000 2 0", "reference 134 3 1", "color 1 0000ff", "color 2 ff0000",
                          }));
    EXPECT_EQ(Legend_Text(Loaded_Legend(cycle)), "- - Y1 Y2");
    const Graph_Channels boxes = Loaded_Channels(cycle);
    EXPECT_FALSE(boxes.Temp_Regist || boxes.Press_Regist);
}

TEST(SterilizerGraph, LoadWithRecorderPutsTheRecorderFirstAndAKindThreeFileStartsAtItsFirstSample) {
    // Kinds 2 and 3 put the recorder first as series 1 and 2 and the controller as 3 and 4. Kind 3
    // alone changes the pressure range to 0..4 and starts the time at the first sample.
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        const Sterilizer_Cycle_State cycle = Cycle(kind);
        Recording_Plot plot(cycle);
        Set_Up_Sterilizer_Graph(plot, cycle);
        EXPECT_EQ(plot.Starting("data"),
                  (QStringList{"data 1 10 Tr 0 1", "data 2 10 Pr 0 1", "data 3 10 Tc 0 1", "data 4 10 Pc 0 1"}));
        EXPECT_EQ(plot.Starting("range"), (QStringList{"range 1 50 150", kind == 3 ? "range 2 0 4" : "range 2 -1 3"}));
        EXPECT_EQ(plot.Starting("time"),
                  QStringList{kind == 3 ? "time Time 120 hh:mm:ss ff0000 TIME 10:00:05"
                                        : "time Time 120 hh:mm:ss ff0000 TIME 10:00:00"});
        // Series 1 is passed with second 3 and series 2 with second 4, where kind 1 passes 0.
        EXPECT_EQ(plot.Starting("axis"), (QStringList{"axis °C 10 0.0 0000ff 1 3", "axis Bar 0.25 0.#0 ff0000 2 4"}));
        EXPECT_EQ(plot.Starting("color"),
                  (QStringList{"color 1 a804aa", "color 2 1c8c31", "color 3 0000ff", "color 4 ff0000"}));
        EXPECT_EQ(Legend_Text(Loaded_Legend(cycle)), "Y1 Y2 Y3 Y4");
        const Graph_Channels boxes = Loaded_Channels(cycle);
        EXPECT_TRUE(boxes.Temp_Regist && boxes.Press_Regist && boxes.Temp_Contr && boxes.Press_Contr);
    }
}

TEST(SterilizerGraph, RedrawGivesTheTickedChannelsTheirSeriesColoursAxesAndLegend) {
    // Redraw numbers the ticked channels from series 1. In the first case Tr becomes 1 and Pc 2,
    // each axis takes its series' colour, and the legend shows Y1 and Y2 in the recorder T and
    // controller P slots.
    const struct {
        const char* name;
        Graph_Channels ticked;
        QStringList data, axes, colors;
        QString legend;  // recorder T, recorder P, controller T, controller P; "-" hidden
    } cases[] = {
        {"recorder temperature and controller pressure",
         {false, true, true, false},
         {"data 1 10 Tr 0 1", "data 2 10 Pc 0 1"},
         {"axis °C 10 0.0 a804aa 1 0", "axis Bar 0.25 0.#0 ff0000 2 0"},
         {"color 1 a804aa", "color 2 ff0000"},
         "Y1 - - Y2"},
        {"all four",
         {true, true, true, true},
         {"data 1 10 Tr 0 1", "data 3 10 Tc 0 1", "data 2 10 Pr 0 1", "data 4 10 Pc 0 1"},
         {"axis °C 10 0.0 0000ff 1 3", "axis Bar 0.25 0.#0 ff0000 2 4"},
         {"color 1 a804aa", "color 3 0000ff", "color 2 1c8c31", "color 4 ff0000"},
         "Y1 Y2 Y3 Y4"},
        {"controller temperature and recorder pressure",
         {true, false, false, true},
         {"data 1 10 Tc 0 1", "data 2 10 Pr 0 1"},
         {"axis °C 10 0.0 0000ff 1 0", "axis Bar 0.25 0.#0 1c8c31 2 0"},
         {"color 1 0000ff", "color 2 1c8c31"},
         "- Y2 Y1 -"},
        {"temperatures only",
         {true, false, true, false},
         {"data 1 10 Tr 0 1", "data 3 10 Tc 0 1"},
         {"axis °C 10 0.0 0000ff 1 3"},
         {"color 1 a804aa", "color 3 0000ff"},
         "Y1 - Y3 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sterilizer_Cycle_State cycle = Cycle(2);
        Recording_Plot plot(cycle);
        Graph_Legend legend = Loaded_Legend(cycle);
        Redraw_Sterilizer_Graph(plot, cycle, c.ticked, legend);
        // Redraw always clears the plot before drawing.
        EXPECT_EQ(plot.Calls.first(), "clear");
        EXPECT_EQ(plot.Starting("data"), c.data);
        EXPECT_EQ(plot.Starting("axis"), c.axes);
        EXPECT_EQ(plot.Starting("color"), c.colors);
        EXPECT_EQ(Legend_Text(legend), c.legend);
        QStringList ranges;
        // Redraw uses a temperature range of 20..140, unlike 50..150 at load, and sets each range
        // only when one of its channels is ticked.
        if (c.ticked.Temp_Contr || c.ticked.Temp_Regist) ranges << "range 1 20 140";
        if (c.ticked.Press_Contr || c.ticked.Press_Regist) ranges << "range 2 -1 3";
        EXPECT_EQ(plot.Starting("range"), ranges);
        // The reference line is drawn in every case at the sterilizing temperature on series 1.
        EXPECT_EQ(plot.Starting("reference"), QStringList{"reference 134 3 1"});
    }
}

TEST(SterilizerGraph, RedrawWithNothingTickedLeavesTheGraphEmptyAndTheLegendHidden) {
    const Sterilizer_Cycle_State cycle = Cycle(2);
    Recording_Plot plot(cycle);
    Graph_Legend legend = Loaded_Legend(cycle);
    Redraw_Sterilizer_Graph(plot, cycle, {false, false, false, false}, legend);
    // With nothing ticked, only the clear is made and every legend entry is hidden.
    EXPECT_EQ(plot.Calls, QStringList{"clear"});
    EXPECT_EQ(Legend_Text(legend), "- - - -");
}

TEST(SterilizerGraph, RedrawOfAKindThreeFileKeepsTheTimeOfItsFirstSample) {
    for (const int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        const Sterilizer_Cycle_State cycle = Cycle(kind);
        Recording_Plot plot(cycle);
        Graph_Legend legend = Loaded_Legend(cycle);
        // Redraw with the loaded ticks repeats the time start chosen at load for each kind.
        Redraw_Sterilizer_Graph(plot, cycle, Loaded_Channels(cycle), legend);
        EXPECT_EQ(plot.Starting("time"), QStringList{QStringLiteral("time Time 120 hh:mm:ss ff0000 TIME %1")
                                                         .arg(kind == 3 ? "10:00:05" : "10:00:00")});
    }
}

TEST(SterilizerGraph, WithoutSterilizingTemperatureTheReferenceLineStandsAtZero) {
    Sterilizer_Cycle_State cycle = Cycle(2);
    // A zero sterilizing temperature is still drawn, as a line at 0, both at load and on redraw.
    cycle.Steril_Temperature = 0;
    Recording_Plot load(cycle);
    Set_Up_Sterilizer_Graph(load, cycle);
    EXPECT_EQ(load.Starting("reference"), QStringList{"reference 0 3 1"});
    Recording_Plot redraw(cycle);
    Graph_Legend legend = Loaded_Legend(cycle);
    Redraw_Sterilizer_Graph(redraw, cycle, Loaded_Channels(cycle), legend);
    EXPECT_EQ(redraw.Starting("reference"), QStringList{"reference 0 3 1"});
}

TEST(SterilizerGraph, RedrawOfACycleWithOneSampleDrawsNothing) {
    // One array value, with Sample_Count 2, gives a clear and nothing else, while the legend keeps
    // its loaded entries.
    const Sterilizer_Cycle_State cycle = Cycle(2, 1);
    Recording_Plot plot(cycle);
    Graph_Legend legend = Loaded_Legend(cycle);
    Redraw_Sterilizer_Graph(plot, cycle, Loaded_Channels(cycle), legend);
    EXPECT_EQ(plot.Calls, QStringList{"clear"});
    EXPECT_EQ(Legend_Text(legend), "Y1 Y2 Y3 Y4");
}

}  // namespace sterilizer_graph_gtest
