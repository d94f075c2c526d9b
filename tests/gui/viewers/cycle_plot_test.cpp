/*
 * Qt Test cases for the cycle plot, at two levels. The Plot_Model cases check how series, value
 * axes, scales, the reference mark and the shown time are kept and derived, and which calls are
 * refused, returning 1 instead of 0. The CyclePlot cases fill a window, call Refresh, and inspect
 * the canvas it builds: axes, graphs, tick labels and items. Set_Up_Four_Channels works on any
 * Plot_Operations, so both levels are filled the way a sterilizer viewer fills them. cleanup
 * resets the number formats after each case, because one case changes the decimal separator.
 */
#include <QtTest>
#include <array>
#include <vector>

#include "core/common/formats.h"
#include "gui/common/colors.h"
#include "gui/common/twips.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/plot_canvas.h"
#include "gui/viewers/plot_model.h"
#include "support/qt_test_program.h"

namespace cycle_plot_test {

namespace {

// Colours are BGR integers with red in the low byte, so kRed is 0xFF and kBlue is 0xFF0000.
constexpr std::uint32_t kRed = 0xFF, kBlue = 0xFF0000, kPurple = 0xA804AA, kGreen = 0x1C8C31, kTeal = 0x808000;

// count values from `from` in steps of `step`. For example, Ramp(4, 10, 1) gives {10, 11, 12, 13}.
std::vector<float> Ramp(int count, float from, float step) {
    std::vector<float> values(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) values[static_cast<size_t>(k)] = from + step * static_cast<float>(k);
    return values;
}

// What a sterilizer viewer sets up for a file with recorder and controller channels.
void Set_Up_Four_Channels(Plot_Operations& plot, const std::vector<float>& temperatures,
                          const std::vector<float>& pressures, const QString& start) {
    // Series 1 and 3 get the temperatures and 2 and 4 the pressures. Only 1 and 2 get ranges. The
    // °C axis covers series 1 and 3 and the Bar axis covers 2 and 4, so 3 and 4 must borrow their
    // scales.
    const auto n = static_cast<long long>(temperatures.size());
    plot.Set_Series_Data(1, n, temperatures);
    plot.Set_Series_Data(2, n, pressures);
    plot.Set_Series_Data(3, n, temperatures);
    plot.Set_Series_Data(4, n, pressures);
    plot.Set_Axis_Range(1, 50, 150);
    plot.Set_Axis_Range(2, -1, 3);
    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBlue, QStringLiteral("TIME"), start);
    plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1, 3);
    plot.Set_Value_Axis(QStringLiteral("Bar"), 0.25, QStringLiteral("0.#0"), kBlue, 2, 4);
    plot.Set_Reference_Line(134, 3, 1);
    plot.Set_Series_Color(1, kPurple);
    plot.Set_Series_Color(2, kGreen, 0);
    plot.Set_Series_Color(3, kRed);
    plot.Set_Series_Color(4, kBlue, 0);
}

}  // namespace

class CyclePlotTest : public QObject {
    Q_OBJECT

private slots:
    // Reset_Formats undoes the decimal separator that axis_numbers_follow_their_format changes, so
    // later cases see the default.
    void cleanup() { Reset_Formats(); }
    void bgr_values_become_their_colours();
    void series_outside_1_to_5_are_refused_and_change_nothing();
    void a_count_beyond_the_values_takes_only_the_values_there_are();
    void clearing_removes_series_scales_axes_and_mark();
    void a_series_drawn_on_another_series_axis_takes_that_scale();
    void a_later_axis_takes_a_series_over_from_an_earlier_one();
    void a_series_without_any_scale_is_scaled_to_its_values();
    void the_reference_mark_is_kept_at_zero_and_shows_only_with_its_axis();
    void axis_numbers_follow_their_format();
    void clock_texts_wrap_at_midnight_both_ways();
    void an_unreadable_start_time_is_reported_and_starts_at_midnight();
    void the_shown_time_is_the_whole_cycle_until_zoomed_and_again_after_new_data();
    void the_window_stacks_the_value_axes_at_the_left_in_their_colours();
    void the_window_labels_times_of_day_every_120_s_across_midnight();
    void the_window_draws_the_reference_mark_only_while_its_axis_shows();
    void the_axis_area_width_gives_the_axes_at_least_that_room();
    void crowded_labels_are_thinned_to_multiples_of_the_step();
};

