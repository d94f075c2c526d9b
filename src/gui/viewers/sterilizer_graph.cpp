#include "gui/viewers/sterilizer_graph.h"

#include "gui/viewers/channel_colors.h"

namespace {

const QString kDegrees = QStringLiteral("\u00B0C");
const QString kBar = QStringLiteral("Bar");

void Set_Time_Axis_From(Plot_Operations& plot, int start_seconds) {
    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBgr_Time_Axis, QStringLiteral("TIME"),
                       Clock_Text(start_seconds, QStringLiteral("hh:mm:ss")));
}

void Set_Data(Plot_Operations& plot, int series, const Sterilizer_Cycle_State& cycle,
              const std::vector<float>& values) {
    plot.Set_Series_Data(series, cycle.Stored_Samples(), values, 0, 1);
}

}  // namespace

bool Has_Recorder(const Sterilizer_Cycle_State& cycle) { return cycle.File_Kind == 2 || cycle.File_Kind == 3; }

Graph_Channels Loaded_Channels(const Sterilizer_Cycle_State& cycle) {
    Graph_Channels channels;
    channels.Temp_Regist = channels.Press_Regist = Has_Recorder(cycle);
    return channels;
}

Graph_Legend Loaded_Legend(const Sterilizer_Cycle_State& cycle) {
    Graph_Legend legend;
    if (Has_Recorder(cycle)) {
        legend.Temp_Reg = {true, QStringLiteral("Y1")};
        legend.Press_Reg = {true, QStringLiteral("Y2")};
        legend.Temp_Contr = {true, QStringLiteral("Y3")};
        legend.Press_Contr = {true, QStringLiteral("Y4")};
    } else {
        legend.Temp_Reg.Shown = legend.Press_Reg.Shown = false;
        legend.Temp_Contr = {true, QStringLiteral("Y1")};
        legend.Press_Contr = {true, QStringLiteral("Y2")};
    }
    return legend;
}

void Set_Up_Sterilizer_Graph(Plot_Operations& plot, const Sterilizer_Cycle_State& cycle) {
    const bool recorder = Has_Recorder(cycle);
    if (recorder) {
        Set_Data(plot, 1, cycle, cycle.Tr_Values);
        Set_Data(plot, 2, cycle, cycle.Pr_Values);
        Set_Data(plot, 3, cycle, cycle.Tc_Values);
        Set_Data(plot, 4, cycle, cycle.Pc_Values);
    } else {
        Set_Data(plot, 1, cycle, cycle.Tc_Values);
        Set_Data(plot, 2, cycle, cycle.Pc_Values);
    }
    plot.Set_Axis_Range(1, 50, 150);
    if (cycle.File_Kind == 3)
        plot.Set_Axis_Range(2, 0, 4);
    else
        plot.Set_Axis_Range(2, -1, 3);
    Set_Time_Axis_From(plot, cycle.Time_Origin());
    plot.Set_Value_Axis(kDegrees, 10, QStringLiteral("0.0"), kBgr_Controller_Temperature, 1, recorder ? 3 : 0);
    plot.Set_Value_Axis(kBar, 0.25, QStringLiteral("0.#0"), kBgr_Controller_Pressure, 2, recorder ? 4 : 0);
    plot.Set_Reference_Line(cycle.Steril_Temperature, 3, 1);
    if (recorder) {
        plot.Set_Series_Color(1, kBgr_Recorder_Temperature);
        plot.Set_Series_Color(2, kBgr_Recorder_Pressure, 0);
        plot.Set_Series_Color(3, kBgr_Controller_Temperature);
        plot.Set_Series_Color(4, kBgr_Controller_Pressure, 0);
    } else {
        plot.Set_Series_Color(1, kBgr_Controller_Temperature);
        plot.Set_Series_Color(2, kBgr_Controller_Pressure, 0);
    }
}

namespace {

// One quantity (temperature or pressure): its two channels, the series numbers they take and how
// the graph shows them.
struct Quantity {
    bool Recorder_Ticked;
    bool Controller_Ticked;
    const std::vector<float>& Recorder_Values;
    const std::vector<float>& Controller_Values;
    int Series;        // 1 or 2; the controller channel takes Series + 2 when both are drawn
    Legend_Entry& Recorder_Entry;
    Legend_Entry& Controller_Entry;
    QString Unit;
    double Step;
    QString Format;
    std::uint32_t Recorder_Color;
    std::uint32_t Controller_Color;

