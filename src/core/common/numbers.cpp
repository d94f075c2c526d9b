#include "core/common/numbers.h"

#include <cfenv>
#include <cmath>
#include <string>

namespace {

constexpr int kExact_Digits = 15;

bool Is_Ignored(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

double Radix_Value(const QString& digits, int radix) {
    // Up to four hex digits (six octal) form a 16-bit value, up to eight (eleven) a 32-bit one.
    quint64 value = 0;
    int count = 0;
    for (QChar c : digits) {
        const int d = c.isDigit() ? c.digitValue()
                      : (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F')
                          ? c.toUpper().unicode() - u'A' + 10
                          : -1;
        if (d < 0 || d >= radix) break;
        value = value * radix + d;
        if (++count > 22) break;
    }
    if (value <= 0xFFFF && ((radix == 16 && count <= 4) || (radix == 8 && value <= 0177777)))
        return static_cast<int16_t>(static_cast<uint16_t>(value));
    if (value <= 0xFFFFFFFFull) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<double>(value);
}

// The number that starts at `i`: an optional sign, digits with at most one ".", and an optional
// exponent ("E", or also "D" where the settings' old conversions allow it) unless `exponent` is
// false; 0 without digits.
double Number_At(QStringView s, qsizetype i, bool d_exponent, bool exponent = true, bool comma_is_point = false) {
    const qsizetype start = i;
    const bool negative = i < s.size() && s[i] == u'-';
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    bool point = false;
    // Up to 15 digits make an exact integer, and one division by an exact power of ten rounds as
    // strtod does: the archive's sample values are read that way, without strtod. Longer runs go
    // to strtod, so their digits are not gathered (they would overflow).
    int64_t mantissa = 0;
    int count = 0, decimals = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            if (count < kExact_Digits) mantissa = mantissa * 10 + (c.unicode() - u'0');
            ++count;
            decimals += point;
        } else if ((c == u'.' || (comma_is_point && c == u',')) && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0) return 0;
    const qsizetype end = i;
    const QChar marker = i < s.size() ? s[i].toUpper() : QChar();
    const bool has_exponent = exponent && (marker == u'E' || (d_exponent && marker == u'D'));
    if (!has_exponent && count <= kExact_Digits) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double value = double(mantissa) / kPowers[decimals];
        return negative ? -value : value;
    }
    std::string number;
    for (qsizetype j = start; j < end; ++j) number += s[j] == u',' ? '.' : static_cast<char>(s[j].unicode());
    if (has_exponent) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exponent += static_cast<char>(s[j++].unicode());
        bool exp_digits = false;
        for (; j < s.size() && s[j] >= u'0' && s[j] <= u'9'; ++j) {
            exponent += static_cast<char>(s[j].unicode());
            exp_digits = true;
        }
        if (exp_digits) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace

double Text_Value(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!Is_Ignored(c)) s.append(c);

    if (s.size() >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        if (kind == u'H') return Radix_Value(s.mid(2), 16);
        if (kind == u'O') return Radix_Value(s.mid(2), 8);
        return 0;
    }

    return Number_At(s, 0, true);
}

double Leading_Number(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    return Number_At(text, i, false);
}

double Leading_Decimal(QStringView text, bool comma_is_point) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    return Number_At(text, i, false, false, comma_is_point);
}

namespace {

// Rounded to the nearest integer, halves to even; nothing outside [low, high].
std::optional<double> Rounded_Within(double value, double low, double high) {
    if (!std::isfinite(value)) return std::nullopt;
    const int old_mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(old_mode);
    if (rounded < low || rounded > high) return std::nullopt;
    return rounded;
}

}  // namespace

std::optional<int16_t> To_Integer(double value) {
    const auto rounded = Rounded_Within(value, -32768.0, 32767.0);
    if (!rounded) return std::nullopt;
    return static_cast<int16_t>(*rounded);
}

std::optional<int32_t> To_Long(double value) {
    const auto rounded = Rounded_Within(value, -2147483648.0, 2147483647.0);
    if (!rounded) return std::nullopt;
    return static_cast<int32_t>(*rounded);
}

std::optional<int16_t> Text_To_Integer(const QString& text) { return To_Integer(Text_Value(text)); }
