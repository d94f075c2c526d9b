#include "core/stats/statistics_criteria.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

#include "core/common/archive_dates.h"
#include "core/common/numbers.h"
#include "core/settings/machine_tables.h"

QChar Date_Separator(const QString& short_date_pattern) {
    for (const QChar c : short_date_pattern)
        if (!c.isLetter() && !c.isSpace() && c != u'\'') return c;
    return u'/';
}

QChar Locale_Date_Separator() { return Date_Separator(QLocale().dateFormat(QLocale::ShortFormat)); }

QString Date_Mask(QChar separator) {
    return QStringLiteral("##") + separator + QStringLiteral("##") + separator + QStringLiteral("####");
}

QString Empty_Date_Text(QChar separator) {
    return QStringLiteral("__") + separator + QStringLiteral("__") + separator + QStringLiteral("____");
}

QString Normal_Date_Text(const QDate& date, QChar separator) { return Long_Date_Text(date, separator); }

std::optional<QDate> Date_Box_Date(const QString& text, QChar separator) {
    const QStringList parts = text.split(separator);
    if (parts.size() != 3) return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        QString digits = parts[i];
        digits.remove(u'_');
        digits = digits.trimmed();
        const int wanted_max = i == 2 ? 4 : 2;
        if (digits.isEmpty() || digits.size() > wanted_max || (i == 2 && digits.size() != 4)) return std::nullopt;
        for (const QChar c : digits)
            if (c < u'0' || c > u'9') return std::nullopt;
        numbers[i] = digits.toInt();
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString Check_Date_Text(const QString& text, QChar separator) {
    if (text == Empty_Date_Text(separator)) return text;
    const std::optional<QDate> date = Date_Box_Date(text, separator);
    return date ? Normal_Date_Text(*date, separator) : Empty_Date_Text(separator);
}

std::optional<std::pair<QDate, QDate>> Date_Range(Date_Range_Option option, const QDate& today) {
    const auto month = [](int year, int month) {
        const QDate first(year, month, 1);
        return std::make_pair(first, QDate(year, month, first.daysInMonth()));
    };
    switch (option) {
        case Date_Range_Option::Today: return std::make_pair(today, today);
        case Date_Range_Option::Current_Month: return month(today.year(), today.month());
        case Date_Range_Option::Last_Month: {
            const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
            return month(previous.year(), previous.month());
        }
        case Date_Range_Option::Current_Year:
            return std::make_pair(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
        case Date_Range_Option::Last_Year:
            return std::make_pair(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31));
        case Date_Range_Option::Free_Search: break;
    }
    return std::nullopt;
}

QString Normalize_Temperature_Text(const QString& text) {
    if (text.isEmpty()) return text;
    const double value = std::clamp(Text_Value(text), -32768.0, 32767.0);
    return QString::number(To_Integer(value).value_or(0));
}

QStringList Criteria_Machine_Names(Statistics_Family family) {
    QStringList names;
    if (family == Statistics_Family::Washers) {
        for (int i = 1; i <= Washer_Count; ++i) names << Washers[i].Name;
    } else {
        for (int i = 1; i <= Sterilizer_Count; ++i) names << Sterilizers[i].Name;
    }
    return names;
}

QStringList Criteria_Cycle_Names(Statistics_Family family) {
    const QString unread = QStringLiteral("???");
    QStringList names;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    if (family == Statistics_Family::Washers) {
        for (int i = 1; i <= Washer_Count; ++i) {
            for (const Washer_Program& program : Washers[i].Programs) {
                if (program.Name == unread) break;
                if (!program.Name.isEmpty()) add(program.Name);
            }
        }
    } else {
        for (int i = 1; i <= Sterilizer_Count; ++i) {
            for (int cycle = 1; cycle < kCycle_Count; ++cycle) {
                const QString& name = Sterilizers[i].Cycles[cycle].Name;
                if (name == unread) break;
                add(name);
            }
        }
    }
    return names;
}

bool Polling_Configured() { return Has_PCD_Sterilizers || Has_Hakko_Sterilizers || Has_QD_Sterilizers || Has_Washers; }
