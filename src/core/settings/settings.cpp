/*
 * Loads the main settings file into the program's globals and names, in one notice, each line it
 * could not take or took otherwise than written. Load_Settings clears the named lines, parses the
 * file with Load_Ini_File (its faults go straight into named_lines), sets the language, names
 * unread sections, reads the installation file, then reads each section in turn. A missing
 * required section or a refused line stops the load with a critical notice and returns 1;
 * otherwise it returns 0, and Show_Named_Settings_Lines can show the remaining lines as a warning.
 * The machine loaders fill the shared tables and record each machine's file line, so that shared
 * numbers and panel addresses are named against the earlier line.
 */
#include "core/settings/settings.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include <arpa/inet.h>

#include "core/common/numbers.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_opening.h"
#include "core/settings/ini_table.h"
#include "core/settings/installation.h"
#include "core/settings/machine_tables.h"

// The settings file names are appended to this directly to form their paths.
QString App_Dir;
bool App_Dir_Read_Only = false;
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

// These are style codes for Show_Message: the critical one when a load stops, the exclamation one
// for warnings after a load that went on.
constexpr int kStyle_Critical = 16;
constexpr int kStyle_Exclamation = 48;

// Text numbers of the reasons this file names lines with.
constexpr int kText_Baud_Not_Settable = 654;
constexpr int kText_Factor_Not_Above_Zero = 655;
constexpr int kText_Not_An_IPv4_Address = 659;
constexpr int kText_No_Such_Folder = 660;
constexpr int kText_Not_A_Folder = 661;
constexpr int kText_Port_Not_As_Written = 662;
constexpr double kText_Number_Out_Of_Range = 650.5;
constexpr double kText_Cannot_Be_Read = 655.5;
constexpr double kText_Too_Few_Fields = 651.5;
constexpr double kText_Too_Many_Machines = 652.5;
constexpr double kText_Station_Out_Of_Range = 666.5;
constexpr double kText_Panel_Address_Shared = 667.5;
constexpr double kText_Number_Shared = 648.5;
constexpr double kText_No_Such_Sterilizer = 649.5;

// Every section of "QUENVAR.INI" that the program reads.
constexpr QLatin1String kLanguage("Language");
constexpr QLatin1String kCommesse_Directory("Commesse Directory");
constexpr QLatin1String kQD_Archive_Directory("QD Archive Directory");
constexpr QLatin1String kQD_Shared_Folder("QD Shared Folder");
constexpr QLatin1String kQD_Shared_Credentials("QD Shared Credentials");
constexpr QLatin1String kQD_Filenames_Format("QD Filenames Format");
constexpr QLatin1String kMachines_Configuration("Machines Configuration");
constexpr QLatin1String kWashing_Machines_Configuration("Washing Machines Configuration");
constexpr QLatin1String kMachines_Polling_Time("Machines Polling Time");
constexpr QLatin1String kMachine_Cycles("Machine Cycles");
constexpr QLatin1String kAuto_Print_Steril_Graph("Auto Print Steril Graph");
constexpr QLatin1String kAuto_Print_Wash_Graph("Auto Print Wash Graph");
constexpr QLatin1String kAuto_Print_Steril_Events("Auto Print Steril Events");
constexpr QLatin1String kAuto_Print_Wash_Events("Auto Print Wash Events");
constexpr QLatin1String kGraph_Header("Graph Header");
constexpr QLatin1String kDebug("Debug");
// Name_Sections_Not_Read compares headers against this list. A section that Load_Settings starts
// reading must be added here, or its header is named as not read.
constexpr std::array kRead_Sections{kLanguage,
                                    kCommesse_Directory,
                                    kQD_Archive_Directory,
                                    kQD_Shared_Folder,
                                    kQD_Shared_Credentials,
                                    kQD_Filenames_Format,
                                    kMachines_Configuration,
                                    kWashing_Machines_Configuration,
                                    kMachines_Polling_Time,
                                    kMachine_Cycles,
                                    kAuto_Print_Steril_Graph,
                                    kAuto_Print_Wash_Graph,
                                    kAuto_Print_Steril_Events,
                                    kAuto_Print_Wash_Events,
                                    kGraph_Header,
                                    kDebug};

