#include "core/settings/settings.h"

#include <algorithm>
#include <optional>

#include "core/common/numbers.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/links/link_opening.h"
#include "core/settings/ini_table.h"
#include "core/settings/machine_tables.h"

QString App_Dir;
QString Commesse_Directory;
QString QD_Archive_Directory;
QString QD_Shared_Folder;
QString QD_Share_User;
QString QD_Share_Password;
QString AI_Filename_Format;
QString Report_Filename_Format;
QString ReportData_Tag_Name;
QString Com_Port;
QString Com_Baud;
int16_t Polling_Time = 0;
int32_t Auto_Print_Steril_Graph = 0;
int32_t Auto_Print_Wash_Graph = 0;
bool Auto_Print_Steril_Events = false;
bool Auto_Print_Wash_Events = false;
QString Graph_Header;
bool Debug = false;
QString Text_Printer;
QString Small_BarCode_Printer;
QString Large_BarCode_Printer;

namespace {

constexpr int kStyle_Critical = 16;
constexpr int kStyle_Exclamation = 48;

constexpr int kText_Before_First_Section = 650;
constexpr int kText_Incomplete_Section_Line = 651;
constexpr int kText_Too_Many_Sections = 652;
constexpr int kText_Section_Named_Twice = 653;
constexpr int kText_Baud_Not_Settable = 654;
constexpr int kText_Factor_Not_Above_Zero = 655;

QList<Named_Settings_Line> named_lines;

void Name_Line(const Ini_Section& section, int n, int reason) {
    named_lines.append({section.Name, section.File_Line(n), section.Line(n), reason});
}

int Reason_Of(Ini_Line_Fault fault) {
    switch (fault) {
        case Ini_Line_Fault::Before_First_Section: return kText_Before_First_Section;
        case Ini_Line_Fault::Incomplete_Section_Line: return kText_Incomplete_Section_Line;
        case Ini_Line_Fault::Too_Many_Sections: return kText_Too_Many_Sections;
        case Ini_Line_Fault::Section_Named_Twice: return kText_Section_Named_Twice;
    }
    return 0;
}

// Shows the notice of the named lines, if any: critical when the load stops, else a warning.
void Show_Named_Lines(const QString& path, int style) {
    std::stable_sort(named_lines.begin(), named_lines.end(),
                     [](const Named_Settings_Line& a, const Named_Settings_Line& b) { return a.File_Line < b.File_Line; });
    const QString notice = Named_Lines_Notice(path, named_lines, QStringLiteral("\r\n"));
    if (!notice.isEmpty()) Show_Message(notice, style);
}

// Line 1 of a section, or nothing when the section is missing.
std::optional<QString> First_Line(const QString& name) {
    Ini_Section section;
    section.Name = name;
    if (Get_Ini_Section(section) != 0) return std::nullopt;
    return section.Line(1);
}

std::optional<Ini_Section> Section(const QString& name) {
    Ini_Section section;
    section.Name = name;
    if (Get_Ini_Section(section) != 0) return std::nullopt;
    return section;
}

// The installation's default share credential, kept out of the source.
QString Default_Share_Credential() {
    Ini_File_Image installation;
    if (installation.Load(App_Dir + QLatin1String(kInstallation_File)) != 0) return QString();
    const Ini_Section* section = installation.Find(QStringLiteral("Default Share Credential"));
    return section ? section->Line(1) : QString();
}

}  // namespace

QString Serial_Device_Of(int port_index) {
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(port_index);
    Ini_File_Image installation;
    if (installation.Load(App_Dir + QLatin1String(kInstallation_File)) != 0) return fallback;
    const Ini_Section* section = installation.Find(QStringLiteral("Serial Ports"));
    if (!section) return fallback;
    const QString device = Get_Ini_Key(QStringLiteral("COM%1").arg(port_index + 1), *section);
    return device.isEmpty() ? fallback : device;
}

