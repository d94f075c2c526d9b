#include "core/links/qd_cycle_memory.h"

#include <QStringList>

#include "core/links/machine_memory.h"
#include "core/settings/machine_tables.h"

namespace {

const QString kLast_Stored = QStringLiteral("qd last stored");
const QString kNewest_Start = QStringLiteral("qd newest start");
constexpr char kIso_Format[] = "yyyy-MM-ddTHH:mm:ss";

QString Key(int16_t machine) {
    return Machine_Memory_Key(true, machine, Sterilizers[machine].IP_Address);
}

// "<cycle>|<base name>|<start date>|<start time>|<0 or 1: 3269 read back>"
QString Encoded(const QD_Cycle_Identity& cycle, bool read_back) {
    return QStringList{QString::number(cycle.Cycle), cycle.Base_Name, cycle.Start_Date, cycle.Start_Time,
                       read_back ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

}  // namespace

void Remember_QD_Storing(int16_t machine, const QD_Cycle_Identity& cycle) {
    Remember_Machine_Fact(Key(machine), kLast_Stored, Encoded(cycle, false));
}

void Note_QD_Acknowledged_Read(int16_t machine, int32_t acknowledged) {
    const QStringList fields = Recall_Machine_Fact(Key(machine), kLast_Stored).split(u'|');
    if (fields.size() != 5 || fields[4] == QLatin1String("1") || fields[0] != QString::number(acknowledged)) return;
    Remember_Machine_Fact(Key(machine), kLast_Stored,
                          Encoded(QD_Cycle_Identity{acknowledged, fields[1], fields[2], fields[3]}, true));
}

bool Is_QD_Cycle_Offered_Again(int16_t machine, const QD_Cycle_Identity& cycle) {
    return Recall_Machine_Fact(Key(machine), kLast_Stored) == Encoded(cycle, false);
}

bool Is_QD_Cycle_Stored_Last(int16_t machine, const QD_Cycle_Identity& cycle) {
    const QString recorded = Recall_Machine_Fact(Key(machine), kLast_Stored);
    return recorded == Encoded(cycle, false) || recorded == Encoded(cycle, true);
}

std::optional<QDateTime> QD_Report_Start(const QD_Cycle_Identity& cycle) {
    const QString date = cycle.Start_Date.trimmed();
    if (date.size() != 6) return std::nullopt;
    bool day_ok = false, month_ok = false, year_ok = false;
    // Two-digit years are this century's, as the machines write them.
    const QDate day(2000 + date.mid(4, 2).toInt(&year_ok), date.mid(2, 2).toInt(&month_ok), date.left(2).toInt(&day_ok));
    const QTime time = QTime::fromString(cycle.Start_Time.trimmed(), QStringLiteral("HHmmss"));
    if (!day_ok || !month_ok || !year_ok || !day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time);
}

void Remember_QD_Stored_Start(int16_t machine, const QD_Cycle_Identity& cycle) {
    const auto start = QD_Report_Start(cycle);
    if (!start) return;
    const auto newest = QD_Newest_Stored_Start(machine);
    if (newest && *newest >= *start) return;
    Remember_Machine_Fact(Key(machine), kNewest_Start, start->toString(QLatin1String(kIso_Format)));
}

std::optional<QDateTime> QD_Newest_Stored_Start(int16_t machine) {
    const QDateTime newest =
        QDateTime::fromString(Recall_Machine_Fact(Key(machine), kNewest_Start), QLatin1String(kIso_Format));
    if (!newest.isValid()) return std::nullopt;
    return newest;
}