    bool Any() const { return Recorder_Ticked || Controller_Ticked; }
    bool Both() const { return Recorder_Ticked && Controller_Ticked; }

    void Set_Legend() const {
        Recorder_Entry.Shown = Recorder_Ticked;
        Controller_Entry.Shown = Controller_Ticked;
        const QString first = QStringLiteral("Y%1").arg(Series);
        if (Both()) {
            Recorder_Entry.Caption = first;
            Controller_Entry.Caption = QStringLiteral("Y%1").arg(Series + 2);
        } else if (Controller_Ticked) {
            Controller_Entry.Caption = first;
        } else {
            Recorder_Entry.Caption = first;
        }
    }
    void Set_Data(Plot_Operations& plot, long long count) const {
        if (Both()) {
            plot.Set_Series_Data(Series, count, Recorder_Values, 0, 1);
            plot.Set_Series_Data(Series + 2, count, Controller_Values, 0, 1);
        } else if (Controller_Ticked) {
            plot.Set_Series_Data(Series, count, Controller_Values, 0, 1);
        } else if (Recorder_Ticked) {
            plot.Set_Series_Data(Series, count, Recorder_Values, 0, 1);
        }
    }
    void Set_Axis(Plot_Operations& plot) const {
        if (Both())
            plot.Set_Value_Axis(Unit, Step, Format, Controller_Color, Series, Series + 2);
        else if (Controller_Ticked)
            plot.Set_Value_Axis(Unit, Step, Format, Controller_Color, Series);
        else if (Recorder_Ticked)
            plot.Set_Value_Axis(Unit, Step, Format, Recorder_Color, Series);
    }
    void Set_Colors(Plot_Operations& plot) const {
        if (Both()) {
            plot.Set_Series_Color(Series, Recorder_Color);
            plot.Set_Series_Color(Series + 2, Controller_Color);
        } else if (Controller_Ticked) {
            plot.Set_Series_Color(Series, Controller_Color);
        } else if (Recorder_Ticked) {
            plot.Set_Series_Color(Series, Recorder_Color);
        }
    }
};

}  // namespace

void Redraw_Sterilizer_Graph(Plot_Operations& plot, const Sterilizer_Cycle_State& cycle,
                             const Graph_Channels& ticked, Graph_Legend& legend) {
    const Quantity temperature{ticked.Temp_Regist,        ticked.Temp_Contr,       cycle.Tr_Values,
                               cycle.Tc_Values,           1,                       legend.Temp_Reg,
                               legend.Temp_Contr,         kDegrees,                10,
                               QStringLiteral("0.0"),     kBgr_Recorder_Temperature, kBgr_Controller_Temperature};
    const Quantity pressure{ticked.Press_Regist,       ticked.Press_Contr,     cycle.Pr_Values,
                            cycle.Pc_Values,           2,                      legend.Press_Reg,
                            legend.Press_Contr,        kBar,                   0.25,
                            QStringLiteral("0.#0"),    kBgr_Recorder_Pressure, kBgr_Controller_Pressure};
    plot.Clear_Plot();
    temperature.Set_Legend();
    pressure.Set_Legend();
    if ((!temperature.Any() && !pressure.Any()) || cycle.Stored_Samples() < 2) return;

    const long long count = cycle.Stored_Samples();
    temperature.Set_Data(plot, count);
    pressure.Set_Data(plot, count);
    if (temperature.Any()) plot.Set_Axis_Range(1, 20, 140);
    if (pressure.Any()) plot.Set_Axis_Range(2, -1, 3);
    // Kind 3 samples begin at the first sample's own time, not the header's start time.
    Set_Time_Axis_From(plot, cycle.Time_Origin());
    temperature.Set_Axis(plot);
    pressure.Set_Axis(plot);
    plot.Set_Reference_Line(cycle.Steril_Temperature, 3, 1);
    temperature.Set_Colors(plot);
    pressure.Set_Colors(plot);
}
