#pragma once
// Opening the three controller links at start-up, starting the polling (machine menus, lamps,
// round-robin cursors, polling timer) and closing the links at shutdown. A link that does not open
// is reported once and stays failed for the whole run.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/links/polling_window.h"
#include "core/settings/settings.h"

inline constexpr int kPolling_Time_Min = 1;   // seconds
inline constexpr int kPolling_Time_Max = 32;  // the longest interval a 16-bit millisecond count holds

// "COM1" to "COM4" (exactly, case included) give the port index 0 to 3; any other text nothing.
std::optional<int32_t> Port_Index_Of(const QString& com_port);
// The port index the PCD line opens for `com_port`: its own for "COM1" to "COM4", else the one the
// line had (COM1 at start-up).
int32_t PCD_Port_Index_For(const QString& com_port);
// "110" to "38400" (exactly, no blanks trimmed) give the baud index 0 to 9; any other text nothing.
std::optional<int32_t> Baud_Index_Of(const QString& com_baud);

// Why the PCD line did not open on port `port_index`'s device `choice`, for the settings notice:
// the device cannot be opened (with the system's reason), is not a serial device, or opens as one
// all the same; and whether it is the /dev/ttyS default. Only a character device is opened,
// without waiting and without becoming the program's terminal.
QList<Line_Reason> Serial_Device_Reasons(int32_t port_index, const Serial_Device_Choice& choice);

// Opens the Saia serial line; the driver's result as a signed 16-bit value (0 = open), shown with
// Text 401 when not 0. Every PCD sterilizer gets that result as its link state and is enabled. The
// trace log names the port's device; when the line does not open, the settings notice names the
// port's line with what keeps the device from carrying it.
int16_t Open_PCD_Link();
// Starts the panel service; its result (1 = ready), with Text 494 and the service's last error when
// not 1. Panel sterilizers and washers get their link state and are enabled.
int16_t Open_Hakko_Link();
// Creates the Modbus protocol object with a 1000 ms time-out; Modbus_Link_Result tells the outcome.
// Network-attached sterilizers are enabled only when it succeeded.
void Open_Modbus_Link();

// What a family's toolbar button, drop-down menu and lamp show when the polling starts.
struct Machine_Menu_Plan {
    std::vector<Machine_Menu_Entry> Entries;
    bool Button_Enabled = false;
    Lamp_Picture Lamp = Lamp_Picture::None;
    bool Link_Up = false;  // the menu was built: the family's round-robin cursor starts again
};
Machine_Menu_Plan Sterilizer_Menu_Plan();
Machine_Menu_Plan Washer_Menu_Plan();

// The polling timer's interval for a "Machines Polling Time" in seconds. A setting outside 1 to
// 32 s is brought to the nearest of those bounds, and `notice` then tells the operator so.
struct Polling_Interval {
    int Milliseconds = 0;
    QString Notice;  // "" when the setting was used as it is
};
Polling_Interval Polling_Interval_Of(int seconds);

// Builds the two machine menus and lamps, resets the round-robin cursors of the families whose
// link is up, and starts the polling timer.
void Start_Machine_Polling();

// Closes each configured kind's link: the Saia port and driver, the panel service, the Modbus
// protocol object. The polling timer is switched off first, so no tick polls a closed link.
void Close_Links();