namespace {

uint8_t Language_Of(const QString& word) {
    const QString upper = word.toUpper();
    if (upper == QLatin1String("ITALIANO")) return 0;
    if (upper == QLatin1String("FRANCESE")) return 2;
    if (upper == QLatin1String("INGLESE")) return 1;
    if (upper == QLatin1String("UNGHERESE")) return 3;
    if (upper == QLatin1String("OLANDESE")) return 4;
    return 0;
}

// Splits at the first `count` commas: `count` fields and the rest; nothing when a comma is missing.
std::optional<QStringList> Split_Fields(const QString& line, int count) {
    QStringList fields;
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype comma = line.indexOf(u',', start);
        if (comma < 0) return std::nullopt;
        fields.append(line.mid(start, comma - start));
        start = comma + 1;
    }
    fields.append(line.mid(start));
    return fields;
}

// The loaders of the machine sections give 0, or the number of the section's line they could not
// take (the whole load then fails).

// Sterilizer lines of "Machines Configuration" (from line 2).
int Load_Sterilizers(const Ini_Section& section) {
    const QString serial = section.Line(1);
    const qsizetype comma = serial.indexOf(u',');
    if (comma >= 0) {
        Com_Port = serial.left(comma);
        Com_Baud = serial.mid(comma + 1);
    }
    Sterilizer_Count = 0;
    Has_Sterilizers = Has_PCD_Sterilizers = Has_Hakko_Sterilizers = false;
    Has_QD_Sterilizers = Has_Unlinked_Sterilizers = false;

    QString kind_word;
    for (int n = 2; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        if (Trim_Blanks(line).isEmpty()) break;
        const auto fields = Split_Fields(line, 4);
        if (!fields) return n;
        // Field 5 ends at the fifth comma; field 6, the kind word, is all that follows it.
        QString factory = fields->at(4);
        const qsizetype fifth = factory.indexOf(u',');
        if (fifth >= 0) {
            kind_word = Trim_Blanks(factory.mid(fifth + 1));
            factory = factory.left(fifth);
        }
        if (Sterilizer_Count == kMax_Machines) return n;
        const auto number = Text_To_Integer(fields->at(1));
        if (!number) return n;

        Sterilizer_Record& s = Sterilizers[Sterilizer_Count + 1];
        s = Sterilizer_Record{};
        s.Name = Trim_Blanks(fields->at(0));
        s.Number = *number;
        s.Handshake_Enabled = Text_Value(fields->at(3)) == 1;
        s.Factory_Number = Trim_Blanks(factory);
        const QString address = Trim_Blanks(fields->at(2));
        if (address.contains(u'.')) {
            s.IP_Address = address;
            if (kind_word.toUpper() == QLatin1String("STANDARD")) {
                s.Kind = Kind_Hakko;
                Has_Hakko_Sterilizers = true;
            } else {
                s.Kind = Kind_QD;
                Has_QD_Sterilizers = true;
            }
            s.Enabled = true;
        } else {
            const auto station = Text_To_Integer(address);
            if (!station) return n;
            s.Station_Address = *station;
            if (s.Number < 100) {
                s.Kind = Kind_PCD;
                Has_PCD_Sterilizers = true;
            } else {
                s.Kind = Kind_Unlinked;
                Has_Unlinked_Sterilizers = true;
                s.Enabled = true;
            }
        }
        Has_Sterilizers = true;
        ++Sterilizer_Count;
    }
    // The link opening takes only a rate of its table as written; any other text leaves the line at
    // its slowest rate, where no controller answers.
    if (Has_PCD_Sterilizers && !Baud_Index_Of(Com_Baud)) Name_Line(section, 1, kText_Baud_Not_Settable);
    return 0;
}

int Load_Washers(const Ini_Section& section) {
    Washer_Count = 0;
    Has_Washers = false;
    for (int n = 1; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        if (Trim_Blanks(line).isEmpty()) break;
        const auto fields = Split_Fields(line, 6);
        if (!fields) return n;
        if (Washer_Count == kMax_Machines) return n;
        const auto number = Text_To_Integer(fields->at(1));
        if (!number) return n;

        Washer_Record& w = Washers[Washer_Count + 1];
        w = Washer_Record{};
        w.Name = Trim_Blanks(fields->at(0));
        w.Number = *number;
        w.IP_Address = Trim_Blanks(fields->at(2));
        w.Handshake_Enabled = Text_Value(fields->at(3)) == 1;
        w.Factory_Number = Trim_Blanks(fields->at(4));
        // Written "0,1" as often as "0.1" by those who keep these files.
        w.Temperature_Factor = Text_Value(Comma_To_Dot(fields->at(6)));
        if (!(w.Temperature_Factor > 0)) Name_Line(section, n, kText_Factor_Not_Above_Zero);
        Has_Washers = true;
        ++Washer_Count;
    }
    return 0;
}

