#include "core/stats/sterilization_analysis.h"

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/numbers.h"
#include "core/common/strings.h"
#include "core/settings/machine_tables.h"
#include "core/common/archive_dates.h"

namespace {

constexpr int kPCD_Header_Lines = 9;
constexpr int kPanel_Header_Lines = 12;
constexpr int kLast_Panel_Alarm = 79;
constexpr int kQD_Alarm_Event = 9;

int Kind_Of_Section(int number) {
    switch (number) {
        case 50: return 1;
        case 51: return 2;
        case 100: return 3;
        default: return 0;
    }
}

QString Machine_Of(const QString& factory_number) {
    for (int i = 1; i <= Sterilizer_Count; ++i)
        if (Sterilizers[i].Factory_Number == factory_number) return Sterilizers[i].Name;
    return factory_number;
}

// The numeric value of a line's first two plain characters; only they are unscrambled.
double Record_Type(QByteArrayView stored) {
    if (stored.size() >= 3) {
        const int key = static_cast<unsigned char>(stored[0]);
        const char a = Unscramble_Byte(static_cast<unsigned char>(stored[1]), key);
        const char b = Unscramble_Byte(static_cast<unsigned char>(stored[2]), key);
        if (a >= '0' && a <= '9' && b >= '0' && b <= '9') return (a - '0') * 10 + (b - '0');
    }
    return Text_Value(From_Ansi(Unscramble_Prefix(stored, 2)));
}

// The event code of a line: its first four characters, rounded.
std::optional<int32_t> Event_Code(const QString& line) { return Whole_Value(line.left(4)); }

void Read_Header_Line(Sterilization_Cycle_Header& header, int position, const QString& line, Header_Parts& parts) {
    const bool pcd = header.File_Kind == 1;
    const qsizetype colon = line.indexOf(u':');
    const bool has_colon = colon >= 0;
    if (position == 1) {
        header.Factory_Number = has_colon ? line.mid(colon + 2) : QString();
        if (header.Factory_Number.isEmpty()) header.Factory_Number = QStringLiteral("???");
        header.Machine_Name = Machine_Of(header.Factory_Number);
    } else if (position == 7 && header.File_Kind == 3) {
        header.Work_Order_Code = has_colon ? line.mid(colon + 2) : QString();
    } else if (position == 3) {
        if (!has_colon) return;
        if (const auto date = Read_Header_Date(line.mid(colon + 2), parts)) header.Cycle_Date = *date;
    } else if (position == (pcd ? 6 : 8)) {
        if (!has_colon) {
            header.Cycle_Number = 0;
            header.Cycle_Name = QStringLiteral("???");
            return;
        }
        const Cycle_Line_Value cycle = Read_Cycle_Line(line.mid(colon + 1));
        header.Cycle_Number = cycle.Number;
        header.Cycle_Name = cycle.Name;
    } else if (position == (pcd ? 7 : 9)) {
        header.Operator = has_colon ? Trim_Blanks(line.mid(colon + 1)) : QString();
    } else if (position == (pcd ? 8 : 10)) {
        header.Result = !has_colon ? 0 : line.mid(colon + 2, 1) == u'1' ? 1 : 2;
    }
}

// A read that ended: "" at the end of the file, the failure otherwise.
QString End_Of(const Archive_Line_Reader& reader) { return reader.Failed() ? reader.Error() : QString(); }

// The alarms of the events section `section` that follows; a data section line met first means
// the cycle has no events section, and the next cycle's is not taken.
QString Add_Alarms(int section, const QString& machine, Analysis_Context& context) {
    Archive_Line_Reader& reader = context.Reader;
    QByteArrayView stored;
    for (;;) {
        if (!reader.Next(stored)) return End_Of(reader);
        if (First_Plain_Byte(stored) != '[') continue;
        const int number = Stored_Section_Number(stored);
        if (number == section) break;
        if (Kind_Of_Section(number) != 0) return QString();
    }
    while (reader.Next(stored)) {
        if (Is_Empty_Stored_Line(stored)) continue;
        if (First_Plain_Byte(stored) == '[') return QString();
        const QString line = Plain_Line(stored);
        const std::optional<int32_t> code = Event_Code(line);
        if (!code) continue;
        QString alarm;
        if (section == 52) {
            if (*code < 0 || *code > kLast_Panel_Alarm) continue;
            alarm = Alarm_Text(line, line.indexOf(u':'));
        } else {
            if (*code != kQD_Alarm_Event) continue;
            const qsizetype first = line.indexOf(u':');
            alarm = Alarm_Text(line, first < 0 ? -1 : line.indexOf(u':', first + 1));
        }
        Add_To_Statistics(context.Tables.Alarms, 1, 0, alarm, machine, QString());
    }
    return End_Of(reader);
}

}  // namespace

