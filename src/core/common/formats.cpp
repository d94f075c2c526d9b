#include "core/common/formats.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

QString System_Separator() {
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

QString& Separator() {
    static QString separator = System_Separator();
    return separator;
}

// Adds one unit in the last place of a digit string; true when a digit was carried out in front.
bool Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

}  // namespace

QString Decimal_Separator() { return Separator(); }

void Set_Decimal_Separator(const QString& separator) { Separator() = separator; }

void Reset_Formats() { Separator() = System_Separator(); }

QString Format_Number(double value, std::string_view pattern) {
    int integer_digits = 0, decimals = 0;
    bool after_point = false;
    for (char c : pattern) {
        if (c == '.') after_point = true;
        else if (c == '0') ++(after_point ? decimals : integer_digits);
    }
    if (!std::isfinite(value)) return QString::number(value);

    // The 15 significant digits the value is written from: digits × 10^(exponent - 14).
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    // Place the decimal point after `point` digits, padding with zeros on either side as needed.
    int point = exponent + 1;
    if (point < 1) {
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    const size_t keep = static_cast<size_t>(point + decimals);
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool round_up = digits[keep] >= '5';
    digits.resize(keep);
    if (round_up && Increment(digits)) ++point;

    std::string whole = digits.substr(0, static_cast<size_t>(point));
    const std::string fraction = digits.substr(static_cast<size_t>(point));
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
    if (whole.size() < static_cast<size_t>(integer_digits))
        whole.insert(0, static_cast<size_t>(integer_digits) - whole.size(), '0');

    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += QString::fromLatin1(whole.data(), static_cast<qsizetype>(whole.size()));
    if (decimals > 0)
        text += Separator() + QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    return text;
}

QString General_Number(double value, int significant_digits) {
    if (value == 0) return QStringLiteral("0");
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*G", significant_digits, value);
    QString text = QString::fromLatin1(buffer);
    text.replace(u'.', Separator());
    return text;
}

QString Time_Of_Day_Text(int hours, int minutes, int seconds) {
    return Format_Number(hours, "00") + u':' + Format_Number(minutes, "00") + u':' + Format_Number(seconds, "00");
}

QString Duration_Text(double days) {
    const double seconds = std::nearbyint(std::fabs(days) * 86400.0);
    const long long total = seconds < 9.0e15 ? static_cast<long long>(seconds) : 0;
    const QString sign = days < 0 && total > 0 ? QStringLiteral("-") : QString();
    const auto two = [](long long part) { return QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0')); };
    if (total <= 3599) return sign + QString::number(total / 60) + u':' + two(total % 60);
    return sign + QString::number(total / 3600) + u':' + two(total / 60 % 60) + u':' + two(total % 60);
}
