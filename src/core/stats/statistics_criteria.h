#pragma once
// The rules of the statistics windows' criteria that need no window: the date boxes' mask and empty
// text from the locale's short date, a date box's text checked into the normal form "dd/mm/yyyy",
// the date-range options, the temperature box's whole number, and the lists the combos offer.

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "core/stats/statistics_grids.h"

// The date separator of a short-date pattern ("dd/MM/yy" gives "/", "dd.MM.yy" "."): its first
// character that is neither a letter nor a blank; "/" when it has none ("d MMM yyyy").
QChar Date_Separator(const QString& short_date_pattern);
// The separator of the current locale's short date.
QChar Locale_Date_Separator();

// The boxes always hold two-digit day, two-digit month and four-digit year: a pattern of another
// shape (two-digit year, month first, month names) would not fit the dates the options write.
// "##/##/####" with the separator, "#" a digit place.
QString Date_Mask(QChar separator);
// "__/__/____" with the separator: a box that holds no date.
QString Empty_Date_Text(QChar separator);

// A date in the normal form "dd/mm/yyyy" with the separator.
QString Normal_Date_Text(const QDate& date, QChar separator);

// A date box's text as read back: day, month and four-digit year between separators, places not
// filled ("_" or blanks) left out; nothing for the empty text, an incomplete or an impossible date.
std::optional<QDate> Date_Box_Date(const QString& text, QChar separator);

// The empty text stays; a valid date becomes its normal form; anything else the empty text.
QString Check_Date_Text(const QString& text, QChar separator);

enum class Date_Range_Option { Today, Current_Month, Last_Month, Current_Year, Last_Year, Free_Search };

// The start and end dates an option writes on `today` (the free search writes none). A month's last
// day comes from the calendar.
std::optional<std::pair<QDate, QDate>> Date_Range(Date_Range_Option option, const QDate& today);

// The temperature box on leaving it: "" stays ""; any other text its numeric value rounded to a
// whole number, halves to even ("72.5" 72, "73.5" 74, "85abc" 85, "abc" 0), held within the 16-bit
// range the criterion compares with.
QString Normalize_Temperature_Text(const QString& text);

// The machine combo's list: the configured machines of the family in table order.
QStringList Criteria_Machine_Names(Statistics_Family family);
// The cycle combo's list. Washers: each washer's programs 0 to 64 up to the first "???" (a table
// never read adds nothing), empty names skipped. Sterilizers: each sterilizer's cycles 1 to 30 up
// to the first "???". Exact repeats once, in order of first appearance.
QStringList Criteria_Cycle_Names(Statistics_Family family);

// The polling runs again after a run exactly when the start-up would start it: a PCD, panel or
// network-attached sterilizer, or a washer, is configured.
bool Polling_Configured();
