#include "core/stats/washing_analysis.h"

#include <array>

#include "core/common/numbers.h"
#include "core/common/strings.h"
#include "core/settings/machine_tables.h"
#include "core/common/archive_dates.h"

namespace {

constexpr int kData_Section = 53;
constexpr int kEvents_Section = 54;
constexpr int kConsumptions_Section = 55;
constexpr int kHeader_Lines = 12;
constexpr int kLast_Washer_Alarm = 95;
constexpr int kOperator_Length = 20;
constexpr int kConsumption_Values = 19;
constexpr int kSeconds_A_Day = 86400;

QString Machine_Of(const QString& factory_number) {
    for (int i = 1; i <= Washer_Count; ++i)
        if (Washers[i].Factory_Number == factory_number) return Washers[i].Name;
    return factory_number;
}

void Read_Header_Line(Washing_Cycle_Header& header, int position, const QString& line, Header_Parts& parts) {
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    const bool has_colon = colon >= 0;
    const QString value = has_colon ? line.mid(colon + 2) : QString();
    const QString after_colon = has_colon ? line.mid(colon + 1) : QString();
    switch (position) {
        case 1:
            header.Factory_Number = value.isEmpty() ? QStringLiteral("???") : value;
            header.Machine_Name = Machine_Of(header.Factory_Number);
            break;
        case 3:
            if (!has_colon) break;
            if (const auto date = Read_Header_Date(value, parts)) header.Cycle_Date = *date;
            break;
        case 4:
        case 6:
            if (!has_colon) break;
            if (const auto time = Read_Header_Time(value, parts)) (position == 4 ? header.Start_Time : header.End_Time) = *time;
            break;
        case 8:
            if (!has_colon) {
                header.Cycle_Number = 0;
                header.Cycle_Name = QStringLiteral("???");
                break;
            } else {
                const Cycle_Line_Value cycle = Read_Cycle_Line(after_colon);
                header.Cycle_Number = cycle.Number;
                header.Cycle_Name = cycle.Name;
            }
            break;
        case 9: header.Operator = Trim_Blanks(after_colon).left(kOperator_Length); break;
        case 10: header.Result = !has_colon ? 0 : value.startsWith(u'1') ? 1 : 2; break;
        case 11:
            header.Disinfection_Temperature = has_colon ? To_Integer(Text_Value(Comma_To_Dot(after_colon))).value_or(0) : 0;
            break;
        default: break;
    }
}

QString End_Of(const Archive_Line_Reader& reader) { return reader.Failed() ? reader.Error() : QString(); }

// Passes over lines up to the section line `section`: true there. false at the end of the file or
// at the next cycle's data section line (whose sections belong to that cycle).
bool Find_Section(Archive_Line_Reader& reader, int section) {
    QByteArrayView stored;
    while (reader.Next(stored)) {
        if (First_Plain_Byte(stored) != '[') continue;
        const int number = Stored_Section_Number(stored);
        if (number == section) return true;
        if (number == kData_Section) return false;
    }
    return false;
}

// The event lines up to the first empty line: true when that line was met.
bool Add_Alarms(const QString& machine, Analysis_Context& context) {
    Archive_Line_Reader& reader = context.Reader;
    QByteArrayView stored;
    while (reader.Next(stored)) {
        if (Is_Empty_Stored_Line(stored)) return true;
        const QString line = Plain_Line(stored);
        const std::optional<int32_t> code = Whole_Value(line.left(4));
        if (!code || *code < 0 || *code > kLast_Washer_Alarm) continue;
        Add_To_Statistics(context.Tables.Alarms, 1, 0, Alarm_Text(line, line.indexOf(u':')), machine, QString());
    }
    return false;
}

void Add_Consumption_Line(const QString& line, const QString& machine, Analysis_Context& context) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return;
    std::array<int32_t, kConsumption_Values + 1> values{};  // positions 1 to 19
    const QStringList numbers = line.mid(colon + 1).split(u',');
    for (qsizetype i = 0; i < numbers.size() && i < kConsumption_Values; ++i)
        values[static_cast<size_t>(i + 1)] = Whole_Value(numbers[i]).value_or(0);
    for (int n = 1; n <= 4; ++n)
        Add_To_Statistics(context.Tables.Consumptions, values[static_cast<size_t>(7 + n)], 0,
                          context.Product_Text + u' ' + QString::number(n), machine, QString());
    for (int n = 1; n <= 4; ++n)
        Add_To_Statistics(context.Tables.Consumptions, values[static_cast<size_t>(15 + n)], 0,
                          context.Water_Text + u' ' + QString::number(n), machine, QString());
}

}  // namespace

QString Read_Washing_Header(Washing_Cycle_Header& header, Archive_Line_Reader& reader) {
    header = Washing_Cycle_Header{};
    QByteArrayView stored;
    for (;;) {
        if (!reader.Next(stored)) return reader.Failed() ? reader.Error() : kNo_Data;
        if (First_Plain_Byte(stored) == '[' && Stored_Section_Number(stored) == kData_Section) break;
    }
    Header_Parts parts;
    return Read_Header_Lines(reader, kHeader_Lines,
                             [&](int position, const QString& line) { Read_Header_Line(header, position, line, parts); });
}

int32_t Washing_Duration(int start_time, int end_time) {
    if (end_time > start_time) return end_time - start_time;
    if (end_time == start_time) return 0;
    return kSeconds_A_Day - start_time + end_time;
}

QString Analyze_Washing_File(const QString& file_name, const QString& folder, Analysis_Context& context) {
    Archive_Line_Reader& reader = context.Reader;
    if (!reader.Open(folder + u'/' + file_name)) return reader.Error();
    Washing_Cycle_Header header;
    const QString read = Read_Washing_Header(header, reader);
    if (read == kNo_Data) return QString();
    if (!read.isEmpty()) return read;
    const Statistics_Criteria& criteria = context.Criteria;
    if (!Meets_Common_Criteria(criteria, header.Machine_Name, header.Cycle_Name, header.Result, header.Operator,
                               header.Cycle_Date, context.Ok_Text, context.Failed_Text))
        return QString();
    if (!criteria.Temperature.isEmpty() && Text_Value(criteria.Temperature) != header.Disinfection_Temperature)
        return QString();

    Add_Job_Row(context, {file_name.left(file_name.size() - 4), header.Cycle_Date, header.Cycle_Name, folder, QString(),
                          folder + u'/' + file_name});
    const QString result_text = header.Result == 1 ? context.Ok_Text : context.Failed_Text;
    Add_To_Statistics(context.Tables.Cycles, 1, Washing_Duration(header.Start_Time, header.End_Time), header.Cycle_Name,
                      header.Machine_Name, result_text);
    Add_To_Statistics(context.Tables.Results, 1, 0, result_text, header.Machine_Name, QString());

    if (!Find_Section(reader, kEvents_Section)) return End_Of(reader);
    if (!Add_Alarms(header.Machine_Name, context)) return End_Of(reader);
    if (!Find_Section(reader, kConsumptions_Section)) return End_Of(reader);
    QByteArrayView stored;
    while (reader.Next(stored)) {
        if (Is_Empty_Stored_Line(stored) || First_Plain_Byte(stored) == '[') return QString();
        Add_Consumption_Line(Plain_Line(stored), header.Machine_Name, context);
    }
    return End_Of(reader);
}
