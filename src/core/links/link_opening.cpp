/*
 * Opens the PCD serial link, the panel Ethernet link and the Modbus TCP link. Each result is
 * stored in the shared link results and in every machine record of the matching kind. The menu
 * plans, which read those results, and the clamped polling interval are then applied by
 * Start_Machine_Polling, so the links must be opened first. When the PCD line fails,
 * Serial_Device_Reasons probes the chosen device to name why. Close_Links stops the timer before
 * closing each link in use.
 */
#include "core/links/link_opening.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_state.h"
#include "core/links/modbus_registers.h"
#include "core/links/pcd_channel.h"
#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"

namespace {

constexpr int32_t kPanel_Init_Args[4] = {10000, 3, 2, 5};
constexpr int32_t kModbus_Time_Out_Ms = 1000;

constexpr int kText_Not_A_Serial_Device = 663;
constexpr int kText_Cannot_Be_Opened = 664;
constexpr int kText_Line_Did_Not_Open = 665;
constexpr int kText_Default_Device = 666;

// A negative count gives 0, so the loops run no times; a count above capacity stops at
// kMax_Machines.
int Configured(int16_t count) { return std::clamp<int>(count, 0, kMax_Machines); }

// The links mark "up" differently: PcdComOpen's success code 0 for PCD, 1 for the panel and Modbus
// links.
bool Sterilizer_Link_Up(const Sterilizer_Record& s) {
    switch (s.Kind) {
        case Kind_PCD: return s.PCD_Status == 0;
        case Kind_Hakko: return s.Hakko_Status == 1;
        case Kind_QD: return s.Modbus_Status == 1;
        default: return false;
    }
}

}  // namespace

// The comparison is exact and case-sensitive: "COM3" gives 2, while "com3" or "COM5" gives
// nothing.
std::optional<int32_t> Port_Index_Of(const QString& com_port) {
    static const char* const ports[] = {"COM1", "COM2", "COM3", "COM4"};
    for (int32_t i = 0; i < 4; ++i)
        if (com_port == QLatin1String(ports[i])) return i;
    return std::nullopt;
}

// When Com_Port names none of the four ports, the port index already held is kept.
int32_t PCD_Port_Index_For(const QString& com_port) {
    return Port_Index_Of(com_port).value_or(PCD_Link_Params.Port_Index);
}

// Starts from the generic "did not open" reason and replaces it with the first probe that fails. A
// missing path gives stat's errno, a path that is not a character device gives
// not-a-serial-device, and an open failure gives its errno. A device that opens but is not a
// terminal also gives not-a-serial-device. The port label is 1-based, so index 1 reads "COM2". A
// default device adds a second reason.
QList<Line_Reason> Serial_Device_Reasons(int32_t port_index, const Serial_Device_Choice& choice) {
    const QString port = QStringLiteral("COM%1").arg(port_index + 1);
    const QByteArray name = QFile::encodeName(choice.Device);
    const auto cannot_open = [&](int cause) {
        return Line_Reason{kText_Cannot_Be_Opened, {port, choice.Device, QString::fromLocal8Bit(strerror(cause))}};
    };
    Line_Reason why{kText_Line_Did_Not_Open, {port, choice.Device}};
    struct stat info {};
    if (stat(name.constData(), &info) != 0) {
        why = cannot_open(errno);
    } else if (!S_ISCHR(info.st_mode)) {
        why = {kText_Not_A_Serial_Device, {port, choice.Device}};
    } else if (const int fd = open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); fd < 0) {
        why = cannot_open(errno);
    } else {
        termios settings{};
        // tcgetattr fails on a descriptor that is not a terminal. The descriptor is closed in both
        // cases.
        if (tcgetattr(fd, &settings) != 0) why = {kText_Not_A_Serial_Device, {port, choice.Device}};
        close(fd);
    }
    QList<Line_Reason> reasons{why};
    if (!choice.From_Installation) reasons.append(Line_Reason{kText_Default_Device, {port}});
    return reasons;
}

