#pragma once
// "INSTALLATION.INI": the installation's own values, beside the settings in App_Dir. It holds the
// default share credential ("Default Share Credential", line 1), used as user name and password
// when "QD Shared Credentials" is missing, and the serial devices of the ports ("Serial Ports",
// lines such as "COM1=/dev/ttyUSB0"). A missing file leaves the defaults: the /dev/ttyS devices
// and no credential; so does a file that cannot be read or fails as a settings file, which is named.
// The file is read once a start (Load_Settings reads it), not at every use.

#include <QString>

#include "core/settings/named_lines.h"

inline constexpr char kInstallation_File[] = "INSTALLATION.INI";

// Reads the file of App_Dir now and keeps what it gave; a use before reads it first.
void Read_Installation_File();
// Drops what was read, as at start-up.
void Forget_Installation_File();

// The device of serial port 0 to 3 (COM1 to COM4): the one INSTALLATION.INI maps the port to,
// else /dev/ttyS0 to /dev/ttyS3.
struct Serial_Device_Choice {
    QString Device;
    bool From_Installation = false;  // false: the /dev/ttyS default
};
Serial_Device_Choice Serial_Device_For(int port_index);
QString Serial_Device_Of(int port_index);

// Line 1 of "Default Share Credential", or "".
QString Default_Share_Credential();

// Names the file when it exists and cannot be read, and each of its lines that does not give the
// program a value as its writer meant. The installation's lines carry the file's path.
void Name_Installation_Lines(const Named_Line_Sink& add);

// What the file was at the last look, for the trace log: missing, unreadable (and why) or read.
QString Installation_State();
