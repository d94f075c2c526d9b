/*
 * Reads a sterilizer report's header, footer result and event elements from an already loaded XML
 * document into a QD_Report, and one sample element into a QD_Sample. Element_Reader wraps one
 * parent element and a caller's error string: each typed read finds a child by exact name,
 * converts its text and, on failure, leaves the message in that error, so callers only return
 * false up the chain. Select_Nodes walks an absolute element path level by level to find the
 * header, footer and event elements. Read_QD_Report reads in a fixed order and stops at the first
 * failure, so fields read before it are already written into the report.
 */
#include "core/archive/qd_report.h"

#include <cfenv>
#include <cmath>
#include <optional>

#include "core/common/numbers.h"

namespace {

// A needed child's text, or an error; `value` unchanged when an optional child is missing.
class Element_Reader {
public:
    Element_Reader(const Xml_Document& document, const Xml_Element& parent, QString& error)
        : document_(document), parent_(parent), error_(error) {}

    // Uses the first child of that name; when there is none, Get_Xml_Child has already set the
    // error and `value` is left untouched.
    bool Text(const QString& tag, QString& value) {
        const Xml_Element* child = nullptr;
        if (Get_Xml_Child(document_, parent_, tag, child, error_) != 0) return false;
        value = child->Text();
        return true;
    }

    // Never sets an error; with no matching child `value` keeps what it held, which Int16 relies
    // on when it passes a null QString and tests isNull afterwards.
    void Optional_Text(const QString& tag, QString& value) {
        for (const Xml_Element& child : parent_.Children)
            if (child.Name == tag) {
                value = child.Text();
                return;
            }
    }

    // The result of Leading_Number is stored with no range or finiteness check, unlike Int16 and
    // Int32.
    bool Number(const QString& tag, double& value) {
        QString text;
        if (!Text(tag, text)) return false;
        value = Leading_Number(text);
        return true;
    }

    // With `needed` false an absent child returns true and leaves `value` as it was; an empty
    // result from To_Integer is reported through Out_Of_Range.
    bool Int16(const QString& tag, int16_t& value, bool needed = true) {
        QString text;
        if (needed) {
            if (!Text(tag, text)) return false;
        } else {
            Optional_Text(tag, text);
            if (text.isNull()) return true;
        }
        const auto converted = To_Integer(Leading_Number(text));
        if (!converted) return Out_Of_Range(tag);
        value = *converted;
        return true;
    }

    // NaN and infinities are refused first because a NaN would pass the range comparison below.
    // Rounding is forced to nearest (halves to even: 2.5 gives 2, 3.5 gives 4) and the caller's
    // mode restored, and the bounds are checked before the cast because converting an out-of-range
    // double to int32 is undefined.
    bool Int32(const QString& tag, int32_t& value) {
        QString text;
        if (!Text(tag, text)) return false;
        const double number = Leading_Number(text);
        if (!std::isfinite(number)) return Out_Of_Range(tag);
        const int old_mode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        const double rounded = std::nearbyint(number);
        std::fesetround(old_mode);
        if (rounded < -2147483648.0 || rounded > 2147483647.0) return Out_Of_Range(tag);
        value = static_cast<int32_t>(rounded);
        return true;
    }