// "9600" gives 7; a rate not in the list gives nothing.
std::optional<int32_t> Baud_Index_Of(const QString& com_baud) {
    static const char* const rates[] = {"110", "150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
    for (int32_t i = 0; i < 10; ++i)
        if (com_baud == QLatin1String(rates[i])) return i;
    return std::nullopt;
}

int16_t Open_PCD_Link() {
    PCD_Link_Params.Port_Index = PCD_Port_Index_For(Com_Port);
    // An unrecognised Com_Baud leaves the previous Baud_Index in place.
    if (const auto baud = Baud_Index_Of(Com_Baud)) PCD_Link_Params.Baud_Index = *baud;
    const Serial_Device_Choice device = Serial_Device_For(PCD_Link_Params.Port_Index);
    TraceLog(QStringLiteral("COM%1: the PCD line's device is %2 (%3)")
                 .arg(PCD_Link_Params.Port_Index + 1)
                 .arg(device.Device, device.From_Installation
                                         ? QStringLiteral("from INSTALLATION.INI")
                                         : QStringLiteral("the default: INSTALLATION.INI names none")));
    PCD_Link_Params.Constant_1 = 1;
    PCD_Link_Params.Value_43 = 10;
    PCD_Link_Params.Value_47 = 10;
    PCD_Link_Params.Bytes_55[1] = 0;
    // The parameters are packed before the open and unpacked after it, so whatever the driver
    // wrote into the channel is read back into PCD_Link_Params.
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    const auto result = Clamp_Link_Code(PcdComOpen(PCD_Channel));
    PCD_Link_Result = result;
    Unpack_PCD_Link_Params(PCD_Channel, PCD_Link_Params);
    if (result != 0) {
        Show_Message(Get_Text(401) + QString::number(result), Icon_Critical);
        Name_Serial_Line(Serial_Device_Reasons(PCD_Link_Params.Port_Index, device));
    }
    // Every PCD sterilizer is enabled whatever the result; its status alone tells the menu whether
    // its link is up.
    for (int i = 1; i <= Configured(Sterilizer_Count); ++i) {
        Sterilizer_Record& s = Sterilizers[i];
        if (s.Kind != Kind_PCD) continue;
        s.PCD_Status = result;
        s.Enabled = true;
    }
    return result;
}

int16_t Open_Hakko_Link() {
    const auto result =
        Clamp_Link_Code(HKEtn_Init(kPanel_Init_Args[0], kPanel_Init_Args[1], kPanel_Init_Args[2], kPanel_Init_Args[3]));
    Hakko_Link_Result = result;
    // The panel driver's success is 1, and the message shows the driver's last error rather than
    // the result.
    if (result != 1) Show_Message(Get_Text(494) + QString::number(HKEtn_GetLastError()), Icon_Critical);
    const int32_t status = result == 1 ? 1 : 0;
    for (int i = 1; i <= Configured(Sterilizer_Count); ++i) {
        Sterilizer_Record& s = Sterilizers[i];
        if (s.Kind != Kind_Hakko) continue;
        s.Hakko_Status = status;
        s.Enabled = true;
    }
    // Every washer is a panel machine, so all of them take the panel link's status.
    for (int i = 1; i <= Configured(Washer_Count); ++i) {
        Washers[i].Hakko_Status = status;
        Washers[i].Enabled = true;
    }
    return result;
}

// The suffixes (1) and (2) tell whether creating the protocol or setting its timeout failed.
// Unlike PCD and panel machines, QD sterilizers are enabled only when both steps succeed.
void Open_Modbus_Link() {
    bool ok = false;
    Modbus_Protocol = _mbusMaster_createTcpProtocol();
    if (Modbus_Protocol == 0) {
        Show_Message(Get_Text(529.5) + QStringLiteral(" (1)"), Icon_Critical);
    } else if (_mbusMaster_setTimeout(Modbus_Protocol, kModbus_Time_Out_Ms) != 0) {
        // The object stays created; the shutdown destroys it.
        Show_Message(Get_Text(529.5) + QStringLiteral(" (2)"), Icon_Critical);
    } else {
        ok = true;
    }
    Modbus_Link_Result = ok ? 1 : 0;
    for (int i = 1; i <= Configured(Sterilizer_Count); ++i) {
        Sterilizer_Record& s = Sterilizers[i];
        if (s.Kind != Kind_QD) continue;
        s.Modbus_Status = Modbus_Link_Result;
        s.Enabled = ok;
    }
}

// With no sterilizer configured the plan stays as constructed. When the family's link is down only
// the red lamp is set, with no entries and the button left as it was. Otherwise machines numbered
// 100 or above are left out, and each other machine becomes an entry "S" plus its index, enabled
// by its own link.
Machine_Menu_Plan Sterilizer_Menu_Plan() {
    Machine_Menu_Plan plan;
    if (!Has_PCD_Sterilizers && !Has_Hakko_Sterilizers && !Has_QD_Sterilizers) return plan;
    if (!Sterilizer_Family_Link_Up()) {
        plan.Lamp = Lamp_Picture::Red;
        return plan;
    }
    for (int i = 1; i <= Configured(Sterilizer_Count); ++i) {
        const Sterilizer_Record& s = Sterilizers[i];
        if (s.Number >= 100) continue;
        plan.Entries.push_back({QStringLiteral("S%1").arg(i), s.Name, Sterilizer_Link_Up(s)});
    }
    plan.Button_Enabled = true;
    plan.Lamp = Lamp_Picture::Green;
    plan.Link_Up = true;
    return plan;
}

Machine_Menu_Plan Washer_Menu_Plan() {
    Machine_Menu_Plan plan;
    if (!Has_Washers) return plan;
    // Washers depend on the panel link alone.
    if (Hakko_Link_Result != 1) {
        plan.Lamp = Lamp_Picture::Red;
        return plan;
    }
    for (int i = 1; i <= Configured(Washer_Count); ++i)
        plan.Entries.push_back({QStringLiteral("L%1").arg(i), Washers[i].Name, true});
    plan.Button_Enabled = true;
    plan.Lamp = Lamp_Picture::Green;
    plan.Link_Up = true;
    return plan;
}

// A value outside kPolling_Time_Min to kPolling_Time_Max is moved to the nearer bound and reported
// in Notice, with "second" when the bound used is 1. A value inside the range leaves Notice empty.
Polling_Interval Polling_Interval_Of(int seconds) {
    const int used = std::clamp(seconds, kPolling_Time_Min, kPolling_Time_Max);
    Polling_Interval interval;
    interval.Milliseconds = used * 1000;
    if (used != seconds)
        interval.Notice = QStringLiteral("\"Machines Polling Time\" %1 is outside %2 to %3 seconds: the machines are "
                                         "polled every %4 %5.")
                              .arg(seconds)
                              .arg(kPolling_Time_Min)
                              .arg(kPolling_Time_Max)
                              .arg(used)
                              .arg(used == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    return interval;
}

void Start_Machine_Polling() {
    Polling_Window& window = Active_Polling_Window();
    const Machine_Menu_Plan sterilizers = Sterilizer_Menu_Plan();
    window.Set_Machine_Menu(Machine_Family::Sterilizers, sterilizers.Entries, sterilizers.Button_Enabled);
    // The current machine is restarted from 0 only for a family whose link is up.
    if (sterilizers.Link_Up) Current_Sterilizer = 0;
    window.Set_Lamp_Picture(Machine_Family::Sterilizers, sterilizers.Lamp);

    const Machine_Menu_Plan washers = Washer_Menu_Plan();
    window.Set_Machine_Menu(Machine_Family::Washers, washers.Entries, washers.Button_Enabled);
    if (washers.Link_Up) Current_Washer = 0;
    window.Set_Lamp_Picture(Machine_Family::Washers, washers.Lamp);

    const Polling_Interval interval = Polling_Interval_Of(Polling_Time);
    if (!interval.Notice.isEmpty()) Show_Message(interval.Notice, Icon_Exclamation);
    // The interval is set before the timer starts, so the first tick already uses it.
    window.Set_Polling_Interval(interval.Milliseconds);
    window.Set_Polling_Timer(true);
}

void Close_Links() {
    // Stopping the timer first keeps any poll from starting on a link that is being closed.
    Active_Polling_Window().Set_Polling_Timer(false);
    if (Has_PCD_Sterilizers) {
        // The port index is recomputed and packed so that the close addresses the port named by
        // Com_Port.
        PCD_Link_Params.Port_Index = PCD_Port_Index_For(Com_Port);
        Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
        PcdComClose(PCD_Channel);
        PcdComUnloadDrv(0);
    }
    if (Has_Hakko_Sterilizers || Has_Washers) HKEtn_Close();
    if (Has_QD_Sterilizers) _mbusMaster_destroyProtocol(Modbus_Protocol);
}
