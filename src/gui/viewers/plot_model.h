#pragma once
// What a cycle graph holds, apart from any widget: up to five curves of one value per second, their
// value scales and axes, the time axis as time of day, and one reference mark. The window draws it
// and every printed page draws a fresh plot of it, so the screen and the paper never disagree.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr int kPlot_Series_Count = 5;  // series are numbered 1 to 5
inline constexpr int kSeconds_Per_Day = 86400;

struct Plot_Series {
    std::vector<float> Values;  // element k stands at second First_Second + k * Seconds_Per_Sample
    double First_Second = 0;
    double Seconds_Per_Sample = 1;
    std::uint32_t Color = 0;  // BGR
    bool Has_Data() const { return !Values.empty(); }
    double Last_Second() const { return First_Second + (static_cast<double>(Values.size()) - 1) * Seconds_Per_Sample; }
};

struct Plot_Range {
    double Minimum = 0;
    double Maximum = 0;
};

// A vertical axis: its first series owns the scale, the others are drawn on the same scale.
struct Plot_Value_Axis {
    QString Unit;
    double Step = 0;
    QString Format;  // "0", "0.0", "0.#0": zeros are digits always written, "#" digits written when not 0
    std::uint32_t Color = 0;
    std::vector<int> Series;
};

struct Plot_Time_Axis {
    bool Set = false;
    QString Title;
    int Tick_Seconds = 120;
    QString Format = QStringLiteral("hh:mm:ss");
    std::uint32_t Color = 0;
    int Start_Seconds = 0;  // time of day at second 0
};

struct Plot_Reference_Line {
    bool Set = false;
    double Value = 0;
    int Style = 3;   // Qt pen style code: 3 dotted
    int Series = 1;  // drawn on this series' scale, and only while an axis shows that scale
};

// The operations the cycle viewers call on their graph. Results: 0 done, 1 an argument was out of
// range (a series outside 1 to 5, a count beyond the values given, an unreadable start time); what
// could be taken of the call is kept.
class Plot_Operations {
public:
    virtual ~Plot_Operations() = default;
    // Every series, scale, axis and mark removed.
    virtual void Clear_Plot() = 0;
    // The first `count` values as one curve, element k at second first_second + k * seconds_per_sample.
    virtual int Set_Series_Data(int series, long long count, std::span<const float> values, double first_second = 0,
                                double seconds_per_sample = 1) = 0;
    // The curve's colour; `pattern` is accepted as the viewers pass it, every curve is drawn solid.
    virtual int Set_Series_Color(int series, std::uint32_t bgr, int pattern = 0) = 0;
    // The scale of the series (and of every series drawn on its axis).
    virtual int Set_Axis_Range(int series, double minimum, double maximum) = 0;
    // A vertical axis for the series, and for the second series on the same scale when given (> 0).
    virtual int Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                               int second_series = 0) = 0;
    // The horizontal axis as time of day from `start` ("hh:mm:ss"), ticks every `tick_seconds`.
    virtual int Set_Time_Axis(const QString& title, int tick_seconds, const QString& format, std::uint32_t bgr,
                              const QString& kind, const QString& start) = 0;
    // A horizontal mark at `value` on the scale of `series`.
    virtual int Set_Reference_Line(double value, int style, int series) = 0;
    // Room for the vertical axes, in twips (100 + 500 per axis shown); 0 lets the axes take what they need.
    virtual void Axis_Area_Width(int twips) = 0;
};

class Plot_Model final : public Plot_Operations {
public:
    void Clear_Plot() override;
    int Set_Series_Data(int series, long long count, std::span<const float> values, double first_second = 0,
                        double seconds_per_sample = 1) override;
    int Set_Series_Color(int series, std::uint32_t bgr, int pattern = 0) override;
    int Set_Axis_Range(int series, double minimum, double maximum) override;
    int Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                       int second_series = 0) override;
    int Set_Time_Axis(const QString& title, int tick_seconds, const QString& format, std::uint32_t bgr,
                      const QString& kind, const QString& start) override;
    int Set_Reference_Line(double value, int style, int series) override;
    void Axis_Area_Width(int twips) override { axis_area_width_ = twips > 0 ? twips : 0; }
    int Axis_Area_Width() const { return axis_area_width_; }

    // Series n (1 to 5); nullptr outside that range.
    const Plot_Series* Series(int n) const;
    bool Has_Data() const;
    // The scale set for series n, when one was set.
    std::optional<Plot_Range> Range(int n) const;
    const std::vector<Plot_Value_Axis>& Value_Axes() const { return axes_; }
    // The axis that shows series n, or nullptr.
    const Plot_Value_Axis* Axis_Of(int n) const;
    // The scale a series is drawn on: that of its axis' first series, else its own, else its values'.
    Plot_Range Scale_Of(int n) const;
    const Plot_Time_Axis& Time_Axis() const { return time_; }
    const Plot_Reference_Line& Reference_Line() const { return reference_; }
    // The reference mark is drawn only while an axis shows its scale.
    bool Reference_Shown() const { return reference_.Set && Axis_Of(reference_.Series) != nullptr; }

    // The seconds from the first to the last value of any series ({0, 0} without data).
    Plot_Range Time_Extent() const;
    // The seconds the window shows: what it was zoomed or moved to, else the whole extent.
    Plot_Range Shown_Time() const;
    void Show_Time(double from, double to);

private:
    std::array<Plot_Series, kPlot_Series_Count> series_;
    std::array<std::optional<Plot_Range>, kPlot_Series_Count> ranges_;
    std::vector<Plot_Value_Axis> axes_;
    Plot_Time_Axis time_;
    Plot_Reference_Line reference_;
    std::optional<Plot_Range> shown_;
    int axis_area_width_ = 0;
};

// A number as an axis labels it in the given format, with the program's decimal separator.
QString Axis_Number_Text(double value, const QString& format);
// Seconds as a time of day in a format of "hh", "mm" and "ss", rounded to the second and wrapped at
// midnight in both directions.
QString Clock_Text(double seconds, const QString& format);
// "hh:mm:ss" (single digits allowed) as seconds of the day; nothing when it is no time of day.
std::optional<int> Clock_Seconds(const QString& text);
