#pragma once
// Dates and times as the cycle headers write them (dates DDMMYY, times hhmmss, leading zeros
// sometimes lost) and as the viewers, printouts and statistics show them. A time of day is held
// as seconds from midnight; a date that was never read is `kDate_Zero`, the day a Date value of 0
// stands for.

#include <QDate>
#include <QString>
#include <optional>

inline const QDate kDate_Zero(1899, 12, 30);

// The year of a two-digit year: 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to 2079. Every date
// written since 1980 reads back as written, and the window reaches well past the machines' life.
int Four_Digit_Year(int two_digit_year);

// What a header value of a length the rules do not know gives.
enum class Unknown_Length {
    Zero,            // parts 0 (a time: midnight)
    Keep_Previous,   // the parts of the value read before with the same Header_Parts
    No_Value,        // nothing: the caller keeps its field
};

// The parts of the last date or time read. Readers that build two values (start and stop) from
// one set of parts pass the same object to both.
struct Header_Parts {
    int First = 0;   // day or hour
    int Second = 0;  // month or minute
    int Third = 0;   // two-digit year or second
};

// A header date: six characters DDMMYY or five DMMYY (a leading zero lost), each part the leading
// number of its characters. Day and month beyond their range carry into the next month or year,
// as do 0 and negative ones backwards. Nothing when the value has another length and `unknown`
// is No_Value, or when the parts build no date (a year part outside 0 to 99).
std::optional<QDate> Read_Header_Date(const QString& value, Header_Parts& parts,
                                      Unknown_Length unknown = Unknown_Length::No_Value);

// A header time: hhmmss read from the right with leading zeros lost (six characters hhmmss, five
// hmmss, four mmss, three mss, two ss, one s). A part beyond its range carries into the next unit;
// the result is wrapped into one day (0 to 86399 seconds). Nothing when the value is empty or
// longer than six characters and `unknown` is No_Value.
std::optional<int> Read_Header_Time(const QString& value, Header_Parts& parts,
                                    Unknown_Length unknown = Unknown_Length::No_Value);

// "dd/mm/yy" and "dd/mm/yyyy" with the given separator.
QString Short_Date_Text(const QDate& date, QChar separator = u'/');
QString Long_Date_Text(const QDate& date, QChar separator = u'/');

// "hh:mm:ss" of a time of day in seconds (wrapped into one day).
QString Seconds_Time_Text(int seconds);
