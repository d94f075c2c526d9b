/*
 * Turns the integers a PCD download left in PCD_Download_Buffer into the lines of archive section
 * 50, then stores them. PCD_Cycle_Section reads a fixed header of kPCD_Header_Values values. It
 * then walks the rest record by record through Record_Lines, where each record's first value sets
 * its type and its length. Reads are checked against the buffer size, so a short download gives a
 * failure text, and Save_PCD_Cycle builds again while the operator asks it to.
 */
#include "core/archive/pcd_section.h"

#include "core/archive/sterilizer_programs.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/links/link_state.h"
#include "core/settings/machine_tables.h"

namespace {

// What the workstation reports for an index beyond an array.
constexpr char kMissing_Value[] = "Subscript out of range";

bool Has_Value(int64_t index) { return index >= 0 && index < static_cast<int64_t>(PCD_Download_Buffer.size()); }

int32_t Value(int64_t index) { return PCD_Download_Buffer[static_cast<size_t>(index)]; }

// The characters of `count` values from `first`, four a value, most significant byte first, with
// every blank and NUL removed; "ERROR" when a value lies beyond the buffer.
QString Text_Field(int64_t first, int count) {
    // Checking both ends covers every value between them; Text_Field(9, 4), for example, needs
    // indices 9 and 12.
    if (!Has_Value(first) || !Has_Value(first + count - 1)) return QStringLiteral("ERROR");
    QByteArray bytes;
    for (int64_t i = first; i < first + count; ++i) {
        const auto bits = static_cast<uint32_t>(Value(i));
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>((bits >> shift) & 0xFF));
    }
    return Strip_Blanks(From_Ansi(bytes));
}

QString Six_Digits(int64_t value) { return Format_Number(static_cast<double>(value), "000000"); }

QString Label(double text, const QString& value) { return Get_Text(text) + QStringLiteral(": ") + value; }

// The lines of the trace record at `i`; false when it needs a value beyond the buffer.
bool Record_Lines(int64_t& i, QStringList& lines) {
    const int32_t w = Value(i);
    // The low two decimal digits are the record type and the rest is its data: 1215011001 gives
    // type 1 and data 12150110. A negative value gives a negative type, which falls to the default
    // and writes nothing.
    const int32_t type = w % 100;
    const int32_t data = w / 100;
    const auto Needs = [&](int values) { return Has_Value(i + values - 1); };
    const QString prefix = Format_Number(type, "00") + u' ';
    switch (type) {
        case 1:
            // For data 12150110, 12150110 / 10000 = 1215 is written 121.5, and (110 - 100) / 100
            // is written 0.10.
            lines << prefix + Format_Number((data / 10000) / 10.0, "000.0") + u' ' +
                         Format_Number(((data % 10000) - 100) / 100.0, "00.00");
            i += 1;
            return true;
        case 2:
            if (!Needs(3)) return false;
            lines << prefix + Six_Digits(data) << prefix + Six_Digits(Value(i + 1) / 100)
                  << prefix + QString::number(Value(i + 2) / 100);
            i += 3;
            return true;
        case 5:
            // No Needs check: Text_Field writes ERROR for a field past the buffer, and i then
            // moves past the end, so the walk stops.
            lines << prefix + Six_Digits(data) << prefix + Text_Field(i + 1, 4);
            i += 5;
            return true;
        case 6: {
            if (!Needs(2)) return false;
            // Splits the second value: for 12345, v is 12345 / 1000 = 12 and u is 123 - 120 = 3,
            // its hundreds digit.
            const int32_t v = Value(i + 1) / 1000;
            const int32_t u = Value(i + 1) / 100 - 10 * v;
            lines << prefix + Six_Digits(data) << prefix + QString::number(u) << prefix + QString::number(v);
            i += 2;
            return true;
        }
        case 7:
            if (!Needs(2)) return false;
            lines << prefix + Six_Digits(data) << prefix + Six_Digits(Value(i + 1) / 100);
            i += 2;
            return true;
        default:
            // Types 10 to 17 and 30 to 99 write only their data; types 0, 3, 4, 8, 9 and 18 to 29
            // write nothing but still move on one value.
            if ((type >= 10 && type <= 17) || (type >= 30 && type <= 99)) lines << prefix + Six_Digits(data);
            i += 1;
            return true;
    }
}

}  // namespace

std::optional<Archive_Block> PCD_Cycle_Section(bool cycle_ok, QString& failure) {
    const auto Missing = [&]() -> std::optional<Archive_Block> {
        failure = QString::fromLatin1(kMissing_Value);
        return std::nullopt;
    };
    // These four are read directly below; the text fields at 0–1, 5–7 and 9–12 check themselves
    // and write ERROR instead.
    for (int index : {2, 3, 4, 8})
        if (!Has_Value(index)) return Missing();

    const QString factory_number = Text_Field(0, 2);
    const Sterilizer_Program_Texts names = Find_Sterilizer_Program(factory_number, Value(8));
    QStringList lines;
    lines << Label(348, factory_number) << Label(67, QString::number(Value(2))) << Label(349, Six_Digits(Value(3)))
          << Label(350, Six_Digits(Value(4))) << Label(132, Text_Field(5, 3))
          << Label(143, QString::number(Value(8)) + QStringLiteral(" - ") + names.Name)
          << Label(338, Text_Field(9, 4)) << Cycle_Result_Line(cycle_ok)
          << Sterilizing_Temperature_Line(names.Temperature);

    // Record_Lines moves i by each record's length, so the walk ends past the buffer; a record
    // with missing later values fails the section.
    for (int64_t i = kPCD_Header_Values; Has_Value(i);)
        if (!Record_Lines(i, lines)) return Missing();
    return Section_Block(50, lines);
}

int Save_PCD_Cycle(const QString& code, bool cycle_ok) {
    // Each pass rebuilds from the buffer with a fresh failure text, until a block is stored or the
    // operator declines.
    for (;;) {
        QString failure;
        const auto block = PCD_Cycle_Section(cycle_ok, failure);
        if (block) return Append_Download(Archive_Kind::Sterilizer_Work_Order, code, {*block});
        if (!Ask_Save_Data_Again(failure)) return Report_Cycle_Not_Saved();
    }
}