// Bgr_Color swaps the low and high bytes. For example, 0x1C8C31 becomes red 0x31, green 0x8C and
// blue 0x1C.
void CyclePlotTest::bgr_values_become_their_colours() {
    QCOMPARE(Bgr_Color(kRed), QColor(0xFF, 0, 0));
    QCOMPARE(Bgr_Color(kBlue), QColor(0, 0, 0xFF));
    QCOMPARE(Bgr_Color(kPurple), QColor(0xAA, 0x04, 0xA8));
    QCOMPARE(Bgr_Color(kGreen), QColor(0x31, 0x8C, 0x1C));
    QCOMPARE(Bgr_Color(0x8000000F), QColor(0x0F, 0, 0));  // a system colour's flag bit is not a colour
}

// Series 0, 6 and -1 are refused with 1 by every setter and leave no series behind. Series 5 is
// the highest that is accepted and returns 0.
void CyclePlotTest::series_outside_1_to_5_are_refused_and_change_nothing() {
    Plot_Model model;
    const std::vector<float> values = Ramp(10, 1, 1);
    for (int series : {0, 6, -1}) {
        QCOMPARE(model.Set_Series_Data(series, 10, values), 1);
        QCOMPARE(model.Set_Series_Color(series, kRed), 1);
        QCOMPARE(model.Set_Axis_Range(series, 0, 1), 1);
        QCOMPARE(model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0"), kRed, series), 1);
        QCOMPARE(model.Set_Reference_Line(1, 3, series), 1);
        QVERIFY(model.Series(series) == nullptr);
    }
    // One bad series among the axis' series refuses the whole axis, so no value axis exists
    // afterwards.
    QCOMPARE(model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0"), kRed, 1, 6), 1);
    QVERIFY(!model.Has_Data());
    QVERIFY(model.Value_Axes().empty());
    QVERIFY(!model.Reference_Line().Set);
    QCOMPARE(model.Set_Series_Data(5, 10, values), 0);
    QCOMPARE(model.Series(5)->Values.size(), size_t(10));
}

// A count of 9 over 4 values still stores the 4 but returns 1. A count of 3 stores {10, 11, 12}
// and returns 0. A negative count returns 1 and leaves series 1 empty, replacing its earlier
// values.
void CyclePlotTest::a_count_beyond_the_values_takes_only_the_values_there_are() {
    Plot_Model model;
    const std::vector<float> values = Ramp(4, 10, 1);
    QCOMPARE(model.Set_Series_Data(1, 9, values), 1);
    QCOMPARE(model.Series(1)->Values, values);
    QCOMPARE(model.Set_Series_Data(2, 3, values), 0);
    QCOMPARE(model.Series(2)->Values, (std::vector<float>{10, 11, 12}));
    QCOMPARE(model.Set_Series_Data(1, -5, values), 1);
    QVERIFY(!model.Series(1)->Has_Data());
}

// Every series loses its data, range and colour, and the time axis, mark and zoom all go. Only the
// axis area width survives.
void CyclePlotTest::clearing_removes_series_scales_axes_and_mark() {
    Plot_Model model;
    const std::vector<float> values = Ramp(30, 100, 1);
    model.Axis_Area_Width(1100);
    Set_Up_Four_Channels(model, values, Ramp(30, 0, 0.1f), QStringLiteral("10:00:00"));
    model.Show_Time(5, 10);
    model.Clear_Plot();
    QVERIFY(!model.Has_Data());
    for (int n = 1; n <= kPlot_Series_Count; ++n) {
        QVERIFY(!model.Range(n));
        QCOMPARE(model.Series(n)->Color, 0u);
    }
    QVERIFY(model.Value_Axes().empty());
    QVERIFY(!model.Time_Axis().Set);
    QVERIFY(!model.Reference_Line().Set);
    QCOMPARE(model.Shown_Time().Maximum, 0.0);
    QCOMPARE(model.Axis_Area_Width(), 1100);  // a property of the control, set apart from the drawing
}

// Series 3 shares series 1's axis, so its scale is 50..150. Series 4 takes -1..3 from series 2.
void CyclePlotTest::a_series_drawn_on_another_series_axis_takes_that_scale() {
    Plot_Model model;
    Set_Up_Four_Channels(model, Ramp(30, 100, 1), Ramp(30, 0, 0.1f), QStringLiteral("10:00:00"));
    QCOMPARE(model.Axis_Of(3), model.Axis_Of(1));
    QCOMPARE(model.Scale_Of(3).Minimum, 50.0);
    QCOMPARE(model.Scale_Of(3).Maximum, 150.0);
    QCOMPARE(model.Scale_Of(4).Minimum, -1.0);
    QCOMPARE(model.Scale_Of(4).Maximum, 3.0);
    // The axis' first series owns the scale even when the second had one of its own.
    model.Set_Axis_Range(3, 0, 10);
    QCOMPARE(model.Scale_Of(3).Maximum, 150.0);
}

// The purple axis takes series 1 from the red one, leaving the red one with series 3. The blue
// axis then takes series 3, so the emptied red axis is dropped and the count stays at two.
void CyclePlotTest::a_later_axis_takes_a_series_over_from_an_earlier_one() {
    Plot_Model model;
    model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1, 3);
    model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kPurple, 1);
    QCOMPARE(model.Value_Axes().size(), size_t(2));
    QCOMPARE(model.Axis_Of(1)->Color, kPurple);
    QCOMPARE(model.Axis_Of(3)->Color, kRed);
    model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kBlue, 3);
    QCOMPARE(model.Value_Axes().size(), size_t(2));  // the emptied axis is gone
    QCOMPARE(model.Axis_Of(3)->Color, kBlue);
}

