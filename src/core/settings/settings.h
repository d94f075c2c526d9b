#pragma once
// The program's settings: read once at start-up from "QUENVAR.INI" and "PREFERENCES.INI" in App_Dir.

#include <QList>
#include <QString>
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
QString Serial_Device_Of(int port_index);

// A line of the settings file that its writer must hear of: one the load could not take, or one it
// took otherwise than its writer surely meant (a baud rate the PCD line cannot run at, a washer's
// temperature factor not above 0, a second section of a name).
struct Named_Settings_Line {
    QString Section;  // "" before the first section
    int File_Line = 0;
    QString Text;
    int Reason = 0;  // the text number saying why, 0 for a line that stops the load
};

// Reads "QUENVAR.INI" into the settings and the machine tables. 0 = loaded, 1 = failed (the
// messages of an unreadable file and of a missing archive folder are shown here). The lines it
// names go into one notice, in the file's language whenever the file names one, shown before any
// message of a failed load; a load that goes on past them goes on as it always has.
int Load_Settings();

// The lines the last Load_Settings named, in file order.
const QList<Named_Settings_Line>& Named_Settings_Lines();

// The notice naming `lines` of the settings file at `path`, each line after `separator`; "" when
// there are none.
QString Named_Lines_Notice(const QString& path, const QList<Named_Settings_Line>& lines, const QString& separator);

// Reads "PREFERENCES.INI" (the three printer names). 0 = loaded, 1 = failed with its message.
int Load_Preferences();

// Settings as at start-up (App_Dir included).
void Reset_Settings();