    // Public so Read_QD_Report can report SterTemp with the same message; it always returns false
    // so a caller can return its result directly.
    bool Out_Of_Range(const QString& tag) {
        error_ = QStringLiteral("Invalid file format: <") + tag + QStringLiteral("> value out of range in ") + document_.Url;
        return false;
    }

private:
    // References only: a reader must not outlive the document, the parent element or the error
    // string it was built on.
    const Xml_Document& document_;
    const Xml_Element& parent_;
    QString& error_;
};

// Characters `first` and `first + 1` (from 1) of a date or time text.
QString Pair(const QString& text, int first) { return text.mid(first - 1, 2); }

// Only ASCII digits after trimming are accepted, so " 7" gives 7 while "7a" or an empty pair gives
// nothing.
std::optional<int> Two_Digits(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    return digits.toInt();
}

// Always returns false so callers can return it directly.
bool Node_Missing(const Xml_Document& document, const QString& path, QString& error) {
    error = QStringLiteral("Node '") + path + QStringLiteral("' not found in '") + document.Url + u'\'';
    return false;
}

// Fo_control goes into `f0`, which Read_QD_Report shares across every event, so the last event
// read sets report.F0.
bool Read_Event(const Xml_Document& document, const Xml_Element& element, QD_Event& event, double& f0, QString& error) {
    Element_Reader read(document, element, error);
    QString local_col;
    double pt11 = 0;
    if (!read.Text(QStringLiteral("LocalCol"), local_col)) return false;
    // A LocalCol whose time characters are not digits gives 0 here rather than an error.
    event.Time_Seconds = Local_Time_Seconds(local_col);
    if (!read.Int16(QStringLiteral("EventID"), event.Event_ID)) return false;
    if (!read.Text(QStringLiteral("Phase_Group"), event.Phase_Group)) return false;
    if (!read.Int16(QStringLiteral("Phase"), event.Phase)) return false;
    if (!read.Int16(QStringLiteral("Command"), event.Command)) return false;
    if (!read.Int16(QStringLiteral("Alarm"), event.Alarm)) return false;
    // Cleared first so an event without Alarm_text ends with empty text rather than whatever the
    // reused event held.
    event.Alarm_Text.clear();
    read.Optional_Text(QStringLiteral("Alarm_text"), event.Alarm_Text);
    if (!read.Number(QStringLiteral("TE22"), event.TE22)) return false;
    if (!read.Number(QStringLiteral("PT11"), pt11)) return false;
    // PT11 is scaled down by 1000: a text of 2050 becomes 2.05.
    event.PT11 = pt11 / 1000;
    return read.Number(QStringLiteral("Fo_control"), f0);
}

}  // namespace

// A linear scan that stops at the first exact match; `Child_Node` is untouched when nothing
// matches.
int16_t Get_Xml_Child(const Xml_Document& document, const Xml_Element& Parent_Node, const QString& Tag_Name,
                      const Xml_Element*& Child_Node, QString& Error_Text) {
    for (const Xml_Element& child : Parent_Node.Children)
        if (child.Name == Tag_Name) {
            Child_Node = &child;
            return 0;
        }
    Error_Text = QStringLiteral("Invalid file format: <") + Tag_Name + QStringLiteral("> tag not found in ") + document.Url;
    return 1;
}

// "/root/Header" splits into "", "root", "Header". Each further name collects the matching
// children of every element at the current level, so two Header elements under root are both
// returned; a relative path or a different root name gives an empty list, and "/root" gives just
// the root.
QList<const Xml_Element*> Select_Nodes(const Xml_Document& document, const QString& path) {
    const QStringList names = path.split(u'/');
    // An absolute path: "" before the first "/", then the document element's name.
    if (names.size() < 2 || !names[0].isEmpty() || names[1] != document.Root.Name) return {};
    QList<const Xml_Element*> level{&document.Root};
    for (qsizetype i = 2; i < names.size(); ++i) {
        QList<const Xml_Element*> next;
        for (const Xml_Element* element : level)
            for (const Xml_Element& child : element->Children)
                if (child.Name == names[i]) next.append(&child);
        level = std::move(next);
    }
    return level;
}

// "dd/mm/yyyy 14:05:09" gives 14, 5 and 9, so 14 x 3600 + 5 x 60 + 9 = 50709; "99:00:00" gives
// 356400, which wraps to 10800.
int Local_Time_Seconds(const QString& local_col) {
    const auto hours = Two_Digits(Pair(local_col, 12));
    const auto minutes = Two_Digits(Pair(local_col, 15));
    const auto seconds = Two_Digits(Pair(local_col, 18));
    // A text too short to hold the time gives empty pairs and so 0.
    if (!hours || !minutes || !seconds) return 0;
    return (*hours * 3600 + *minutes * 60 + *seconds) % 86400;
}