// With no range on any axis, the scale is the values' own minimum and maximum: {4, 9, 2} gives
// 2..9. Equal values are widened by one each way: {7, 7} gives 6..8.
void CyclePlotTest::a_series_without_any_scale_is_scaled_to_its_values() {
    Plot_Model model;
    const std::vector<float> values{4, 9, 2};
    model.Set_Series_Data(5, 3, values);
    QCOMPARE(model.Scale_Of(5).Minimum, 2.0);
    QCOMPARE(model.Scale_Of(5).Maximum, 9.0);
    const std::vector<float> flat{7, 7};
    model.Set_Series_Data(4, 2, flat);
    QCOMPARE(model.Scale_Of(4).Minimum, 6.0);
    QCOMPARE(model.Scale_Of(4).Maximum, 8.0);
}

// A mark at 0 still counts as set and returns 0. It shows only once some value axis covers series
// 1.
void CyclePlotTest::the_reference_mark_is_kept_at_zero_and_shows_only_with_its_axis() {
    Plot_Model model;
    QCOMPARE(model.Set_Reference_Line(0, 3, 1), 0);
    QVERIFY(model.Reference_Line().Set);
    QCOMPARE(model.Reference_Line().Value, 0.0);
    QVERIFY(!model.Reference_Shown());
    // A washer redraw with only the conductivity ticked: axis 5 shows, the mark's scale does not.
    model.Set_Value_Axis(QStringLiteral("uS"), 50, QStringLiteral("0"), kTeal, 5);
    QVERIFY(!model.Reference_Shown());
    model.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1);
    QVERIFY(model.Reference_Shown());
}