int Load_Machine_Cycles(const Ini_Section& section) {
    for (int n = 1; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        if (line.isEmpty()) break;
        const qsizetype first = line.indexOf(u',');
        if (first < 0) continue;
        const auto machine = Text_To_Integer(line.left(first));
        if (!machine) return n;
        const qsizetype second = line.indexOf(u',', first + 1);
        if (second < 0) continue;
        const auto index = Text_To_Integer(line.mid(first + 1, second - first - 1));
        if (!index) return n;
        Cycle_Definition cycle;
        const qsizetype third = line.indexOf(u',', second + 1);
        if (third >= 0) {
            cycle.Name = Trim_Blanks(line.mid(second + 1, third - second - 1));
            cycle.Sterilizing_Temperature = static_cast<float>(Text_Value(line.mid(third + 1)));
        }
        for (int i = 1; i <= Sterilizer_Count; ++i) {
            if (Sterilizers[i].Number != *machine) continue;
            if (*index >= 0 && *index < kCycle_Count) Sterilizers[i].Cycles[*index] = cycle;
            break;
        }
    }
    return 0;
}

// The named lines, then the failed load's own message, if it has one. Always 1.
int Refuse_Load(const QString& path, const QString& message = QString()) {
    Show_Named_Lines(path, kStyle_Critical);
    if (!message.isEmpty()) Show_Message(message, kStyle_Critical);
    return 1;
}

// The line that made the load fail is named with the others; the start-up's own message follows.
int Refuse_Line(const QString& path, const Ini_Section& section, int n) {
    Name_Line(section, n, 0);
    return Refuse_Load(path);
}

}  // namespace

const QList<Named_Settings_Line>& Named_Settings_Lines() { return named_lines; }

QString Named_Lines_Notice(const QString& path, const QList<Named_Settings_Line>& lines, const QString& separator) {
    if (lines.isEmpty()) return QString();
    QString notice = Get_Text(641) + QStringLiteral(": ") + path;
    for (const Named_Settings_Line& line : lines) {
        notice += separator;
        if (!line.Section.isEmpty()) notice += u'[' + line.Section + QStringLiteral("], ");
        notice += Get_Text(642) + u' ' + QString::number(line.File_Line) + QStringLiteral(": '") + line.Text + u'\'';
        if (line.Reason != 0) notice += QStringLiteral(" - ") + Get_Text(line.Reason);
    }
    return notice;
}