QString Read_Sterilization_Header(Sterilization_Cycle_Header& header, Archive_Line_Reader& reader) {
    header = Sterilization_Cycle_Header{};
    QByteArrayView stored;
    int kind = 0;
    while (kind == 0) {
        if (!reader.Next(stored)) return reader.Failed() ? reader.Error() : kNo_Data;
        if (First_Plain_Byte(stored) == '[') kind = Kind_Of_Section(Stored_Section_Number(stored));
    }
    header.File_Kind = kind;
    const int last = kind == 1 ? kPCD_Header_Lines : kPanel_Header_Lines;
    Header_Parts parts;
    return Read_Header_Lines(reader, last,
                             [&](int position, const QString& line) { Read_Header_Line(header, position, line, parts); });
}

QString Analyze_Sterilization_File(const QString& file_name, const QString& folder, Analysis_Context& context) {
    Archive_Line_Reader& reader = context.Reader;
    if (!reader.Open(folder + u'/' + file_name)) return reader.Error();
    Sterilization_Cycle_Header header;
    const QString read = Read_Sterilization_Header(header, reader);
    if (read == kNo_Data) return QString();
    if (!read.isEmpty()) return read;
    if (!Meets_Common_Criteria(context.Criteria, header.Machine_Name, header.Cycle_Name, header.Result, header.Operator,
                               header.Cycle_Date, context.Ok_Text, context.Failed_Text))
        return QString();

    const bool qd = header.File_Kind == 3;
    // A network-attached cycle's code is the one its header was written under: the file's name
    // may end in the "~n" of a file kept aside, and the serial in it may hold "~" itself.
    QString code = qd && !header.Work_Order_Code.isEmpty() ? header.Work_Order_Code
                                                           : file_name.left(file_name.size() - (qd ? 3 : 4));
    Add_Job_Row(context, {std::move(code), header.Cycle_Date, header.Cycle_Name, folder,
                          qd ? QStringLiteral("QD") : QStringLiteral("STANDARD"), folder + u'/' + file_name});

    // One sample line a second in every kind; the time column of kind 3 is not read.
    int64_t samples = 0;
    QByteArrayView stored;
    while (reader.Next(stored) && !Is_Empty_Stored_Line(stored))
        if (Record_Type(stored) == 1) ++samples;
    if (reader.Failed()) return reader.Error();
    const int32_t duration = samples > 1 ? static_cast<int32_t>(std::min<int64_t>(samples - 1, INT32_MAX)) : 0;

    const QString result_text = header.Result == 1 ? context.Ok_Text : context.Failed_Text;
    Add_To_Statistics(context.Tables.Cycles, 1, duration, header.Cycle_Name, header.Machine_Name, result_text);
    Add_To_Statistics(context.Tables.Results, 1, 0, result_text, header.Machine_Name, QString());

    if (header.File_Kind == 2) return Add_Alarms(52, header.Machine_Name, context);
    if (header.File_Kind == 3) return Add_Alarms(101, header.Machine_Name, context);
    return QString();
}