// "0.#0" keeps two decimals (-1 gives -1.00) and "0.##" drops trailing zeros (2 gives 2). A tiny
// negative value prints as 0.00 with no sign. The separator comes from Set_Decimal_Separator.
void CyclePlotTest::axis_numbers_follow_their_format() {
    const struct {
        double value;
        const char* format;
        const char* separator;
        const char* text;
    } cases[] = {
        {50, "0.0", ".", "50.0"},       {150, "0.0", ".", "150.0"},   {0.25, "0.#0", ".", "0.25"},
        {-1, "0.#0", ".", "-1.00"},     {2.5, "0.#0", ".", "2.50"},   {500, "0", ".", "500"},
        {1.5, "0.##", ".", "1.5"},      {2, "0.##", ".", "2"},        {-1e-17, "0.#0", ".", "0.00"},
        {0.75, "0.#0", ",", "0,75"},    {95, "0.0", ",", "95,0"},     {7, "00", ".", "07"},
    };
    for (const auto& c : cases) {
        Set_Decimal_Separator(QString::fromLatin1(c.separator));
        QCOMPARE(Axis_Number_Text(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.text));
    }
}

void CyclePlotTest::clock_texts_wrap_at_midnight_both_ways() {
    const QString format = QStringLiteral("hh:mm:ss");
    QCOMPARE(Clock_Text(10 * 3600 + 5 * 60 + 7, format), QStringLiteral("10:05:07"));
    QCOMPARE(Clock_Text(86399 + 2, format), QStringLiteral("00:00:01"));
    QCOMPARE(Clock_Text(-1, format), QStringLiteral("23:59:59"));
    QCOMPARE(Clock_Text(2 * 86400 + 60, format), QStringLiteral("00:01:00"));
    QCOMPARE(Clock_Text(59.6, QStringLiteral("hh:mm")), QStringLiteral("00:01"));
    QCOMPARE(Clock_Seconds(QStringLiteral("8:05:03")), std::optional<int>(8 * 3600 + 5 * 60 + 3));
    QCOMPARE(Clock_Seconds(QStringLiteral("23:59:59")), std::optional<int>(86399));
    for (const char* bad : {"25:00:00", "", "10:61:00", "ten"}) QVERIFY(!Clock_Seconds(QString::fromLatin1(bad)));
}

// An unreadable start returns 1 but still sets the axis, starting it at second 0. A readable start
// returns 0 and sets the start, the tick and the colour.
void CyclePlotTest::an_unreadable_start_time_is_reported_and_starts_at_midnight() {
    Plot_Model model;
    QCOMPARE(model.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBlue, QStringLiteral("TIME"),
                                 QStringLiteral("??")),
             1);
    QVERIFY(model.Time_Axis().Set);
    QCOMPARE(model.Time_Axis().Start_Seconds, 0);
    QCOMPARE(model.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBlue, QStringLiteral("TIME"),
                                 QStringLiteral("09:30:00")),
             0);
    QCOMPARE(model.Time_Axis().Start_Seconds, 9 * 3600 + 30 * 60);
    QCOMPARE(model.Time_Axis().Tick_Seconds, 120);
    QCOMPARE(model.Time_Axis().Color, kBlue);
}

// Series 2's times start at 100 in steps of 2, so its last time is 100 + 299 × 2 = 698. The shown
// time spans every series, 0..698. A zoom narrows it, a reversed zoom is ignored, and new data
// restores the whole span.
void CyclePlotTest::the_shown_time_is_the_whole_cycle_until_zoomed_and_again_after_new_data() {
    Plot_Model model;
    const std::vector<float> values = Ramp(600, 20, 0.1f);
    model.Set_Series_Data(1, 600, values);
    model.Set_Series_Data(2, 300, values, 100, 2);  // 100, 102, ... 698
    QCOMPARE(model.Shown_Time().Minimum, 0.0);
    QCOMPARE(model.Shown_Time().Maximum, 698.0);
    model.Show_Time(60, 180);
    QCOMPARE(model.Shown_Time().Minimum, 60.0);
    QCOMPARE(model.Shown_Time().Maximum, 180.0);
    model.Show_Time(200, 100);  // no time at all: ignored
    QCOMPARE(model.Shown_Time().Maximum, 180.0);
    model.Set_Series_Data(1, 600, values);
    QCOMPARE(model.Shown_Time().Maximum, 698.0);
}

