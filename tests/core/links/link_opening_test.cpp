/*
 * Checks how the links to the machines are opened, started and closed against a simulated plant.
 * The PCD serial line, the panel service and the Modbus protocol object each report failure to the
 * operator and set the status of the machines of their kind. Start_Machine_Polling then builds
 * each family's menu and lamp from those results and starts the timer with a clamped interval, and
 * Close_Links shuts only the configured kinds. Port and baud texts are matched to indexes, and a
 * line that fails is explained from what its device path turns out to be. Scripted_Prompts holds
 * the operator messages each step is expected to show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/texts.h"
#include "core/links/link_opening.h"
#include "core/links/link_state.h"
#include "core/links/pcd_channel.h"
#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/links/link_plant.h"
#include "platform/modbus_master.h"
#include "platform/panel_service.h"
#include "platform/saia_driver.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace link_opening_test {

namespace {

using Entries = std::vector<Machine_Menu_Entry>;

// Maps the port to a path in the plant's folder, so that no test looks at the machine's own devices.
void Map_Port(Link_Plant& plant, const char* port, const QString& name) {
    // Writes INSTALLATION.INI with a single [Serial Ports] line, for example COM3=<plant
    // folder>/adapter.
    plant.dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", QStringLiteral("%1=%2").arg(QLatin1String(port),
                                                                                            plant.dir.Path(name))});
}

}  // namespace

TEST(LinkOpening, port_and_baud_texts_are_matched_exactly) {
    // Indexes count from 0 in the order COM1 to COM4; the baud table runs from 110 at 0 through
    // 600 at 3 to 38400 at 9, and a text in other case or with a leading space is not matched.
    EXPECT_EQ(Port_Index_Of("COM1"), 0);
    EXPECT_EQ(Port_Index_Of("COM4"), 3);
    EXPECT_FALSE(Port_Index_Of("COM5"));
    EXPECT_FALSE(Port_Index_Of("com1"));
    EXPECT_EQ(Baud_Index_Of("110"), 0);
    EXPECT_EQ(Baud_Index_Of("600"), 3);
    EXPECT_EQ(Baud_Index_Of("38400"), 9);
    EXPECT_FALSE(Baud_Index_Of(" 9600"));
}

TEST(LinkOpening, an_unknown_port_and_baud_open_com1_at_110_baud_with_the_channel_constants) {
    // Both "COM5" and " 9600", with its leading space, miss their tables, so both indexes fall
    // back to 0.
    Link_Plant plant({"[Machines Configuration]", "COM5, 9600", "P,1,5,1,F"});
    Scripted_Prompts no_message;
    EXPECT_EQ(Open_PCD_Link(), 0);
    EXPECT_EQ(PCD_Link_Params.Port_Index, 0);
    EXPECT_EQ(PCD_Link_Params.Baud_Index, 0);
    const std::vector<uint8_t> head(PCD_Channel.begin(), PCD_Channel.begin() + 16);
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PCD_Channel[42], 10);
    EXPECT_EQ(PCD_Channel[46], 10);
    EXPECT_EQ(PCD_Channel[55], 0);
    EXPECT_EQ(PCD_Link_Result, 0);
    EXPECT_EQ(Sterilizers[1].PCD_Status, 0);
    EXPECT_TRUE(Sterilizers[1].Enabled);
}

TEST(LinkOpening, a_serial_line_that_does_not_open_is_reported_with_its_code_and_the_machines_stay_enabled) {
    Link_Plant plant({"[Machines Configuration]", "COM3,600", "P,1,5,1,F", "H,2,127.0.0.21,1,F,STANDARD"});
    Map_Port(plant, "COM3", "adapter");
    // The simulated driver's open fails, and Open_PCD_Link returns 3, the code shown after text
    // 401 and stored both in PCD_Link_Result and in the PCD machine's status.
    plant.saia.Set_Open_Result(Link_Error_Unreachable);
    Scripted_Prompts operator_script;
    operator_script.Expect_Message(Get_Text(401) + "3", Icon_Critical);
    EXPECT_EQ(Open_PCD_Link(), 3);
    // COM3 and 600 give indexes 2 and 3, as in the matching test above.
    EXPECT_EQ(PCD_Link_Params.Port_Index, 2);
    EXPECT_EQ(PCD_Link_Params.Baud_Index, 3);
    EXPECT_EQ(PCD_Link_Result, 3);
    EXPECT_EQ(Sterilizers[1].PCD_Status, 3);
    EXPECT_TRUE(Sterilizers[1].Enabled);
    EXPECT_EQ(Sterilizers[2].PCD_Status, 0);  // other kinds are left alone
}

TEST(LinkOpening, a_device_the_pcd_line_does_not_open_on_is_examined_without_being_held) {
    Temp_App_Dir dir;
    const QString path = dir.Path("device");
    int line = -1;
    int peer = -1;
    char peer_name[256] = {};
    // openpty opens a pseudo-terminal pair, and the peer's name is the Terminal case's device.
    ASSERT_EQ(openpty(&line, &peer, peer_name, nullptr, nullptr), 0);
    enum class Make { Nothing, File, Folder, Fifo, Null, Terminal };
    struct Case {
        Make make;
        int text;
        const char* cause;  // the system's reason, for text 664
    } cases[] = {
        {Make::Nothing, 664, "No such file or directory"},
        {Make::File, 663, nullptr},
        {Make::Folder, 663, nullptr},
        {Make::Fifo, 663, nullptr},
        {Make::Null, 663, nullptr},
        {Make::Terminal, 665, nullptr},  // a serial device: the line failed on it for another reason
    };
    for (const Case& c : cases) {
        // The previous case's file or folder is removed before the next is made, so each case sees
        // only its own kind of path.
        QFile::remove(path);
        QDir(path).removeRecursively();
        QString device = path;
        switch (c.make) {
            case Make::Nothing: break;
            case Make::File: dir.Write("device", "x"); break;
            case Make::Folder: QDir().mkpath(path); break;
            case Make::Fifo: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
            case Make::Null: device = QStringLiteral("/dev/null"); break;
            case Make::Terminal: device = QString::fromLocal8Bit(peer_name); break;
        }
        for (const bool from_installation : {true, false}) {
            // Port index 2 names COM3 in every reason; a device mapped in INSTALLATION.INI gets
            // one reason, and a default device gets a second, text 666, naming only the port.
            const QList<Line_Reason> reasons = Serial_Device_Reasons(2, {device, from_installation});
            const std::string name = std::to_string(static_cast<int>(c.make)) + (from_installation ? " mapped" : "");
            ASSERT_EQ(reasons.size(), from_installation ? 1 : 2) << name;
            EXPECT_EQ(reasons[0].Text, c.text) << name;
            QStringList arguments{"COM3", device};
            if (c.cause) arguments << QString::fromLatin1(c.cause);
            EXPECT_EQ(reasons[0].Arguments, arguments) << name;
            if (!from_installation) {
                EXPECT_EQ(reasons[1].Text, 666) << name;
                EXPECT_EQ(reasons[1].Arguments, QStringList{"COM3"}) << name;
            }
        }
    }
    close(line);
    close(peer);
}

TEST(LinkOpening, a_line_that_does_not_open_adds_its_device_to_the_one_settings_notice) {
    Link_Plant plant({"[Machines Configuration]", "COM5,9600", "P,1,5,1,F", "[Plant Notes]"});
    Map_Port(plant, "COM1", "adapter");
    // The adapter is a plain file, so the failed line is explained as not being a serial device.
    plant.dir.Write("adapter", "not a device");
    QDir().mkpath(plant.dir.Path("archive"));
    ASSERT_EQ(Load_Settings(), 0);  // again, with the port mapped
    Language = 1;
    Debug = true;
    plant.saia.Set_Open_Result(Link_Error_Unreachable);
    const QString path = plant.dir.Path("adapter");
    {
        // The first script takes the open's own failure message, so the second holds only the
        // settings notice.
        Scripted_Prompts operator_script;
        operator_script.Expect_Message(Get_Text(401) + "3", Icon_Critical);
        Open_PCD_Link();
    }
    // The notice comes after the links opened, with the load's own lines, in file order.
    Scripted_Prompts operator_script;
    operator_script.Expect_Message(
        "Line not valid in the settings file: " + App_Dir + "QUENVAR.INI\r\n"
        "[Machines Configuration], line 4: 'COM5,9600' - the PCD line opens COM1 (" + path +
            "), not 'COM5': its ports are COM1 to COM4, written exactly and followed by a comma\r\n"
            "[Machines Configuration], line 4: 'COM5,9600' - COM1 is " + path + ", which is not a serial device\r\n"
            "[Plant Notes], line 6: '[Plant Notes]' - a section the program does not read",
        Icon_Exclamation);
    Show_Named_Settings_Lines();
    EXPECT_TRUE(operator_script.Done());
    // The log names the mapped device and where the mapping came from.
    EXPECT_TRUE(QString::fromLocal8Bit(plant.dir.Read("QUENVAR.LOG"))
                    .contains("COM1: the PCD line's device is " + path + " (from INSTALLATION.INI)"));
}

TEST(LinkOpening, the_trace_names_the_default_device_of_a_port_and_an_open_line_names_nothing) {
    Link_Plant plant({"[Machines Configuration]", "COM2,9600", "P,1,5,1,F"});
    Debug = true;
    Scripted_Prompts no_message;
    // COM2 has no mapping here, so the trace names the default device /dev/ttyS1, and an open
    // returning 0 adds no line to the settings notice.
    const qsizetype named = Named_Settings_Lines().Count();
    EXPECT_EQ(Open_PCD_Link(), 0);
    EXPECT_EQ(Named_Settings_Lines().Count(), named);
    EXPECT_TRUE(QString::fromLocal8Bit(plant.dir.Read("QUENVAR.LOG"))
                    .contains("COM2: the PCD line's device is /dev/ttyS1 (the default: INSTALLATION.INI names none)"));
}

TEST(LinkOpening, a_panel_service_that_does_not_start_is_reported_with_its_last_error) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "H,2,127.0.0.21,1,F,STANDARD", "[Washing Machines "
                                                                                            "Configuration]",
                      "W,1,127.0.0.31,1,F,X,0.1"});
    // A panel service that fails to start shows text 494 with the code 2 and leaves both the panel
    // sterilizer and the washer enabled with status 0.
    plant.panel.Set_Init_Result(Link_Error_Time_Out);
    Scripted_Prompts operator_script;
    operator_script.Expect_Message(Get_Text(494) + "2", Icon_Critical);
    EXPECT_NE(Open_Hakko_Link(), 1);
    EXPECT_EQ(Sterilizers[1].Hakko_Status, 0);
    EXPECT_TRUE(Sterilizers[1].Enabled);
    EXPECT_EQ(Washers[1].Hakko_Status, 0);
    EXPECT_TRUE(Washers[1].Enabled);
}

TEST(LinkOpening, a_refused_modbus_protocol_object_or_time_out_disables_the_network_attached_machines) {
    for (const bool refuse_create : {true, false}) {
        Link_Plant plant({"[Machines Configuration]", "COM1,9600", "Q,3,127.0.0.2,1,0456,QD"});
        // The first pass fails creating the protocol object and the second fails setting its
        // time-out; the message's suffix, (1) or (2), tells them apart.
        if (refuse_create)
            plant.modbus.Set_Create_Result(Link_Error_Refused);
        else
            plant.modbus.Set_Time_Out_Result(Link_Error_Argument);
        Scripted_Prompts operator_script;
        operator_script.Expect_Message(Get_Text(529.5) + (refuse_create ? " (1)" : " (2)"), Icon_Critical);
        Open_Modbus_Link();
        EXPECT_EQ(Modbus_Link_Result, 0);
        // Modbus_Protocol is non-zero only when the object was created, that is, on the time-out
        // pass.
        EXPECT_EQ(Modbus_Protocol != 0, !refuse_create);  // a created object waits for the shutdown
        EXPECT_EQ(Sterilizers[1].Modbus_Status, 0);
        EXPECT_FALSE(Sterilizers[1].Enabled);
    }
    // With nothing refused the link opens: the result is 1, and the sterilizer is enabled with
    // status 1.
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "Q,3,127.0.0.2,1,0456,QD"});
    Scripted_Prompts no_message;
    Open_Modbus_Link();
    EXPECT_EQ(Modbus_Link_Result, 1);
    EXPECT_TRUE(Sterilizers[1].Enabled);
    EXPECT_EQ(Sterilizers[1].Modbus_Status, 1);
}

TEST(StartMachinePolling, menus_and_lamps_follow_each_machines_link) {
    // The PCD line failed, the panel service and the Modbus object are up; a sterilizer numbered
    // 150 stands first and gets no entry, so the next entry keeps its own key.
    Link_Plant plant({"[Machines Configuration]", "COM2,9600", "Store,150,7,0,F", "P,1,5,1,F",
                      "H,2,127.0.0.21,1,F,STANDARD", "Q,3,127.0.0.2,1,0456,QD", "[Washing Machines Configuration]",
                      "W1,1,127.0.0.31,1,F,X,0.1", "W2,2,127.0.0.32,1,F,X,0.1", "[Machines Polling Time]", "10"});
    Map_Port(plant, "COM2", "adapter");
    plant.saia.Set_Open_Result(Link_Error_Unreachable);
    {
        Scripted_Prompts operator_script;
        operator_script.Expect_Message(Get_Text(401) + "3", Icon_Critical);
        Open_PCD_Link();
        Open_Hakko_Link();
        Open_Modbus_Link();
    }
    // Current machine numbers set before the start must come back as 0.
    Current_Sterilizer = 3;
    Current_Washer = 1;
    Scripted_Prompts no_message;
    Start_Machine_Polling();
    auto& sterilizers = plant.window.Menu_Of(Machine_Family::Sterilizers);
    // Each entry is a key, the configured name and a flag that is false only for P, whose PCD line
    // failed; H and Q keep theirs set.
    EXPECT_EQ(sterilizers.Entries, (Entries{{"S2", "P", false}, {"S3", "H", true}, {"S4", "Q", true}}));
    EXPECT_TRUE(sterilizers.Button_Enabled);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Green);
    auto& washers = plant.window.Menu_Of(Machine_Family::Washers);
    EXPECT_EQ(washers.Entries, (Entries{{"L1", "W1", true}, {"L2", "W2", true}}));
    EXPECT_TRUE(washers.Button_Enabled);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Picture, Lamp_Picture::Green);
    EXPECT_EQ(Current_Sterilizer, 0);
    EXPECT_EQ(Current_Washer, 0);
    // The polling time of 10 seconds becomes a 10000 ms timer interval.
    EXPECT_EQ(plant.window.interval_ms, 10000);
    EXPECT_TRUE(plant.window.timer_on);
    EXPECT_EQ(plant.window.log.last(), "timer on");
}

TEST(StartMachinePolling, families_without_machines_or_without_a_link_get_a_disabled_button) {
    struct Case {
        QStringList settings;
        int32_t panel_init;
        Lamp_Picture sterilizer_lamp;
        Lamp_Picture washer_lamp;
    } cases[] = {
        // Only washers, panel service ready.
        {{"[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"}, Link_Ok, Lamp_Picture::None,
         Lamp_Picture::Green},
        // Only washers, panel service failed: no entries, red lamp.
        {{"[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"}, Link_Error_Time_Out, Lamp_Picture::None,
         Lamp_Picture::Red},
        // Only panel sterilizers, panel service failed: no link up.
        {{"[Machines Configuration]", "COM1,9600", "H,2,127.0.0.21,1,F,STANDARD"}, Link_Error_Time_Out,
         Lamp_Picture::Red, Lamp_Picture::None},
    };
    for (const Case& c : cases) {
        Link_Plant plant(c.settings);
        plant.panel.Set_Init_Result(c.panel_init);
        {
            Scripted_Prompts operator_script;
            // Only a failed panel start is expected to show a message, matched by its text-494
            // beginning.
            if (c.panel_init != Link_Ok) operator_script.Expect_Message_Starting(Get_Text(494), Icon_Critical);
            Open_Hakko_Link();
        }
        Start_Machine_Polling();
        for (const Machine_Family family : {Machine_Family::Sterilizers, Machine_Family::Washers}) {
            const Lamp_Picture expected =
                family == Machine_Family::Sterilizers ? c.sterilizer_lamp : c.washer_lamp;
            EXPECT_EQ(plant.window.Lamp_Of(family).Picture, expected) << c.settings.join('|').toStdString();
            // A family's button is enabled and its menu filled exactly when its lamp is green;
            // None means the family has no machines, and Red means it has machines but no link up.
            EXPECT_EQ(plant.window.Menu_Of(family).Button_Enabled, expected == Lamp_Picture::Green);
            EXPECT_EQ(plant.window.Menu_Of(family).Entries.empty(), expected != Lamp_Picture::Green);
        }
    }
}

TEST(StartMachinePolling, a_polling_time_outside_1_to_32_seconds_is_brought_to_the_nearest_bound_with_a_notice) {
    struct Case {
        int seconds;
        int milliseconds;
        bool notice;
    } cases[] = {{10, 10000, false}, {1, 1000, false},  {32, 32000, false},    {33, 32000, true},
                 {0, 1000, true},    {-5, 1000, true},  {32767, 32000, true}, {-32768, 1000, true}};
    for (const Case& c : cases) {
        const Polling_Interval interval = Polling_Interval_Of(c.seconds);
        EXPECT_EQ(interval.Milliseconds, c.milliseconds) << c.seconds;
        EXPECT_EQ(!interval.Notice.isEmpty(), c.notice) << c.seconds;
    }
    // The notice reads "1 second" in the singular here and "32 seconds" below.
    EXPECT_EQ(Polling_Interval_Of(0).Notice,
              "\"Machines Polling Time\" 0 is outside 1 to 32 seconds: the machines are polled every 1 second.");

    Link_Plant plant({"[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1", "[Machines Polling Time]", "60"});
    plant.Open_Links();
    Scripted_Prompts operator_script;
    operator_script.Expect_Message(
        "\"Machines Polling Time\" 60 is outside 1 to 32 seconds: the machines are polled every 32 seconds.",
        Icon_Exclamation);
    // The 60 from the settings file is clamped to 32000 ms, and the notice is shown as a warning
    // while polling starts.
    Start_Machine_Polling();
    EXPECT_EQ(plant.window.interval_ms, 32000);
    EXPECT_TRUE(plant.window.timer_on);
}

TEST(CloseLinks, each_configured_kinds_link_is_closed_and_the_polling_stops) {
    Link_Plant plant(Mixed_Plant_Settings());
    plant.Open_Links();
    Start_Machine_Polling();
    ASSERT_TRUE(plant.window.timer_on);
    Close_Links();
    EXPECT_FALSE(plant.window.timer_on);
    std::array<int32_t, 1> value{};
    EXPECT_NE(PcdRdRTC(PCD_Channel, kPcd_Type_Register, 900, 1, value), 0);  // port closed
    EXPECT_NE(HKEtn_ReadInternalMemory2(value, 1, 0, 1800, "127.0.0.21", -1), 1);
    EXPECT_NE(_mbusMaster_setTimeout(Modbus_Protocol, 1000), 0);  // object destroyed
}

TEST(CloseLinks, a_kind_that_is_not_configured_is_left_alone) {
    Link_Plant plant({"[Washing Machines Configuration]", "W1,1,127.0.0.31,1,F,X,0.1"});
    plant.Open_Links();
    // The test itself opens a PCD port and creates a Modbus object, neither of which the settings
    // configure, to show that Close_Links leaves them open.
    const int32_t protocol = _mbusMaster_createTcpProtocol();
    Modbus_Protocol = protocol;
    PCD_Link_Params.Port_Index = 1;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
    Close_Links();
    EXPECT_EQ(_mbusMaster_setTimeout(protocol, 1000), 0);
    std::array<int32_t, 1> value{};
    EXPECT_EQ(PcdComClose(PCD_Channel), 0);  // still open until now
    // The panel service, the one configured kind, is closed, so the washer's read does not return
    // 1.
    EXPECT_NE(HKEtn_ReadInternalMemory2(value, 1, 0, 1800, "127.0.0.31", 1), 1);
}

}  // namespace link_opening_test
