#pragma once
// The program's settings: read once at start-up from "QUENVAR.INI" and "PREFERENCES.INI" in App_Dir.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Folder of the program's installation files, ending in "/"; its case is kept.
extern QString App_Dir;

extern QString Commesse_Directory;  // the archive root
extern QString QD_Archive_Directory;
extern QString QD_Shared_Folder;
extern QString QD_Share_User;
extern QString QD_Share_Password;
extern QString AI_Filename_Format;
extern QString Report_Filename_Format;
extern QString ReportData_Tag_Name;
extern QString Com_Port;
extern QString Com_Baud;
extern int16_t Polling_Time;  // seconds
extern int32_t Auto_Print_Steril_Graph;  // 0 none, 1 graph, 2 graph on the 240 mm/h scale
extern int32_t Auto_Print_Wash_Graph;
extern bool Auto_Print_Steril_Events;
extern bool Auto_Print_Wash_Events;
extern QString Graph_Header;
extern bool Debug;
extern QString Text_Printer;
extern QString Small_BarCode_Printer;
extern QString Large_BarCode_Printer;

inline constexpr char kSettings_File[] = "QUENVAR.INI";
inline constexpr char kPreferences_File[] = "PREFERENCES.INI";
// The installation's own file: holds the default share credential ("Default Share Credential",
// line 1), used as user name and password when "QD Shared Credentials" is missing, and the serial
// devices of the ports ("Serial Ports", lines such as "COM1=/dev/ttyUSB0").
inline constexpr char kInstallation_File[] = "INSTALLATION.INI";

// The device of serial port 0 to 3 (COM1 to COM4): the one INSTALLATION.INI maps the port to,
// else /dev/ttyS0 to /dev/ttyS3.
struct Serial_Device_Choice {
    QString Device;
    bool From_Installation = false;  // false: the /dev/ttyS default
};
Serial_Device_Choice Serial_Device_For(int port_index);
QString Serial_Device_Of(int port_index);

// One reason for naming a line: a text number and what fills its %1, %2, %3.
struct Line_Reason {
    int Text = 0;
    QStringList Arguments;
};

// A line of the settings file that its writer must hear of: one the load could not take, or one it
// took otherwise than its writer surely meant (a baud rate the PCD line cannot run at, a section
// the program does not read, a folder that is not there, ...).
struct Named_Settings_Line {
    QString Section;  // "" before the first section
    int File_Line = 0;
    QString Text;
    QList<Line_Reason> Reasons;  // none for a line that stops the load
};

inline constexpr int kNamed_Lines_Shown = 20;

// The lines a load names: the first kNamed_Lines_Shown in file order are kept, the others only
// counted, so that a file of any number of faulty lines makes a short notice.
class Named_Lines {
public:
    void Add(Named_Settings_Line line);
    void Clear();
    const QList<Named_Settings_Line>& Shown() const { return shown_; }
    qsizetype Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

private:
    QList<Named_Settings_Line> shown_;
    qsizetype count_ = 0;
};

// Reads "QUENVAR.INI" into the settings and the machine tables. 0 = loaded, 1 = failed (the
// messages of an unreadable file and of a missing archive folder are shown here). The lines it
// names, in the file's language whenever the file names one, are shown in one notice before any
// message of a failed load; after a load that goes on, the start-up shows them once the links are
// open (Show_Named_Settings_Lines), with what the link opening added.
int Load_Settings();

// The lines the last Load_Settings named, and those named since.
const Named_Lines& Named_Settings_Lines();

// Names the line of the PCD line's port and speed ("Machines Configuration", line 1) of the last
// load, for what the link opening found.
void Name_Serial_Line(const QList<Line_Reason>& reasons);

// The notice naming `lines` of the settings file at `path`, each line after `separator`; "" when
// there are none.
QString Named_Lines_Notice(const QString& path, const Named_Lines& lines, const QString& separator);

// Shows the notice of the named lines as a warning, when there are any.
void Show_Named_Settings_Lines();

// Reads "PREFERENCES.INI" (the three printer names). 0 = loaded, 1 = failed with its message.
int Load_Preferences();

// Settings as at start-up (App_Dir included).
void Reset_Settings();
