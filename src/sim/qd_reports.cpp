/*
 * Builds the two XML files a sterilizer leaves for each cycle and writes them into its share
 * folder. Xml_Text gathers the document as text, one element per line with CRLF endings and two
 * spaces of indent per depth, and encodes it only when the bytes are asked for. QD_Report_Xml
 * writes a header, one element per event and a footer. QD_Samples_Xml writes one AI element per
 * sample. Write_QD_Cycle_Reports writes the samples file and then the report, each through Write,
 * and stops at the first failure.
 */
#include "sim/qd_reports.h"

#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_file.h"
#include "core/common/code_page.h"
#include "core/common/text_file.h"

namespace {

// Builds a document line by line, then encodes it as the machine is set up to.
class Xml_Text {
public:
    // The encoding named in the prolog comes from the same setting Bytes() uses, so a reader
    // decodes the file the way it was encoded.
    explicit Xml_Text(QD_Sim_Encoding encoding) : encoding_(encoding) {
        text_ = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n")
                    .arg(encoding == QD_Sim_Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("windows-1252"));
    }
    void Open(const QString& tag, int depth) { text_ += Indent(depth) + u'<' + tag + QStringLiteral(">\r\n"); }
    void Close(const QString& tag, int depth) { text_ += Indent(depth) + QStringLiteral("</") + tag + QStringLiteral(">\r\n"); }
    void Value(const QString& tag, const QString& value, int depth) {
        text_ += Indent(depth) + u'<' + tag + u'>' + Escaped(value) + QStringLiteral("</") + tag + QStringLiteral(">\r\n");
    }
    // Doubles go out in 'g' form with up to 12 significant digits: 121.1 stays "121.1" and 3.0
    // becomes "3". Integers such as the cycle number also reach this overload, so 12345 is written
    // as "12345".
    void Value(const QString& tag, double value, int depth) { Value(tag, QString::number(value, 'g', 12), depth); }

    // The whole text is encoded at once. Escaped has already turned characters missing from
    // windows-1252 into references, so in that mode values reach To_Ansi only with characters it
    // can map.
    QByteArray Bytes() const { return encoding_ == QD_Sim_Encoding::Utf8 ? text_.toUtf8() : To_Ansi(text_); }

private:
    static QString Indent(int depth) { return QString(depth * 2, u' '); }
    // Only &, < and > are replaced; values are element text, so quotes need no escaping. In
    // windows-1252 mode, a character that To_Ansi maps to "?" counts as missing. A real '?' is
    // left out of that test so it is not written as a reference. U+4E2D, for example, goes out as
    // "&#20013;".
    QString Escaped(const QString& value) const {
        QString out;
        for (QChar c : value) {
            switch (c.unicode()) {
                case u'&': out += QStringLiteral("&amp;"); break;
                case u'<': out += QStringLiteral("&lt;"); break;
                case u'>': out += QStringLiteral("&gt;"); break;
                default:
                    // A character the code page lacks goes as a character reference.
                    if (encoding_ == QD_Sim_Encoding::Windows_1252 && c != u'?' && To_Ansi(QString(c)) == "?")
                        out += QStringLiteral("&#%1;").arg(c.unicode());
                    else
                        out += c;
            }
        }
        return out;
    }

