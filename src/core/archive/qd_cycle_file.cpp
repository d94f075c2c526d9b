/*
 * Produces the text lines of a network sterilizer's cycle file and compares two such files. Report
 * file names come from Format_Cycle_Pattern. The header, sample and event line builders turn a
 * parsed report into lines, with texts looked up by number in the current language. Identity_Of
 * reads section 100 back, taking header values by position and the later lines as samples.
 */
#include "core/archive/qd_cycle_file.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "core/archive/archive_reader.h"
#include "core/common/formats.h"
#include "core/common/texts.h"

QString Format_Cycle_Pattern(int64_t value, const QString& pattern) {
    // The count of zeros is the least number of digits; a pattern with none ignores the value.
    const qsizetype places = pattern.count(u'0');
    if (places == 0) return pattern;
    // The magnitude goes through uint64_t so that negating the most negative int64_t does not
    // overflow.
    QString digits = QString::number(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    if (digits.size() < places) digits = digits.rightJustified(places, u'0');
    QString text = pattern;
    qsizetype next = digits.size();
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == u'0') text[i] = digits[--next];
    const qsizetype first = pattern.indexOf(u'0');
    text.insert(first, digits.left(next));
    return value < 0 ? u'-' + text : text;
}

QString QD_XML_File_Name(int64_t cycle, const QString& pattern) {
    return Format_Cycle_Pattern(cycle, pattern) + QStringLiteral(".XML");
}

namespace {

QString Phase_Text(int16_t phase) {
    switch (phase) {
        case 0: return Get_Text(538.5);
        case 1: return Get_Text(539.5);
        case 2: return Get_Text(542.5);
        case 3: return Get_Text(543.5);
        case 4: return Get_Text(544.5);
        case 5: return Get_Text(545.5);
        case 6: return Get_Text(546.5);
        case 999: return Get_Text(548.5);
        default: return QStringLiteral("??? (%1)").arg(phase);
    }
}

QString Labelled(double text_number, const QString& value) { return Get_Text(text_number) + QStringLiteral(": ") + value; }

}  // namespace

QString QD_Event_Text(const QD_Event& event) {
    // Only event 3 shows its phase, and only event 9 shows its alarm number and text.
    switch (event.Event_ID) {
        case 0: return Get_Text(530.5);
        case 1: return Get_Text(531.5);
        case 2: return Get_Text(532.5);
        case 3: return Get_Text(479.5) + QStringLiteral(" --> ") + Phase_Text(event.Phase);
        case 4: return Get_Text(533.5);
        case 5: return Get_Text(534.5);
        case 6: return Get_Text(535.5);
        case 7: return Get_Text(536.5);
        case 8: return Get_Text(537.5);
        case 9: return Labelled(412, General_Number(event.Alarm) + QStringLiteral(" (") + event.Alarm_Text + u')');
        default: return QStringLiteral("???");
    }
}

QStringList QD_Header_Lines(const QD_Report& report, const QString& ip_address, const QString& base_name) {
    const QString result = report.Cycle_Ok ? QStringLiteral("1 - ") + Get_Text(331) : QStringLiteral("0 - ") + Get_Text(332);
    const QString temperature =
        report.Ster_Temp < 0 ? QStringLiteral("N.A.") : General_Number(report.Ster_Temp, 7) + QStringLiteral(" \u00B0C");
    const QString f0 = report.F0 == -1 ? QStringLiteral("N.A.") : General_Number(report.F0);
    // The line order is fixed: Identity_Of picks serial, start and end by positions 1, 3, 4, 5 and
    // 6 of these twelve lines.
    return {
        Labelled(348, report.Serial),
        Labelled(67, ip_address),
        Labelled(349, report.Start_Date),
        Labelled(350, report.Start_Time),
        Labelled(349.5, report.End_Date),
        Labelled(350.5, report.End_Time),
        Labelled(132, base_name),
        Labelled(143, General_Number(report.Program_Number) + QStringLiteral(" - ") + report.Program),
        Labelled(338, report.Operator),
        Labelled(330, result),
        Labelled(414.5, temperature),
        QStringLiteral("F0: ") + f0,
    };
}

QString QD_Sample_Line(const QD_Sample& sample) {
    return QStringLiteral("01 ") + sample.Time + u' ' + Format_Number(sample.TE22, "000.0") + u' ' +
           Format_Number(sample.PT11, "00.00") + u' ' + Format_Number(sample.TE27, "000.0") + u' ' +
           Format_Number(sample.PT16, "00.00");
}

QString QD_Event_Line(const QD_Event& event) {
    // Splits seconds since midnight into hours, minutes and seconds: 45296 gives 12, 34 and 56.
    // Hours do not wrap, so 86400 or more gives 24 or above.
    const int t = event.Time_Seconds;
    return Format_Number(event.Event_ID, "0000") + u'-' + QD_Event_Text(event) + QStringLiteral(": ") +
           Time_Of_Day_Text(t / 3600, t / 60 % 60, t % 60) + u' ' + Format_Number(event.TE22, "0.0") + u' ' +
           Format_Number(event.PT11, "0.00");
}

namespace {

// Equal to the count of lines QD_Header_Lines returns: Identity_Of takes every section line from
// this index on as a sample.
constexpr int kHeader_Lines = 12;
constexpr std::array<int, 1> kQD_Data_Section = {100};
// Serial, start date, start time, end date, end time: what the machine records of the cycle itself.
constexpr std::array<int, 5> kCycle_Header_Positions = {1, 3, 4, 5, 6};

struct Cycle_Identity {
    QStringList Header_Values;
    QStringList Samples;
    bool operator==(const Cycle_Identity&) const = default;
};

std::optional<Cycle_Identity> Identity_Of(const QStringList& lines) {
    const auto cycle = First_Cycle(lines, kQD_Data_Section);
    // Without section 100, or with any of the five header values missing, a file has no identity.
    if (!cycle) return std::nullopt;
    Cycle_Identity identity;
    for (const int position : kCycle_Header_Positions) {
        const auto value = Header_Value(cycle->Data, position, Value_Marker::Colon_Blank);
        if (!value) return std::nullopt;
        identity.Header_Values.append(*value);
    }
    for (qsizetype i = kHeader_Lines; i < cycle->Data.Lines.size(); ++i)
        identity.Samples.append(QString(cycle->Data.Lines[i]).replace(u',', u'.'));
    return identity;
}

}  // namespace

bool Same_QD_Cycle(const QStringList& earlier, const QStringList& later) {
    const auto first = Identity_Of(earlier);
    // An earlier file without identity never matches, and the optional comparison fails too when
    // only the later one has none.
    return first && first == Identity_Of(later);
}

bool Same_QD_Report(const QStringList& earlier, const QStringList& later) {
    const auto first = Identity_Of(earlier);
    const auto second = Identity_Of(later);
    // Samples are ignored, so a report's header alone matches a full cycle file of the same
    // serial, start and end.
    return first && second && first->Header_Values == second->Header_Values;
}