// Holds the lines named by the last Load_Settings. It is cleared at the start of each load and by
// Reset_Settings, and kept afterwards so that Name_Serial_Line can add to it and
// Show_Named_Settings_Lines can show it.
Named_Lines named_lines;
// Line 1 of "Machines Configuration" when the last load read PCD sterilizers.
std::optional<Named_Settings_Line> serial_line;

// Names line n of a section with its file line number and text. `refuses` marks the line that
// stopped the load, which makes it sort first.
void Name_Line(const Ini_Section& section, int n, QList<Line_Reason> reasons, bool refuses = false) {
    named_lines.Add({section.Name, section.File_Line(n), section.Line(n), std::move(reasons), refuses});
}

// The section line itself.
void Name_Header(const Ini_Section& section, QList<Line_Reason> reasons) {
    named_lines.Add({section.Name, section.Header_File_Line, section.Header, std::move(reasons)});
}

// Shows the notice of the named lines, if any: critical when the load stops, else a warning.
void Show_Named_Lines(const QString& path, int style) {
    // The lines are joined with CRLF. Nothing is shown when no line was named.
    const QString notice = Named_Lines_Notice(path, named_lines, QStringLiteral("\r\n"));
    if (!notice.isEmpty()) Show_Message(notice, style);
}

// Names the folder of an archive section (line 1) when it is not a folder.
void Name_Folder_Not_There(const Ini_Section& section) {
    const QString path = section.Line(1);
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir()) return;
    // A path that exists but is not a directory gets the not-a-folder reason. An empty path or one
    // naming nothing gets the no-such-folder reason.
    const QList<Line_Reason> reasons{
        {double(!path.isEmpty() && info.exists() ? kText_Not_A_Folder : kText_No_Such_Folder), {}}};
    if (section.Lines.isEmpty())
        Name_Header(section, reasons);
    else
        Name_Line(section, 1, reasons);
}

bool Is_IPv4_Address(const QString& address) {
    in_addr parsed{};
    // Text with a NUL is refused before conversion, because the NUL would end the C string
    // inet_pton reads and hide whatever follows it. With AF_INET, inet_pton takes only the dotted
    // four-part form, so "1.2.3" fails.
    return !address.contains(QChar(0)) && inet_pton(AF_INET, address.toLatin1().constData(), &parsed) == 1;
}

// Line 1 of a section, or nothing when the section is missing.
std::optional<QString> First_Line(const QString& name) {
    Ini_Section section;
    section.Name = name;
    // Get_Ini_Section gives 0 when the section is found. Any other result is treated as missing.
    if (Get_Ini_Section(section) != 0) return std::nullopt;
    return section.Line(1);
}

std::optional<Ini_Section> Section(const QString& name) {
    Ini_Section section;
    section.Name = name;
    if (Get_Ini_Section(section) != 0) return std::nullopt;
    return section;
}

}  // namespace

namespace {

// The word is matched without regard to case. Any word not listed gives 0, the same as ITALIANO.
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

// A line the load cannot take: the section's line number and why. The whole load then fails.
struct Refusal {
    int Line = 0;
    Line_Reason Reason;
};
using Loaded = std::optional<Refusal>;

// These build the refusals: the field count wanted, the trimmed field that is not a number in
// range, or the table size.
Refusal Too_Few_Fields(int n, int fields) { return {n, {kText_Too_Few_Fields, {QString::number(fields)}}}; }
Refusal Out_Of_Range(int n, const QString& field) { return {n, {kText_Number_Out_Of_Range, {Trim_Blanks(field)}}}; }
Refusal Too_Many_Machines(int n) { return {n, {kText_Too_Many_Machines, {QString::number(kMax_Machines)}}}; }

// Where each machine of a table stands: its section and that section's line numbers, in table order.
struct Machine_Lines {
    // Empty when the settings file has no such section; Lines then stays empty too.
    std::optional<Ini_Section> Section;
    // The section line number of each machine read, where entry 0 belongs to machine 1.
    QList<int> Lines;

