/*
 * Keeps a graph's state as plain values: five series slots numbered 1 to 5, an optional scale for
 * each slot, the list of value axes, the time axis, the reference mark and an optional zoomed time
 * span. Each setter checks its arguments and returns 0 or 1, keeping what it could use of the
 * call. New series data drops the zoom, so Shown_Time falls back to the whole extent. Scale_Of
 * resolves a curve's scale through the series of its axis. The free functions write axis numbers
 * and clock times and read a start time.
 */
#include "gui/viewers/plot_model.h"

#include "core/common/formats.h"

#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Series are numbered from 1; every array index below is series - 1, taken only after this check.
bool Valid_Series(int n) { return n >= 1 && n <= kPlot_Series_Count; }

}  // namespace

void Plot_Model::Clear_Plot() {
    series_ = {};
    ranges_ = {};
    axes_.clear();
    time_ = {};
    reference_ = {};
    shown_.reset();
}

int Plot_Model::Set_Series_Data(int series, long long count, std::span<const float> values, double first_second,
                                double seconds_per_sample) {
    if (!Valid_Series(series)) return 1;
    const long long available = static_cast<long long>(values.size());
    // A negative count takes nothing and a count past the span takes what there is: count 10 with
    // 6 values keeps 6, and the call returns 1.
    const long long taken = std::clamp(count, 0LL, available);
    Plot_Series& target = series_[series - 1];
    target.Values.assign(values.begin(), values.begin() + taken);
    target.First_Second = first_second;
    // A spacing of zero or less would fold Last_Second onto First_Second or before it, so 1 second
    // is stored, yet the call still returns 1.
    target.Seconds_Per_Sample = seconds_per_sample > 0 ? seconds_per_sample : 1;
    // The new data can change the extent, so a zoom made over the old data is forgotten.
    shown_.reset();
    return taken == count && seconds_per_sample > 0 ? 0 : 1;
}

int Plot_Model::Set_Series_Color(int series, std::uint32_t bgr, int) {
    if (!Valid_Series(series)) return 1;
    series_[series - 1].Color = bgr;
    return 0;
}

int Plot_Model::Set_Axis_Range(int series, double minimum, double maximum) {
    if (!Valid_Series(series) || !std::isfinite(minimum) || !std::isfinite(maximum)) return 1;
    // Reversed bounds are swapped rather than refused, and the call still returns 0.
    if (maximum < minimum) std::swap(minimum, maximum);
    ranges_[series - 1] = Plot_Range{minimum, maximum};
    return 0;
}

int Plot_Model::Set_Value_Axis(const QString& unit, double step, const QString& format, std::uint32_t bgr, int series,
                               int second_series) {
    if (!Valid_Series(series) || (second_series != 0 && !Valid_Series(second_series))) return 1;
    // A step that is not finite or not above 0 is stored as 0; the axis is still added, and the
    // call returns 1.
    Plot_Value_Axis axis{unit, std::isfinite(step) && step > 0 ? step : 0, format, bgr, {series}};
    // The same series given twice makes an axis with one series.
    if (second_series != 0 && second_series != series) axis.Series.push_back(second_series);
    // A series is shown by one axis only: a later axis takes it over.
    for (Plot_Value_Axis& other : axes_)
        std::erase_if(other.Series, [&](int n) { return std::ranges::find(axis.Series, n) != axis.Series.end(); });
    // An axis whose series were all taken over is removed: axis A showing {1, 2} keeps {1} after a
    // new axis for 2, and is removed after a further new axis for 1.
    std::erase_if(axes_, [](const Plot_Value_Axis& other) { return other.Series.empty(); });
    axes_.push_back(std::move(axis));
    return step > 0 ? 0 : 1;
}

int Plot_Model::Set_Time_Axis(const QString& title, int tick_seconds, const QString& format, std::uint32_t bgr,
                              const QString&, const QString& start) {
    const std::optional<int> start_seconds = Clock_Seconds(start);
    // An unreadable start still sets the axis, from second 0 of the day; a tick of 0 or less
    // becomes 120 seconds.
    time_ = Plot_Time_Axis{true, title, tick_seconds > 0 ? tick_seconds : 120,
                           format.isEmpty() ? QStringLiteral("hh:mm:ss") : format, bgr, start_seconds.value_or(0)};
    return start_seconds && tick_seconds > 0 ? 0 : 1;
}

int Plot_Model::Set_Reference_Line(double value, int style, int series) {
    if (!Valid_Series(series) || !std::isfinite(value)) return 1;
    reference_ = Plot_Reference_Line{true, value, style, series};
    return 0;
}

const Plot_Series* Plot_Model::Series(int n) const { return Valid_Series(n) ? &series_[n - 1] : nullptr; }