    QD_Sim_Encoding encoding_;
    QString text_;
};

// Day/month/year with a 24-hour time to the second, shared by the LocalCol of events and samples.
QString Local_Col(const QDateTime& time) { return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// Path_In_Folder gives nothing for a name it rejects; the file is then not written and `error`
// names it.
bool Write(const QString& folder, const QString& name, const QByteArray& bytes, QString& error) {
    const auto path = Path_In_Folder(folder, name);
    if (!path) {
        error = QStringLiteral("Bad file name: ") + name;
        return false;
    }
    return Write_File_Atomically(*path, bytes, error);
}

}  // namespace

QByteArray QD_Report_Xml(const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout) {
    Xml_Text xml(layout.Encoding);
    xml.Open(QStringLiteral("root"), 0);
    xml.Open(QStringLiteral("Header"), 1);
    xml.Value(QStringLiteral("Serial"), cycle.Serial, 2);
    // The start and end are split into separate date and time elements in the same formats
    // Local_Col combines.
    xml.Value(QStringLiteral("Cnumber"), cycle.Cycle_Number, 2);
    xml.Value(QStringLiteral("ProgNumber"), cycle.Program_Number, 2);
    xml.Value(QStringLiteral("Program"), cycle.Program, 2);
    xml.Value(QStringLiteral("StartDate"), cycle.Start.toString(QStringLiteral("dd/MM/yyyy")), 2);
    xml.Value(QStringLiteral("StartTime"), cycle.Start.toString(QStringLiteral("HH:mm:ss")), 2);
    xml.Value(QStringLiteral("EndDate"), cycle.End.toString(QStringLiteral("dd/MM/yyyy")), 2);
    xml.Value(QStringLiteral("EndTime"), cycle.End.toString(QStringLiteral("HH:mm:ss")), 2);
    xml.Value(QStringLiteral("SterTemp"), cycle.Ster_Temp, 2);
    xml.Value(QStringLiteral("Operator"), cycle.Operator, 2);
    xml.Close(QStringLiteral("Header"), 1);
    // Events go out in list order under the tag the layout names. With no events, the header is
    // followed straight by the footer.
    for (const QD_Sim_Event& event : cycle.Events) {
        xml.Open(layout.ReportData_Tag_Name, 1);
        xml.Value(QStringLiteral("LocalCol"), Local_Col(event.Time), 2);
        xml.Value(QStringLiteral("EventID"), event.Event_ID, 2);
        xml.Value(QStringLiteral("Phase_Group"), event.Phase_Group, 2);
        xml.Value(QStringLiteral("Phase"), event.Phase, 2);
        xml.Value(QStringLiteral("Command"), event.Command, 2);
        xml.Value(QStringLiteral("Alarm"), event.Alarm, 2);
        xml.Value(QStringLiteral("Alarm_text"), event.Alarm_Text, 2);
        xml.Value(QStringLiteral("TE22"), event.TE22, 2);
        xml.Value(QStringLiteral("PT11"), event.PT11, 2);
        xml.Value(QStringLiteral("Fo_control"), event.Fo_Control, 2);
        xml.Close(layout.ReportData_Tag_Name, 1);
    }
    xml.Open(QStringLiteral("Footer"), 1);
    xml.Value(QStringLiteral("Result"), cycle.Result, 2);
    xml.Close(QStringLiteral("Footer"), 1);
    xml.Close(QStringLiteral("root"), 0);
    return xml.Bytes();
}

// No header or footer: an empty sample list gives a root with nothing in it.
QByteArray QD_Samples_Xml(const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout) {
    Xml_Text xml(layout.Encoding);
    xml.Open(QStringLiteral("root"), 0);
    for (const QD_Sim_Sample& sample : cycle.Samples) {
        xml.Open(QStringLiteral("AI"), 1);
        xml.Value(QStringLiteral("LocalCol"), Local_Col(sample.Time), 2);
        xml.Value(QStringLiteral("TE22"), sample.TE22, 2);
        xml.Value(QStringLiteral("PT11"), sample.PT11, 2);
        xml.Value(QStringLiteral("TE27"), sample.TE27, 2);
        xml.Value(QStringLiteral("PT16"), sample.PT16, 2);
        xml.Close(QStringLiteral("AI"), 1);
    }
    xml.Close(QStringLiteral("root"), 0);
    return xml.Bytes();
}

int Write_QD_Cycle_Reports(const QString& folder, const QD_Sim_Cycle& cycle, const QD_Sim_Layout& layout, QString& error) {
    // The machine announces the cycle once its report is there: the samples go first.
    if (!Write(folder, QD_XML_File_Name(cycle.Cycle_Number, layout.AI_Filename_Format), QD_Samples_Xml(cycle, layout), error))
        return 1;
    // Reached only when the samples file was written. If the report then fails, the samples file
    // stays in the folder without its report.
    if (!Write(folder, QD_XML_File_Name(cycle.Cycle_Number, layout.Report_Filename_Format), QD_Report_Xml(cycle, layout), error))
        return 1;
    return 0;
}

// Writes one file whole through the same name check and atomic write the cycle files use.
bool Write_QD_Share_File(const QString& folder, const QString& name, const QByteArray& bytes, QString& error) {
    return Write(folder, name, bytes, error);
}