    // `index` is 1-based, like the tables.
    void Name(int index, QList<Line_Reason> reasons) const {
        Name_Line(*Section, Lines[index - 1], std::move(reasons));
    }
    // The file line of machine `index`, as text for a notice.
    QString Where(int index) const { return QString::number(Section->File_Line(Lines[index - 1])); }
};

// Sterilizer lines of "Machines Configuration" (from line 2).
Loaded Load_Sterilizers(const Ini_Section& section, QList<int>& machine_lines) {
    const QString serial = section.Line(1);
    const qsizetype comma = serial.indexOf(u',');
    if (comma >= 0) {
        Com_Port = serial.left(comma);
        Com_Baud = serial.mid(comma + 1);
    }
    // The count and the kind flags restart. Each record is rebuilt from scratch as its line is
    // read.
    Sterilizer_Count = 0;
    Has_Sterilizers = Has_PCD_Sterilizers = Has_Hakko_Sterilizers = false;
    Has_QD_Sterilizers = Has_Unlinked_Sterilizers = false;

    QString kind_word;
    for (int n = 2; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        // A blank line ends the table, and lines after it are ignored.
        if (Trim_Blanks(line).isEmpty()) break;
        const auto fields = Split_Fields(line, 4);
        // Fewer than four commas refuses the load.
        if (!fields) return Too_Few_Fields(n, 5);
        // Field 5 ends at the fifth comma; field 6, the kind word, is all that follows it.
        QString factory = fields->at(4);
        const qsizetype fifth = factory.indexOf(u',');
        if (fifth >= 0) {
            kind_word = Trim_Blanks(factory.mid(fifth + 1));
            factory = factory.left(fifth);
        }
        // An eleventh machine line refuses the load, since kMax_Machines is 10.
        if (Sterilizer_Count == kMax_Machines) return Too_Many_Machines(n);
        const auto number = Text_To_Integer(fields->at(1));
        if (!number) return Out_Of_Range(n, fields->at(1));

        // Machines fill the slots from 1 upwards in file order.
        Sterilizer_Record& s = Sterilizers[Sterilizer_Count + 1];
        s = Sterilizer_Record{};
        s.Name = Trim_Blanks(fields->at(0));
        s.Number = *number;
        s.Handshake_Enabled = Text_Value(fields->at(3)) == 1;
        s.Factory_Number = Trim_Blanks(factory);
        const QString address = Trim_Blanks(fields->at(2));
        // A dot marks an IP address. The kind word "STANDARD" (any case) makes the machine a panel
        // sterilizer, and anything else a network one. Both kinds are enabled, and a malformed
        // address is named but kept.
        if (address.contains(u'.')) {
            s.IP_Address = address;
            if (!Is_IPv4_Address(address)) Name_Line(section, n, {{kText_Not_An_IPv4_Address, {address}}});
            if (kind_word.toUpper() == QLatin1String("STANDARD")) {
                s.Kind = Kind_Hakko;
                Has_Hakko_Sterilizers = true;
            } else {
                s.Kind = Kind_QD;
                Has_QD_Sterilizers = true;
            }
            s.Enabled = true;
        } else {
            // Otherwise the field is a station number. A machine numbered below 100 is a PCD on
            // the serial line and stays disabled here; 100 or more is unlinked and enabled. For
            // example, number 101 with address "5" becomes Kind_Unlinked.
            const auto station = Text_To_Integer(address);
            if (!station) return Out_Of_Range(n, address);
            s.Station_Address = *station;
            if (s.Number < 100) {
                s.Kind = Kind_PCD;
                Has_PCD_Sterilizers = true;
                // A station outside 0..253 is named, not refused.
                if (*station < 0 || *station > kMax_PCD_Station)
                    Name_Line(section, n, {{kText_Station_Out_Of_Range, {QString::number(*station)}}});
            } else {
                s.Kind = Kind_Unlinked;
                Has_Unlinked_Sterilizers = true;
                s.Enabled = true;
            }
        }
        Has_Sterilizers = true;
        ++Sterilizer_Count;
        machine_lines.append(n);
    }
    if (!Has_PCD_Sterilizers) return std::nullopt;
    serial_line = Named_Settings_Line{section.Name, section.File_Line(1), serial, {}};
    // The link opening takes only a port and a rate of its tables as written; any other port text
    // leaves the port it had (COM1 at start-up), any other rate the slowest, where no controller
    // answers.
    const QString written_port = comma >= 0 ? serial.left(comma) : serial;
    const int32_t opened = PCD_Port_Index_For(Com_Port);
    if (Port_Index_Of(written_port) != opened) {
        const QString port = QStringLiteral("COM%1").arg(opened + 1);
        Name_Line(section, 1, {{kText_Port_Not_As_Written, {written_port, port, Serial_Device_Of(opened)}}});
    }
    // A rate the opening cannot set is named, and the load goes on.
    if (!Baud_Index_Of(Com_Baud)) Name_Line(section, 1, {{kText_Baud_Not_Settable, {}}});
    return std::nullopt;
}

Loaded Load_Washers(const Ini_Section& section, QList<int>& machine_lines) {
    Washer_Count = 0;
    Has_Washers = false;
    for (int n = 1; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        if (Trim_Blanks(line).isEmpty()) break;
        const auto fields = Split_Fields(line, 6);
        // Fewer than six commas refuses the load.
        if (!fields) return Too_Few_Fields(n, 7);
        if (Washer_Count == kMax_Machines) return Too_Many_Machines(n);
        const auto number = Text_To_Integer(fields->at(1));
        if (!number) return Out_Of_Range(n, fields->at(1));

        Washer_Record& w = Washers[Washer_Count + 1];
        w = Washer_Record{};
        w.Name = Trim_Blanks(fields->at(0));
        w.Number = *number;
        w.IP_Address = Trim_Blanks(fields->at(2));
        if (!Is_IPv4_Address(w.IP_Address)) Name_Line(section, n, {{kText_Not_An_IPv4_Address, {w.IP_Address}}});
        w.Handshake_Enabled = Text_Value(fields->at(3)) == 1;
        w.Factory_Number = Trim_Blanks(fields->at(4));
        // Written "0,1" as often as "0.1" by those who keep these files.
        w.Temperature_Factor = Text_Value(Comma_To_Dot(fields->at(6)));
        // A factor not above zero is named but kept. Written as !(x > 0), the test also catches
        // NaN.
        if (!(w.Temperature_Factor > 0)) Name_Line(section, n, {{kText_Factor_Not_Above_Zero, {}}});
        Has_Washers = true;
        ++Washer_Count;
        machine_lines.append(n);
    }
    return std::nullopt;
}

// Names each machine whose number an earlier machine of its table has, and each panel machine
// (panel sterilizer or washer) at the address of an earlier one: the two would show one panel.
void Name_Shared_Numbers_And_Panels(const Machine_Lines& sterilizers, const Machine_Lines& washers) {
    // The machines this load read (a table of a missing section keeps what it had).
    const auto sterilizer_count = static_cast<int>(sterilizers.Lines.size());
    const auto washer_count = static_cast<int>(washers.Lines.size());
    // Each machine is compared only with earlier ones and is named once, against the first earlier
    // match. For example, numbers 3, 5, 3 name machine 3 with machine 1's name and file line.
    for (int i = 1; i <= sterilizer_count; ++i)
        for (int j = 1; j < i; ++j)
            if (Sterilizers[j].Number == Sterilizers[i].Number) {
                sterilizers.Name(i, {{kText_Number_Shared,
                                      {QString::number(Sterilizers[i].Number), Sterilizers[j].Name,
                                       sterilizers.Where(j)}}});
                break;
            }
    for (int i = 1; i <= washer_count; ++i)
        for (int j = 1; j < i; ++j)
            if (Washers[j].Number == Washers[i].Number) {
                washers.Name(i, {{kText_Number_Shared,
                                  {QString::number(Washers[i].Number), Washers[j].Name, washers.Where(j)}}});
                break;
            }
    // Panel machines in file order: the panel sterilizers, then the washers.
    struct Panel {
        const Machine_Lines* Table;
        int Index;
        QString Name;
        QString Address;
    };
    QList<Panel> panels;
    for (int i = 1; i <= sterilizer_count; ++i)
        if (Sterilizers[i].Kind == Kind_Hakko)
            panels.append({&sterilizers, i, Sterilizers[i].Name, Sterilizers[i].IP_Address});
    for (int i = 1; i <= washer_count; ++i) panels.append({&washers, i, Washers[i].Name, Washers[i].IP_Address});
    // When the washers' section comes first in the file, the washers are moved ahead with their
    // own order kept, so that "earlier" follows the file.
    if (washers.Section && sterilizers.Section &&
        washers.Section->Header_File_Line < sterilizers.Section->Header_File_Line)
        std::stable_partition(panels.begin(), panels.end(), [&](const Panel& p) { return p.Table == &washers; });
    // Addresses are compared as exact text, as trimmed at load, and each panel is named against
    // the first earlier panel with the same address.
    for (qsizetype i = 0; i < panels.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (panels[j].Address == panels[i].Address) {
                panels[i].Table->Name(panels[i].Index, {{kText_Panel_Address_Shared,
                                                         {panels[i].Address, panels[j].Name,
                                                          panels[j].Table->Where(panels[j].Index)}}});
                break;
            }
}

Loaded Load_Machine_Cycles(const Ini_Section& section) {
    // Each line reads "machine,index,name,temperature".
    for (int n = 1; n <= section.Lines.size(); ++n) {
        const QString line = section.Line(n);
        // Only a truly empty line ends the section; a line of blanks does not, unlike in the
        // machine tables.
        if (line.isEmpty()) break;
        const qsizetype first = line.indexOf(u',');
        // A line without a first or a second comma is skipped without being named.
        if (first < 0) continue;
        const auto machine = Text_To_Integer(line.left(first));
        if (!machine) return Out_Of_Range(n, line.left(first));
        const qsizetype second = line.indexOf(u',', first + 1);
        if (second < 0) continue;
        const QString index_field = line.mid(first + 1, second - first - 1);
        const auto index = Text_To_Integer(index_field);
        if (!index) return Out_Of_Range(n, index_field);
        Cycle_Definition cycle;
        const qsizetype third = line.indexOf(u',', second + 1);
        if (third >= 0) {
            cycle.Name = Trim_Blanks(line.mid(second + 1, third - second - 1));
            cycle.Sterilizing_Temperature = static_cast<float>(Text_Value(line.mid(third + 1)));
        }
        bool found = false;
        // Only the first sterilizer with that number gets the cycle. An index outside 0..30 is
        // dropped without being named.
        for (int i = 1; i <= Sterilizer_Count && !found; ++i) {
            if (Sterilizers[i].Number != *machine) continue;
            found = true;
            if (*index >= 0 && *index < kCycle_Count) Sterilizers[i].Cycles[*index] = cycle;
        }
        // A number that no sterilizer in the table has is named, not refused.
        if (!found) Name_Line(section, n, {{kText_No_Such_Sterilizer, {QString::number(*machine)}}});
    }
    return std::nullopt;
}

// A settings file that is there and was not read (too large, no regular file) is named with why;
// a missing one is said by the load's own message.
void Name_Unread_File(const QString& path, const QString& unread, Named_Lines& into) {
    const QFileInfo info(path);
    // A dangling link still counts as there: exists() follows links, and isSymLink does not.
    if (unread.isEmpty() || (!info.exists() && !info.isSymLink())) return;
    into.Add({QString(), 0, QString(), {{kText_Cannot_Be_Read, {unread}}}});
}

// The named lines, then the failed load's own message, if it has one. Always 1.
int Refuse_Load(const QString& path, const QString& message = QString()) {
    Show_Named_Lines(path, kStyle_Critical);
    if (!message.isEmpty()) Show_Message(message, kStyle_Critical);
    return 1;
}

// The line that made the load fail is named first, with why; the start-up's own message follows.
int Refuse_Line(const QString& path, const Ini_Section& section, const Refusal& refusal) {
    // The refusing line is added with `refuses` set, so it sorts before every other named line.
    Name_Line(section, refusal.Line, {refusal.Reason}, true);
    return Refuse_Load(path);
}

}  // namespace

const Named_Lines& Named_Settings_Lines() { return named_lines; }

void Name_Serial_Line(const QList<Line_Reason>& reasons) {
    if (!serial_line) return;
    Named_Settings_Line line = *serial_line;
    line.Reasons = reasons;
    named_lines.Add(std::move(line));
}

// Shown as a warning, for the lines that a load which went on named.
void Show_Named_Settings_Lines() { Show_Named_Lines(App_Dir + QLatin1String(kSettings_File), kStyle_Exclamation); }

int Load_Settings() {
    // Starting from nothing makes a reload name only this load's lines.
    named_lines.Clear();
    serial_line.reset();
    const QString path = App_Dir + QLatin1String(kSettings_File);
    QString unread;
    // Parser notes become named lines, and those whose fault Fails_Load marks become refusals.
    // `unread` receives why the file as a whole could not be read.
    const int read = Load_Ini_File(
        path,
        [](const Ini_Line_Note& note) {
            named_lines.Add({note.Section, note.File_Line, note.Text, {{Ini_Fault_Text(note.Fault), {}}},
                             Fails_Load(note.Fault)});
        },
        &unread);
    // A file that fails still speaks its own language when the rest of it names one; the
    // installation's file is read after, so that why it cannot be read is said in that language.
    if (const auto line = First_Line(kLanguage)) Language = Language_Of(*line);
    const auto add = [](Named_Settings_Line line) { named_lines.Add(std::move(line)); };
    // Sections are checked against the read list even when the load then fails.
    Name_Sections_Not_Read(Ini_Table, kRead_Sections, add);
    Read_Installation_File();
    Name_Installation_Lines(add);
    // A failed parse names the unread file and stops before any value is taken.
    if (read != 0) {
        Name_Unread_File(path, unread, named_lines);
        return Refuse_Load(path, Get_Text(211) + u' ' + path);
    }

    const auto archive = Section(kCommesse_Directory);
    // Commesse Directory is the only section whose absence stops the load.
    if (!archive) return Refuse_Load(path, Get_Text(213) + QStringLiteral(" 'Commesse Directory'"));
    // The path is taken even when it is not a folder; the line is only named.
    Commesse_Directory = archive->Line(1);
    Name_Folder_Not_There(*archive);

    const auto qd_archive = Section(kQD_Archive_Directory);
    QD_Archive_Directory = qd_archive ? qd_archive->Line(1) : QString();
    if (qd_archive) Name_Folder_Not_There(*qd_archive);
    // The default is "\Data" when the section is missing. For example, "Data" becomes "\Data",
    // while "C:\x" and "/mnt/x" stay as written.
    QD_Shared_Folder = First_Line(kQD_Shared_Folder).value_or(QStringLiteral("\\Data"));
    // A folder on the machine's share: "\" in front unless it is a drive path, or an absolute
    // local path on this system.
    if (!QD_Shared_Folder.contains(u':') && !QD_Shared_Folder.startsWith(u'\\') &&
        !QD_Shared_Folder.startsWith(u'/'))
        QD_Shared_Folder.prepend(u'\\');

    if (const auto credentials = Section(kQD_Shared_Credentials)) {
        QD_Share_User = credentials->Line(1);
        QD_Share_Password = credentials->Line(2);
    } else {
        QD_Share_User = QD_Share_Password = Default_Share_Credential();
    }

    AI_Filename_Format.clear();
    Report_Filename_Format.clear();
    ReportData_Tag_Name.clear();
    // Each value falls back to its default whenever Get_Ini_Key gives empty text or the section is
    // missing. Entry k here goes with entry k of format_values.
    const std::array<Read_Key, 3> formats{{{QLatin1String("AI_Filename_Format"), QStringLiteral("AI0")},
                                           {QLatin1String("Report_Filename_Format"), QStringLiteral("Report0")},
                                           {QLatin1String("ReportData_Tag_Name"), QStringLiteral("ReportData")}}};
    QString* const format_values[] = {&AI_Filename_Format, &Report_Filename_Format, &ReportData_Tag_Name};
    const auto formats_section = Section(kQD_Filenames_Format);
    for (size_t k = 0; k < formats.size(); ++k) {
        QString& value = *format_values[k];
        value = formats_section ? Get_Ini_Key(formats[k].Key, *formats_section) : QString();
        if (value.isEmpty()) value = formats[k].Default;
    }
    if (formats_section) Name_Key_Lines(*formats_section, formats, add);

    Machine_Lines sterilizers{Section(kMachines_Configuration), {}};
    // Each table is loaded only when its section exists, and a refused line stops the load at
    // once.
    if (sterilizers.Section)
        if (const Loaded refused = Load_Sterilizers(*sterilizers.Section, sterilizers.Lines))
            return Refuse_Line(path, *sterilizers.Section, *refused);
    Machine_Lines washers{Section(kWashing_Machines_Configuration), {}};
    if (washers.Section)
        if (const Loaded refused = Load_Washers(*washers.Section, washers.Lines))
            return Refuse_Line(path, *washers.Section, *refused);
    // This runs after both tables are loaded, so the washers can be checked against the
    // sterilizers' panel addresses.
    Name_Shared_Numbers_And_Panels(sterilizers, washers);

    Polling_Time = 10;
    if (const auto polling = Section(kMachines_Polling_Time); polling && !polling->Line(1).isEmpty()) {
        const auto seconds = Text_To_Integer(polling->Line(1));
        if (!seconds) return Refuse_Line(path, *polling, Out_Of_Range(1, polling->Line(1)));
        Polling_Time = *seconds;
    }

    if (const auto cycles = Section(kMachine_Cycles))
        if (const Loaded refused = Load_Machine_Cycles(*cycles)) return Refuse_Line(path, *cycles, *refused);

    const QString steril_graph = First_Line(kAuto_Print_Steril_Graph).value_or(QString());
    // Only the exact text "1" or "2" counts. Anything else, such as " 1", gives 0.
    Auto_Print_Steril_Graph = steril_graph == QLatin1String("1") ? 1 : steril_graph == QLatin1String("2") ? 2 : 0;
    // A missing section gives no value, which never equals "1", so the flag is 0 or false.
    Auto_Print_Wash_Graph = First_Line(kAuto_Print_Wash_Graph) == QStringLiteral("1") ? 1 : 0;
    Auto_Print_Steril_Events = First_Line(kAuto_Print_Steril_Events) == QStringLiteral("1");
    Auto_Print_Wash_Events = First_Line(kAuto_Print_Wash_Events) == QStringLiteral("1");
    Graph_Header = First_Line(kGraph_Header).value_or(QString());
    Debug = First_Line(kDebug) == QStringLiteral("1");
    return 0;
}

void Log_Installation_State() {
    // Where the installation's defaults may stand in: the PCD line's device, the share's credential.
    if (Debug && (Has_PCD_Sterilizers || (Has_QD_Sterilizers && !Section(kQD_Shared_Credentials))))
        TraceLog(Installation_State());
}

int Load_Preferences() {
    const QString path = App_Dir + QLatin1String(kPreferences_File);
    QString unread;
    // A local list is used, so the preference file's notes neither mix with nor clear the
    // settings' named lines. They are shown only when this load fails.
    Named_Lines named;
    const auto notes = [&named](const Ini_Line_Note& note) {
        named.Add({note.Section, note.File_Line, note.Text, {{Ini_Fault_Text(note.Fault), {}}}, Fails_Load(note.Fault)});
    };
    if (Load_Ini_File(path, notes, &unread) != 0) {
        Name_Unread_File(path, unread, named);
        if (const QString notice = Named_Lines_Notice(path, named, QStringLiteral("\r\n")); !notice.isEmpty())
            Show_Message(notice, kStyle_Critical);
        // The failure message is shown after the notice, whether or not the notice had lines.
        Show_Message(Get_Text(211) + u' ' + path, kStyle_Critical);
        return 1;
    }
    // A missing section keeps the printer already set.
    if (const auto line = First_Line(QStringLiteral("Small BarCode Printer"))) Small_BarCode_Printer = *line;
    if (const auto line = First_Line(QStringLiteral("Large BarCode Printer"))) Large_BarCode_Printer = *line;
    if (const auto line = First_Line(QStringLiteral("Text Printer"))) Text_Printer = *line;
    return 0;
}

// Leaves Language and the machine tables as they are; Reset_Machine_Tables clears the tables.
void Reset_Settings() {
    Forget_Installation_File();
    named_lines.Clear();
    serial_line.reset();
    App_Dir.clear();
    App_Dir_Read_Only = false;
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
