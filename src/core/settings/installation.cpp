/*
 * Reads the installation file of the program folder and keeps that read for two lookups: the
 * serial device of each COM port and a default share credential. Installation() reads it when
 * nothing is kept or the kept read is of another path. The lookups take values only from a file
 * loaded to the end without a failing fault, and otherwise give /dev/ttySn and an empty
 * credential. The same kept read, with the lines its load named, feeds Name_Installation_Lines and
 * Installation_State, so what they report matches what the lookups used.
 */
#include "core/settings/installation.h"

#include <QFileInfo>

#include <array>
#include <optional>
#include <vector>

#include "core/settings/ini_table.h"
#include "core/settings/settings.h"

namespace {

constexpr double kText_Cannot_Be_Read = 655.5;
constexpr double kText_Not_Used = 656.5;

constexpr QLatin1String kDefault_Share_Credential("Default Share Credential");
constexpr QLatin1String kSerial_Ports("Serial Ports");
constexpr std::array kRead_Sections{kDefault_Share_Credential, kSerial_Ports};

enum class Installation_Found { Missing, Unreadable, Faulty, Read };

struct Installation_Read {
    QString Path;
    Installation_Found Found = Installation_Found::Missing;
    QString Unread;  // why it could not be read
    Ini_File_Image Image;
    std::vector<Ini_Line_Note> Notes;  // the lines the load named
};

QString Installation_Path() { return App_Dir + QLatin1String(kInstallation_File); }

// The file as read at the start, kept: a port opened again reads no file.
std::optional<Installation_Read> installation;

// The file as the program uses it: only a file read whole without a fault gives values. Read at
// the first use, and again only for another installation folder.
const Installation_Read& Installation() {
    if (!installation || installation->Path != Installation_Path()) Read_Installation_File();
    return *installation;
}

// port_index counts from 0: 0 gives "/dev/ttyS0".
QString Default_Device(int port_index) { return QStringLiteral("/dev/ttyS%1").arg(port_index); }

}  // namespace

Serial_Device_Choice Serial_Device_For(int port_index) {
    const Serial_Device_Choice fallback{Default_Device(port_index), false};
    const Installation_Read& read = Installation();
    if (read.Found != Installation_Found::Read) return fallback;
    const Ini_Section* section = read.Image.Find(kSerial_Ports);
    if (!section) return fallback;
    // Port index 0 reads key "COM1"; true marks a device taken from the file, and an empty value
    // falls back like a missing key.
    const QString device = Get_Ini_Key(QStringLiteral("COM%1").arg(port_index + 1), *section);
    return device.isEmpty() ? fallback : Serial_Device_Choice{device, true};
}

QString Serial_Device_Of(int port_index) { return Serial_Device_For(port_index).Device; }

QString Default_Share_Credential() {
    const Installation_Read& read = Installation();
    if (read.Found != Installation_Found::Read) return QString();
    const Ini_Section* section = read.Image.Find(kDefault_Share_Credential);
    // The section's first stored line as it stands, with no key parsed; "" for a section without
    // lines.
    return section ? section->Line(1) : QString();
}

void Name_Installation_Lines(const Named_Line_Sink& add) {
    const QString path = Installation_Path();
    const auto add_here = [&](Named_Settings_Line line) {
        line.File = path;
        add(std::move(line));
    };
    const Line_Reason not_used{kText_Not_Used, {}};
    const Installation_Read& read = Installation();
    for (const Ini_Line_Note& note : read.Notes) {
        QList<Line_Reason> reasons{{Ini_Fault_Text(note.Fault), {}}};
        // A fault that fails the load adds the not-used reason, since then no value of the file is
        // used.
        if (Fails_Load(note.Fault)) reasons.append(not_used);
        add_here({note.Section, note.File_Line, note.Text, reasons});
    }
    if (read.Found == Installation_Found::Missing) return;
    // An unreadable file names one line with no section or line number, carrying why it could not
    // be read.
    if (read.Found == Installation_Found::Unreadable) {
        add_here({QString(), 0, QString(), {{kText_Cannot_Be_Read, {read.Unread}}, not_used}});
        return;
    }
    // A faulty file, whose failing lines the load dropped, still has its other sections and COM
    // keys named, each key given with its default device.
    Name_Sections_Not_Read(read.Image, kRead_Sections, add_here);
    if (const Ini_Section* ports = read.Image.Find(kSerial_Ports)) {
        std::array<Read_Key, 4> keys{{{QLatin1String("COM1"), Default_Device(0)},
                                      {QLatin1String("COM2"), Default_Device(1)},
                                      {QLatin1String("COM3"), Default_Device(2)},
                                      {QLatin1String("COM4"), Default_Device(3)}}};
        Name_Key_Lines(*ports, keys, add_here);
    }
}

void Read_Installation_File() {
    Installation_Read read;
    read.Path = Installation_Path();
    const QFileInfo info(read.Path);
    // exists() is false for a link whose target is missing, so isSymLink() sends such a link to
    // the load instead of leaving it Missing.
    if (info.exists() || info.isSymLink()) {
        const int loaded =
            read.Image.Load(read.Path, [&read](const Ini_Line_Note& note) { read.Notes.push_back(note); }, &read.Unread);
        if (loaded == 0)
            read.Found = Installation_Found::Read;
        else
            read.Found = read.Unread.isEmpty() ? Installation_Found::Faulty : Installation_Found::Unreadable;
    }
    installation = std::move(read);
}

void Forget_Installation_File() { installation.reset(); }

QString Installation_State() {
    const Installation_Read& read = Installation();
    const QString path = Installation_Path();
    switch (read.Found) {
        case Installation_Found::Missing:
            return QStringLiteral("%1 is missing: the serial ports keep their /dev/ttyS devices and there is no "
                                  "default share credential")
                .arg(path);
        case Installation_Found::Unreadable:
            return QStringLiteral("%1 cannot be read (%2): the serial ports keep their /dev/ttyS devices and there "
                                  "is no default share credential")
                .arg(path, read.Unread);
        case Installation_Found::Faulty:
            return QStringLiteral("%1 has a line that fails it: the serial ports keep their /dev/ttyS devices and "
                                  "there is no default share credential")
                .arg(path);
        case Installation_Found::Read: break;
    }
    return QStringLiteral("%1 is read").arg(path);
}