// Four series give only two value axes. The graphs follow the series order, so graph 0 is series 1
// in purple and graph 3 is series 4 in blue, each on its own series' axis.
void CyclePlotTest::the_window_stacks_the_value_axes_at_the_left_in_their_colours() {
    CyclePlot plot;
    plot.resize(900, 500);
    Set_Up_Four_Channels(plot, Ramp(1200, 60, 0.06f), Ramp(1200, -0.9f, 0.003f), QStringLiteral("10:00:00"));
    plot.Refresh();
    const QList<QCPAxis*> axes = plot.Canvas()->Value_Axes();
    QCOMPARE(axes.size(), 2);
    QCOMPARE(axes[0]->label(), QStringLiteral("°C"));
    QCOMPARE(axes[0]->basePen().color(), QColor(Qt::red));
    QCOMPARE(axes[1]->label(), QStringLiteral("Bar"));
    QCOMPARE(axes[1]->tickLabelColor(), QColor(Qt::blue));
    QVERIFY(axes[1]->offset() > axes[0]->offset());  // the pressure scale outside the temperature scale
    QCOMPARE(axes[0]->range().lower, 50.0);
    QCOMPARE(axes[0]->range().upper, 150.0);
    QVERIFY(axes[0]->tickVectorLabels().contains(QStringLiteral("130.0")));
    QVERIFY(axes[1]->tickVectorLabels().contains(QStringLiteral("-1.00")));
    // Curves: series 1 on the temperature scale in purple, series 4 on the pressure scale in blue.
    QCOMPARE(plot.Canvas()->graphCount(), 4);
    QCOMPARE(plot.Canvas()->graph(0)->pen().color(), QColor(0xAA, 0x04, 0xA8));
    QCOMPARE(plot.Canvas()->graph(0)->valueAxis(), axes[0]);
    QCOMPARE(plot.Canvas()->graph(3)->pen().color(), QColor(Qt::blue));
    QCOMPARE(plot.Canvas()->graph(3)->valueAxis(), axes[1]);
    QCOMPARE(plot.Canvas()->graph(2)->dataCount(), 1200);
    // For a person to look at, when VORANDEL_KEEP_PRINTOUTS names a folder.
    if (const QString folder = qEnvironmentVariable("VORANDEL_KEEP_PRINTOUTS"); !folder.isEmpty())
        plot.grab().save(QDir(folder).filePath(QStringLiteral("window.png")));
}

// The start is 23:57:00 and ticks fall on clock multiples of 120 s. The first is therefore second
// 60 (23:58:00), then 00:00:00 across midnight. Samples 0..599 end the labels at second 540
// (00:06:00).
void CyclePlotTest::the_window_labels_times_of_day_every_120_s_across_midnight() {
    CyclePlot plot;
    plot.resize(1200, 500);
    const std::vector<float> values = Ramp(600, 100, 0.01f);
    plot.Set_Series_Data(1, 600, values);
    plot.Set_Axis_Range(1, 50, 150);
    plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1);
    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBlue, QStringLiteral("TIME"),
                       QStringLiteral("23:57:00"));
    plot.Refresh();
    QCPAxis* time = plot.Canvas()->Time_Axis();
    QCOMPARE(time->label(), QStringLiteral("Time"));
    QCOMPARE(time->tickVectorLabels(), (QVector<QString>{"23:58:00", "00:00:00", "00:02:00", "00:04:00", "00:06:00"}));
    QCOMPARE(time->tickVector().front(), 60.0);  // second 60 after 23:57:00
    QCOMPARE(time->tickVector()[1] - time->tickVector()[0], 120.0);
    QVERIFY(!plot.Canvas()->Time_Labels_Upright());
}