bool Plot_Model::Has_Data() const {
    return std::ranges::any_of(series_, [](const Plot_Series& s) { return s.Has_Data(); });
}

std::optional<Plot_Range> Plot_Model::Range(int n) const {
    return Valid_Series(n) ? ranges_[n - 1] : std::nullopt;
}

const Plot_Value_Axis* Plot_Model::Axis_Of(int n) const {
    for (const Plot_Value_Axis& axis : axes_)
        if (std::ranges::find(axis.Series, n) != axis.Series.end()) return &axis;
    return nullptr;
}

Plot_Range Plot_Model::Scale_Of(int n) const {
    if (!Valid_Series(n)) return {0, 1};
    // The series itself, or every series of the axis that shows it, in axis order; the first of
    // them with a set scale gives the scale.
    std::vector<int> candidates{n};
    if (const Plot_Value_Axis* axis = Axis_Of(n)) candidates = axis->Series;
    for (int candidate : candidates)
        if (ranges_[candidate - 1]) return *ranges_[candidate - 1];
    // No scale set: the values' own span, so that the curve still shows.
    double low = 0, high = 0;
    bool any = false;
    for (int candidate : candidates)
        for (float v : series_[candidate - 1].Values) {
            if (!std::isfinite(v)) continue;
            // The first finite value sets both bounds; later values only widen them.
            low = any ? std::min<double>(low, v) : v;
            high = any ? std::max<double>(high, v) : v;
            any = true;
        }
    if (!any) return {0, 1};
    // A flat curve gets one unit of room each way: all values 5 give {4, 6}.
    if (high - low < 1e-9) return {low - 1, high + 1};
    return {low, high};
}

Plot_Range Plot_Model::Time_Extent() const {
    double first = 0, last = 0;
    bool any = false;
    for (const Plot_Series& s : series_) {
        if (!s.Has_Data()) continue;
        // Series without data are skipped, so the extent spans only the curves that exist.
        first = any ? std::min(first, s.First_Second) : s.First_Second;
        last = any ? std::max(last, s.Last_Second()) : s.Last_Second();
        any = true;
    }
    return {first, last};
}

Plot_Range Plot_Model::Shown_Time() const { return shown_ ? *shown_ : Time_Extent(); }

void Plot_Model::Show_Time(double from, double to) {
    // Spans that are not finite or empty are ignored, and the previous zoom stays.
    if (!std::isfinite(from) || !std::isfinite(to) || to <= from) return;
    shown_ = Plot_Range{from, to};
}

QString Axis_Number_Text(double value, const QString& format) {
    // Digits after the point: all placeholders at most, up to the last "0" at least.
    const qsizetype point = format.indexOf(u'.');
    // For "0.0#": integer_zeros 1, most 2, least 1; the pattern is "0.00", and at most one
    // trailing zero is dropped below.
    int integer_zeros = 0, most = 0, least = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (point < 0 || i < point) {
            if (c == u'0') ++integer_zeros;
        } else if (c == u'0' || c == u'#') {
            ++most;
            if (c == u'0') least = most;
        }
    }
    std::string pattern(static_cast<size_t>(std::max(integer_zeros, 1)), '0');
    if (most > 0) pattern += '.' + std::string(static_cast<size_t>(most), '0');
    // Labels sit on multiples of a step; a remainder such as -1e-17 must not read as "-0.00".
    if (std::abs(value) < 1e-9) value = 0;
    QString text = Format_Number(value, pattern);
    const QString separator = Decimal_Separator();
    // Only the "#" places may lose zeros. With "0.##" and 2, "2.00" loses both zeros, and the
    // separator left at the end goes too.
    if (most > least) {
        int drop = 0;
        while (drop < most - least && text.at(text.size() - 1 - drop) == u'0') ++drop;
        text.chop(drop);
        if (drop == most && text.endsWith(separator)) text.chop(separator.size());
    }
    return text;
}

QString Clock_Text(double seconds, const QString& format) {
    // The remainder of a negative number is negative, so a day is added: -30 gives 86370,
    // "23:59:30".
    long long whole = std::llround(seconds) % kSeconds_Per_Day;
    if (whole < 0) whole += kSeconds_Per_Day;
    const auto two = [](long long n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    QString text = format;
    text.replace(QStringLiteral("hh"), two(whole / 3600));
    text.replace(QStringLiteral("mm"), two(whole / 60 % 60));
    text.replace(QStringLiteral("ss"), two(whole % 60));
    return text;
}

std::optional<int> Clock_Seconds(const QString& text) {
    // The "h:m:s" format takes one or two digits per field, so "7:5:0" reads as 25500 seconds.
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("h:m:s"));
    if (!time.isValid()) return std::nullopt;
    return time.msecsSinceStartOfDay() / 1000;
}
