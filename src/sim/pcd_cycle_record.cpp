#include "sim/pcd_cycle_record.h"

#include <algorithm>
#include <cmath>

#include "core/common/code_page.h"

namespace {

constexpr int kSample = 1;
constexpr int kEnd = 2;
constexpr int kOperator = 5;
constexpr int kPhase_Base = 10;
constexpr int kAlarm = 55;

// `value_count` values of four characters each, most significant byte first, NUL after the text.
void Append_Text(std::vector<int32_t>& values, int value_count, const QString& text) {
    const QByteArray bytes = To_Ansi(text).left(4 * value_count);
    for (int v = 0; v < value_count; ++v) {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b) {
            const int at = 4 * v + b;
            const auto byte = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : uint8_t{0};
            value |= static_cast<uint32_t>(byte) << (8 * (3 - b));
        }
        values.push_back(static_cast<int32_t>(value));
    }
}

int32_t Date_Number(const QDateTime& time) {
    const QDate date = time.date();
    return date.day() * 10000 + date.month() * 100 + date.year() % 100;
}

int32_t Time_Number(const QDateTime& time) {
    const QTime clock = time.time();
    return clock.hour() * 10000 + clock.minute() * 100 + clock.second();
}

int32_t Record(int64_t data, int type) { return static_cast<int32_t>(data * 100 + type); }

// Temperature in tenths and pressure in hundredths above -1 bar, packed as the controller does.
int32_t Sample_Record(const Sterilizer_Live& live) {
    const int64_t tenths = std::clamp<int64_t>(std::lround(live.Chamber_Temp * 10), 0, 2000);
    const int64_t pressure = std::clamp<int64_t>(std::lround(live.Chamber_Pressure * 100) + 100, 0, 9999);
    return Record(tenths * 10000 + pressure, kSample);
}

}  // namespace

std::vector<int32_t> Pcd_Cycle_Record(const Sterilizer_Cycle& cycle, const QString& factory_number, int station) {
    std::vector<int32_t> values;
    Append_Text(values, 2, factory_number);
    values.push_back(station);
    values.push_back(Date_Number(cycle.Start));
    values.push_back(Time_Number(cycle.Start));
    Append_Text(values, 3, cycle.Order.Code);
    values.push_back(cycle.Order.Program);
    Append_Text(values, 4, cycle.Order.Surname);

    values.push_back(Record(Time_Number(cycle.Start), kOperator));
    Append_Text(values, 4, cycle.Order.First_Name);
    int phase = -1;
    bool alarm = false;
    for (size_t n = 0; n < cycle.Samples.size(); ++n) {
        const Sterilizer_Live& live = cycle.Samples[n];
        const int32_t now = Time_Number(cycle.Start.addSecs(static_cast<qint64>(n)));
        if (live.Phase != phase) {
            phase = live.Phase;
            values.push_back(Record(now, kPhase_Base + phase));
        }
        if (live.Alarm && !alarm) values.push_back(Record(now, kAlarm));
        alarm = live.Alarm;
        values.push_back(Sample_Record(live));
    }
    values.push_back(Record(Date_Number(cycle.End), kEnd));
    values.push_back(Record(Time_Number(cycle.End), 0));
    values.push_back(Record(cycle.Ok ? 0 : 1, 0));
    return values;
}
