#include "core/stats/header_date_rules.h"

#include <cmath>

#include "core/common/numbers.h"

namespace {

int Part(const QString& text) { return To_Long(Text_Value(text)).value_or(0); }

}  // namespace

std::optional<int32_t> To_Long(double value) {
    const double r = std::nearbyint(value);
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(r);
}

std::optional<QDate> Read_Header_Date(const QString& value, Header_Parts& parts) {
    if (value.size() == 6) {
        parts = {Part(value.mid(0, 2)), Part(value.mid(2, 2)), Part(value.mid(4, 2))};
    } else if (value.size() == 5) {
        parts = {Part(value.mid(0, 1)), Part(value.mid(1, 2)), Part(value.mid(3, 2))};
    } else {
        return std::nullopt;
    }
    if (parts.Third < 0 || parts.Third > 99) return std::nullopt;
    const int year = parts.Third < 80 ? 2000 + parts.Third : 1900 + parts.Third;
    return QDate(year, 1, 1).addMonths(parts.Second - 1).addDays(parts.First - 1);
}

std::optional<int> Read_Header_Time(const QString& value, Header_Parts& parts) {
    if (value.isEmpty() || value.size() > 6) return std::nullopt;
    const QString rest = value.left(std::max<qsizetype>(value.size() - 2, 0));
    parts = {Part(rest.left(std::max<qsizetype>(rest.size() - 2, 0))), Part(rest.right(2)), Part(value.right(2))};
    const int seconds = (parts.First * 3600 + parts.Second * 60 + parts.Third) % 86400;
    return seconds < 0 ? seconds + 86400 : seconds;
}