bool Read_QD_Report(const Xml_Document& document, const QString& event_tag, QD_Report& report, QString& error) {
    const QString header_path = QStringLiteral("/root/Header");
    const QList<const Xml_Element*> headers = Select_Nodes(document, header_path);
    // Only the first Header element is read.
    if (headers.isEmpty()) return Node_Missing(document, header_path, error);

    Element_Reader header(document, *headers.first(), error);
    QString serial, start_date, start_time, end_date, end_time;
    if (!header.Text(QStringLiteral("Serial"), serial)) return false;
    // "7" becomes "0007"; a serial longer than four characters is kept whole.
    report.Serial = serial.rightJustified(4, u'0');
    if (!header.Int32(QStringLiteral("Cnumber"), report.Cycle_Number)) return false;
    // ProgNumber may be absent, leaving Program_Number as it was.
    if (!header.Int16(QStringLiteral("ProgNumber"), report.Program_Number, false)) return false;
    if (!header.Text(QStringLiteral("Program"), report.Program)) return false;
    if (!header.Text(QStringLiteral("StartDate"), start_date)) return false;
    if (!header.Text(QStringLiteral("StartTime"), start_time)) return false;
    if (!header.Text(QStringLiteral("EndDate"), end_date)) return false;
    if (!header.Text(QStringLiteral("EndTime"), end_time)) return false;
    // Characters 1-2, 4-5 and 9-10 turn "dd/mm/yyyy" into "ddmmyy", and characters 1-2, 4-5 and
    // 7-8 turn "14:05:09" into "140509"; shorter texts just give shorter results, with no error.
    report.Start_Date = Pair(start_date, 1) + Pair(start_date, 4) + Pair(start_date, 9);
    report.Start_Time = Pair(start_time, 1) + Pair(start_time, 4) + Pair(start_time, 7);
    report.End_Date = Pair(end_date, 1) + Pair(end_date, 4) + Pair(end_date, 9);
    report.End_Time = Pair(end_time, 1) + Pair(end_time, 4) + Pair(end_time, 7);
    QString ster_temp;
    header.Optional_Text(QStringLiteral("SterTemp"), ster_temp);
    report.Ster_Temp = static_cast<float>(Leading_Number(ster_temp));
    // A NaN or infinite temperature is refused with the same out-of-range message as the integer
    // fields.
    if (!std::isfinite(report.Ster_Temp)) return header.Out_Of_Range(QStringLiteral("SterTemp"));
    header.Optional_Text(QStringLiteral("Operator"), report.Operator);

    const QString footer_path = QStringLiteral("/root/Footer");
    const QList<const Xml_Element*> footers = Select_Nodes(document, footer_path);
    if (footers.isEmpty()) return Node_Missing(document, footer_path, error);
    QString result;
    if (!Element_Reader(document, *footers.first(), error).Text(QStringLiteral("Result"), result)) return false;
    // Text() has trimmed blanks, so " 0 " counts as success while "00" does not.
    report.Cycle_Ok = result == u'0';

    const QList<const Xml_Element*> events = Select_Nodes(document, QStringLiteral("/root/") + event_tag);
    // Refused before any event is read, so report.Events keeps its previous contents.
    if (events.size() > kMax_QD_Events) {
        error = QStringLiteral("Invalid file format: more than %1 <%2> elements in %3").arg(kMax_QD_Events).arg(event_tag, document.Url);
        return false;
    }
    // Events are cleared only once header and footer have been read; an earlier failure leaves the
    // previous events in place.
    report.Events.clear();
    report.Events.reserve(events.size());
    for (const Xml_Element* element : events) {
        // The event is appended before it is read, so a failing event stays as a partly filled
        // last entry.
        report.Events.append(QD_Event());
        if (!Read_Event(document, *element, report.Events.last(), report.F0, error)) return false;
    }
    return true;
}

// Time is characters 12-19 of LocalCol, the "hh:mm:ss" of "dd/mm/yyyy hh:mm:ss", taken unchecked;
// both pressures are scaled down by 1000 as in events, and a failure leaves fields read before it
// set.
bool Read_QD_Sample(const Xml_Document& document, const Xml_Element& element, QD_Sample& sample, QString& error) {
    Element_Reader read(document, element, error);
    QString local_col;
    double pt11 = 0, pt16 = 0;
    if (!read.Text(QStringLiteral("LocalCol"), local_col)) return false;
    sample.Time = local_col.mid(11, 8);
    if (!read.Number(QStringLiteral("TE22"), sample.TE22)) return false;
    if (!read.Number(QStringLiteral("TE27"), sample.TE27)) return false;
    if (!read.Number(QStringLiteral("PT11"), pt11)) return false;
    if (!read.Number(QStringLiteral("PT16"), pt16)) return false;
    sample.PT11 = pt11 / 1000;
    sample.PT16 = pt16 / 1000;
    return true;
}