// The mark is one straight line at y = 93 on the first value axis, the °C one that covers series
// 1.
void CyclePlotTest::the_window_draws_the_reference_mark_only_while_its_axis_shows() {
    CyclePlot plot;
    plot.resize(900, 500);
    const std::vector<float> values = Ramp(300, 10, 1);
    plot.Set_Series_Data(1, 300, values);
    plot.Set_Series_Data(5, 300, values);
    plot.Set_Axis_Range(1, 0, 100);
    plot.Set_Axis_Range(5, 0, 500);
    plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1);
    plot.Set_Value_Axis(QStringLiteral("uS"), 50, QStringLiteral("0"), kTeal, 5);
    plot.Set_Reference_Line(93, 3, 1);
    plot.Refresh();
    QCOMPARE(plot.Canvas()->itemCount(), 1);
    auto* line = qobject_cast<QCPItemStraightLine*>(plot.Canvas()->item(0));
    QVERIFY(line);
    QCOMPARE(line->point1->coords().y(), 93.0);
    QCOMPARE(line->point1->valueAxis(), plot.Canvas()->Value_Axes().front());

    // Only the conductivity shown: the mark is still set but not drawn.
    plot.Clear_Plot();
    plot.Set_Series_Data(5, 300, values);
    plot.Set_Axis_Range(5, 0, 500);
    plot.Set_Value_Axis(QStringLiteral("uS"), 50, QStringLiteral("0"), kTeal, 5);
    plot.Set_Reference_Line(93, 3, 1);
    plot.Refresh();
    QVERIFY(plot.Model().Reference_Line().Set);
    QCOMPARE(plot.Canvas()->itemCount(), 0);
    QCOMPARE(plot.Canvas()->Value_Axes().size(), 1);
}

// The left edge of the axis rectangle is the larger of what the axes need and the set width
// converted with To_Pixels.
void CyclePlotTest::the_axis_area_width_gives_the_axes_at_least_that_room() {
    CyclePlot plot;
    plot.resize(900, 500);
    const std::vector<float> values = Ramp(300, 10, 1);
    plot.Set_Series_Data(1, 300, values);
    plot.Set_Value_Axis(QStringLiteral("°C"), 10, QStringLiteral("0.0"), kRed, 1);
    plot.Refresh();
    const int needed = plot.Canvas()->axisRect()->left();
    plot.Axis_Area_Width(1600);  // 100 + 500 for each of three axes
    plot.Refresh();
    QCOMPARE(plot.Canvas()->axisRect()->left(), std::max(needed, To_Pixels(1600)));
    QVERIFY(plot.Canvas()->axisRect()->left() > needed);
}

// A full 0.25-bar step from -1 to 3 would give 17 ticks. Fewer must remain, at a step that is a
// larger multiple of 0.25. Over 10800 s, the time step must be a larger multiple of 120, and every
// label must fall on that step. An unreadable label counts as 1, so it fails.
void CyclePlotTest::crowded_labels_are_thinned_to_multiples_of_the_step() {
    CyclePlot plot;
    plot.resize(400, 160);  // a small window: -1 to 3 bar in steps of 0.25 would overlap
    const std::vector<float> values = Ramp(10800, 0, 0.0003f);
    plot.Set_Series_Data(2, 10800, values);
    plot.Set_Axis_Range(2, -1, 3);
    plot.Set_Value_Axis(QStringLiteral("Bar"), 0.25, QStringLiteral("0.#0"), kBlue, 2);
    plot.Set_Time_Axis(QStringLiteral("Time"), 120, QStringLiteral("hh:mm:ss"), kBlue, QStringLiteral("TIME"),
                       QStringLiteral("08:00:00"));
    plot.Refresh();
    const QVector<double> bars = plot.Canvas()->Value_Axes().front()->tickVector();
    QVERIFY(bars.size() >= 2 && bars.size() < 17);
    const double bar_step = bars[1] - bars[0];
    QVERIFY(bar_step > 0.25 && std::fmod(bar_step, 0.25) < 1e-9);
    const QVector<double> times = plot.Canvas()->Time_Axis()->tickVector();
    QVERIFY(times.size() >= 2);
    const double time_step = times[1] - times[0];
    QVERIFY(time_step > 120 && std::fmod(time_step, 120) == 0);
    for (const QString& label : plot.Canvas()->Time_Axis()->tickVectorLabels())
        QVERIFY2(Clock_Seconds(label).value_or(1) % static_cast<int>(time_step) == 0, qPrintable(label));
}

// Registers the class under "cycle_plot", the first argument the shared test program takes to run
// it.
VORANDEL_QT_TEST(CyclePlotTest, "cycle_plot")

}  // namespace cycle_plot_test

#include "cycle_plot_test.moc"
