#pragma once
// The panels keep a date and time in three words: day x 100 + month, two-digit year x 100 + hour,
// minute x 100 + second. The cycle headers write them as six digits DDMMYY and hhmmss.

#include <QString>
#include <cstdint>

// Format(day_month x 100 + year_hour \ 100, "000000").
QString Packed_Date_Text(int16_t day_month, int16_t year_hour);

// Format((year_hour mod 100) x 10000 + minute_second, "000000").
QString Packed_Time_Text(int16_t year_hour, int16_t minute_second);
