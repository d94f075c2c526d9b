/*
 * Turns the panels' packed date and time words into six digits: 1503 and 2414 give 150324.
 */
#include "core/archive/packed_date_time.h"

#include "core/common/formats.h"

QString Packed_Date_Text(int16_t day_month, int16_t year_hour) {
    return Format_Number(int32_t{day_month} * 100 + year_hour / 100, "000000");
}

QString Packed_Time_Text(int16_t year_hour, int16_t minute_second) {
    return Format_Number(int32_t{year_hour % 100} * 10000 + minute_second, "000000");
}