int Load_Settings() {
    named_lines.clear();
    const QString path = App_Dir + QLatin1String(kSettings_File);
    QList<Ini_Line_Note> notes;
    const int read = Load_Ini_File(path, &notes);
    for (const Ini_Line_Note& note : notes)
        named_lines.append({note.Section, note.File_Line, note.Text, Reason_Of(note.Fault)});
    // A file that fails still speaks its own language when the rest of it names one.
    if (const auto line = First_Line(QStringLiteral("Language"))) Language = Language_Of(*line);
    if (read != 0) return Refuse_Load(path, Get_Text(211) + u' ' + path);

    const auto archive = First_Line(QStringLiteral("Commesse Directory"));
    if (!archive) return Refuse_Load(path, Get_Text(213) + QStringLiteral(" 'Commesse Directory'"));
    Commesse_Directory = *archive;

    QD_Archive_Directory = First_Line(QStringLiteral("QD Archive Directory")).value_or(QString());
    QD_Shared_Folder = First_Line(QStringLiteral("QD Shared Folder")).value_or(QStringLiteral("\\Data"));
    // A folder on the machine's share: "\" in front unless it is a drive path, or an absolute
    // local path on this system.
    if (!QD_Shared_Folder.contains(u':') && !QD_Shared_Folder.startsWith(u'\\') &&
        !QD_Shared_Folder.startsWith(u'/'))
        QD_Shared_Folder.prepend(u'\\');

    if (const auto credentials = Section(QStringLiteral("QD Shared Credentials"))) {
        QD_Share_User = credentials->Line(1);
        QD_Share_Password = credentials->Line(2);
    } else {
        QD_Share_User = QD_Share_Password = Default_Share_Credential();
    }

    AI_Filename_Format.clear();
    Report_Filename_Format.clear();
    ReportData_Tag_Name.clear();
    if (const auto formats = Section(QStringLiteral("QD Filenames Format"))) {
        AI_Filename_Format = Get_Ini_Key(QStringLiteral("AI_Filename_Format"), *formats);
        Report_Filename_Format = Get_Ini_Key(QStringLiteral("Report_Filename_Format"), *formats);
        ReportData_Tag_Name = Get_Ini_Key(QStringLiteral("ReportData_Tag_Name"), *formats);
    }
    if (AI_Filename_Format.isEmpty()) AI_Filename_Format = QStringLiteral("AI0");
    if (Report_Filename_Format.isEmpty()) Report_Filename_Format = QStringLiteral("Report0");
    if (ReportData_Tag_Name.isEmpty()) ReportData_Tag_Name = QStringLiteral("ReportData");

    if (const auto machines = Section(QStringLiteral("Machines Configuration")))
        if (const int bad = Load_Sterilizers(*machines)) return Refuse_Line(path, *machines, bad);
    if (const auto washers = Section(QStringLiteral("Washing Machines Configuration")))
        if (const int bad = Load_Washers(*washers)) return Refuse_Line(path, *washers, bad);

    Polling_Time = 10;
    if (const auto polling = Section(QStringLiteral("Machines Polling Time")); polling && !polling->Line(1).isEmpty()) {
        const auto seconds = Text_To_Integer(polling->Line(1));
        if (!seconds) return Refuse_Line(path, *polling, 1);
        Polling_Time = *seconds;
    }

    if (const auto cycles = Section(QStringLiteral("Machine Cycles")))
        if (const int bad = Load_Machine_Cycles(*cycles)) return Refuse_Line(path, *cycles, bad);

    const QString steril_graph = First_Line(QStringLiteral("Auto Print Steril Graph")).value_or(QString());
    Auto_Print_Steril_Graph = steril_graph == QLatin1String("1") ? 1 : steril_graph == QLatin1String("2") ? 2 : 0;
    Auto_Print_Wash_Graph = First_Line(QStringLiteral("Auto Print Wash Graph")) == QStringLiteral("1") ? 1 : 0;
    Auto_Print_Steril_Events = First_Line(QStringLiteral("Auto Print Steril Events")) == QStringLiteral("1");
    Auto_Print_Wash_Events = First_Line(QStringLiteral("Auto Print Wash Events")) == QStringLiteral("1");
    Graph_Header = First_Line(QStringLiteral("Graph Header")).value_or(QString());
    Debug = First_Line(QStringLiteral("Debug")) == QStringLiteral("1");
    Show_Named_Lines(path, kStyle_Exclamation);
    return 0;
}

int Load_Preferences() {
    const QString path = App_Dir + QLatin1String(kPreferences_File);
    if (Load_Ini_File(path) != 0) {
        Show_Message(Get_Text(211) + u' ' + path, kStyle_Critical);
        return 1;
    }
    if (const auto line = First_Line(QStringLiteral("Small BarCode Printer"))) Small_BarCode_Printer = *line;
    if (const auto line = First_Line(QStringLiteral("Large BarCode Printer"))) Large_BarCode_Printer = *line;
    if (const auto line = First_Line(QStringLiteral("Text Printer"))) Text_Printer = *line;
    return 0;
}

void Reset_Settings() {
    App_Dir.clear();
    Commesse_Directory.clear();
    QD_Archive_Directory.clear();
    QD_Shared_Folder.clear();
    QD_Share_User.clear();
    QD_Share_Password.clear();
    AI_Filename_Format.clear();
    Report_Filename_Format.clear();
    ReportData_Tag_Name.clear();
    Com_Port.clear();
    Com_Baud.clear();
    Polling_Time = 0;
    Auto_Print_Steril_Graph = Auto_Print_Wash_Graph = 0;
    Auto_Print_Steril_Events = Auto_Print_Wash_Events = false;
    Graph_Header.clear();
    Debug = false;
    Text_Printer.clear();
    Small_BarCode_Printer.clear();
    Large_BarCode_Printer.clear();
}
