#pragma once
// The program's settings: read once at start-up from "QUENVAR.INI" and "PREFERENCES.INI" in App_Dir.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/settings/installation.h"
#include "core/settings/named_lines.h"

// Folder of the program's installation files, ending in "/"; its case is kept.
extern QString App_Dir;
// App_Dir lies on a read-only file system: nothing is written there, no machine is polled.
extern bool App_Dir_Read_Only;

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
// Reads "QUENVAR.INI" into the settings and the machine tables. 0 = loaded, 1 = failed (the
// messages of an unreadable file and of a missing archive folder are shown here). The lines it
// names, in the file's language whenever the file names one, are shown in one notice before any
// message of a failed load; after a load that goes on, the start-up shows them once the links are
// open (Show_Named_Settings_Lines), with what the link opening added. INSTALLATION.INI's faults
// are named in the same notice; they never stop the load.
int Load_Settings();

// With Debug on, and where INSTALLATION.INI may stand in (a PCD line's device, a share's
// credential), QUENVAR.LOG says whether the last load found it missing, unreadable or read. The
// program's start calls it after Load_Settings; a tool, which writes nothing into the
// installation's log, does not.
void Log_Installation_State();

// The lines the last Load_Settings named, and those named since.
const Named_Lines& Named_Settings_Lines();

// Names the line of the PCD line's port and speed ("Machines Configuration", line 1) of the last
// load, for what the link opening found.
void Name_Serial_Line(const QList<Line_Reason>& reasons);

// Shows the notice of the named lines as a warning, when there are any.
void Show_Named_Settings_Lines();

// Reads "PREFERENCES.INI" (the three printer names). 0 = loaded, 1 = failed with its message.
int Load_Preferences();

// Settings as at start-up (App_Dir included).
void Reset_Settings();
