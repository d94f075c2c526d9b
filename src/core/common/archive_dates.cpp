/*
 * Parses header dates and times from digit strings whose leading zeros may be lost, and formats
 * dates and times of day as fixed-width text. Parsed parts go into the caller's Header_Parts,
 * which Keep_Previous leaves unchanged, so one object can carry parts from a start value to a stop
 * value.
 */
#include "core/common/archive_dates.h"

#include "core/common/formats.h"
#include "core/common/numbers.h"

namespace {

int Part(const QString& value, qsizetype from, qsizetype length) {
    // A zero length yields 0: a short time has no hour characters when minute_at is 0.
    if (length <= 0) return 0;
    return To_Long(Leading_Decimal(value.mid(from, length))).value_or(0);
}

int Wrapped_Seconds(qint64 seconds) {
    const qint64 day = 86400;
    // Adding a day after the remainder maps negatives into the day: -10 gives 86390.
    return static_cast<int>(((seconds % day) + day) % day);
}

}  // namespace

int Four_Digit_Year(int two_digit_year) { return two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year; }

std::optional<QDate> Read_Header_Date(const QString& value, Header_Parts& parts, Unknown_Length unknown) {
    const qsizetype length = value.size();
    if (length == 6 || length == 5) {
        const qsizetype day_digits = length - 4;
        // Six characters "150324" give day 15, month 3, year 24; five characters "50324" take the
        // day from one digit, 5.
        parts = {Part(value, 0, day_digits), Part(value, day_digits, 2), Part(value, day_digits + 2, 2)};
    } else if (unknown == Unknown_Length::Zero) {
        parts = {};
    } else if (unknown == Unknown_Length::No_Value) {
        return std::nullopt;
    }
    if (parts.Third < 0 || parts.Third > 99) return std::nullopt;
    // Built from 1 January and then moved by months and days, so out-of-range parts carry over;
    // parts all 0 give 30 November 1999.
    return QDate(Four_Digit_Year(parts.Third), 1, 1).addMonths(parts.Second - 1).addDays(parts.First - 1);
}

std::optional<int> Read_Header_Time(const QString& value, Header_Parts& parts, Unknown_Length unknown) {
    const qsizetype length = value.size();
    if (length >= 1 && length <= 6) {
        // Seconds are the last two characters, minutes the two before them, hours what is left.
        const qsizetype second_at = std::max<qsizetype>(0, length - 2);
        const qsizetype minute_at = std::max<qsizetype>(0, length - 4);
        // For "93005", minute_at is 1 and second_at 3, giving hour 9, minute 30, second 5; for "7"
        // both are 0, so only the second, 7, is read.
        parts = {Part(value, 0, minute_at), Part(value, minute_at, second_at - minute_at),
                 Part(value, second_at, length - second_at)};
    } else if (unknown == Unknown_Length::Zero) {
        parts = {};
    } else if (unknown == Unknown_Length::No_Value) {
        return std::nullopt;
    }
    return Wrapped_Seconds(qint64(parts.First) * 3600 + qint64(parts.Second) * 60 + parts.Third);
}

QString Short_Date_Text(const QDate& date, QChar separator) {
    const QString year = Format_Number(date.year() % 100, "00");
    return Format_Number(date.day(), "00") + separator + Format_Number(date.month(), "00") + separator + year;
}

QString Long_Date_Text(const QDate& date, QChar separator) {
    return Format_Number(date.day(), "00") + separator + Format_Number(date.month(), "00") + separator +
           Format_Number(date.year(), "0000");
}

QString Seconds_Time_Text(int seconds) {
    // Written for every sample line of a data tab, so without the general number formatting.
    const int t = Wrapped_Seconds(seconds);
    const int parts[3] = {t / 3600, t / 60 % 60, t % 60};
    // Starts as eight colons and overwrites the digit positions, leaving colons at 2 and 5: 3725
    // gives 01:02:05.
    QString text(8, u':');
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QChar(u'0' + parts[i] / 10);
        text[i * 3 + 1] = QChar(u'0' + parts[i] % 10);
    }
    return text;
}
