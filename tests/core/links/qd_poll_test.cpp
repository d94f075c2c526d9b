/*
 * Unit tests for Poll_QD_Sterilizer, run against a Link_Plant built from settings text, with the
 * simulated machine's registers set through Poke before each poll. Each test opens the plant's
 * links, pokes registers and polls machine 1. It then checks the Sterilizers record, the
 * sterilizer lamp in the plant's window, the names the window reports as polled, and that the
 * Modbus connection ends up closed. Injected call faults and bad addresses show that a failed poll
 * keeps the earlier fields and paints the lamp red.
 */
#include <gtest/gtest.h>

#include "core/links/link_busy.h"
#include "core/links/link_state.h"
#include "core/links/qd_poll.h"
#include "core/settings/machine_tables.h"
#include "support/links/link_plant.h"
#include "platform/modbus_master.h"

namespace qd_poll_test {

namespace {

// Seconds in a day: the poll stores times as fractions of a day, so 1800 in register 3256 is
// expected as 1800 / 86400 in Max_Time.
constexpr double kDay = 86400.0;

QStringList QD_Plant() {
    return {"[Machines Configuration]", "COM1,9600", "QD One,3,127.0.0.2,1,0456,QD"};
}

// Two characters a register, low byte first, from register `first`.
void Poke_Text(Link_Plant& plant, int first, int registers, const QByteArray& text) {
    // Registers past the end of the text are written as zero, so a short text clears the rest of
    // its field: "Door open" over 15 registers fills five and zeroes ten.
    for (int r = 0; r < registers; ++r) {
        const auto low = 2 * r < text.size() ? static_cast<uint8_t>(text[2 * r]) : 0;
        const auto high = 2 * r + 1 < text.size() ? static_cast<uint8_t>(text[2 * r + 1]) : 0;
        // Example: "Verdi" from 3258 puts 'V' | 'e' << 8 in 3258, 'r' | 'd' << 8 in 3259 and 'i'
        // alone in 3260.
        plant.Poke("S1", QString::number(first + r), low | (high << 8));
    }
}

}  // namespace

TEST(QDPoll, the_holding_registers_fill_the_record_and_the_connection_is_closed_after) {
    Link_Plant plant(QD_Plant());
    plant.Open_Links();
    // Raw register values whose scaling shows in the expectations below: temperatures in tenths
    // (1345 -> 134.5), pressures in hundredths (205 -> 2.05), and 123 in 3201 becomes the work
    // order number. A zero in 3247 means no alarm.
    const std::pair<int, int32_t> registers[] = {
        {3201, 123},  {3202, 4},    {3233, 6},     {3247, 0},    {3248, 1345}, {3249, 205},
        {3250, 1350}, {3251, 1344}, {3252, 204},   {3253, 1340}, {3254, 1360}, {3255, 210},
        {3256, 1800}, {3257, 754},  {3268, 40000}, {3269, 39999}};
    for (const auto& [number, value] : registers)
        plant.Poke("S1", QString::number(number), value);
    Poke_Text(plant, 3203, 30, "Instruments 134");
    Poke_Text(plant, 3234, 13, "Sterilizing");
    Poke_Text(plant, 3258, 10, "Verdi");
    Poke_Text(plant, 3270, 15, "Door open");
    // Alarm fields are seeded before the poll so the test can tell which ones it overwrites:
    // Alarm_State_2 is reset to 0 while the text is kept.
    Sterilizers[1].Alarm_Text = "earlier alarm";
    Sterilizers[1].Alarm_State_2 = 4;

    Poll_QD_Sterilizer(1);
    const Sterilizer_Record& s = Sterilizers[1];
    EXPECT_EQ(s.Modbus_Status, 1);
    EXPECT_EQ(s.Codice_Commessa, "QD045600123");
    EXPECT_EQ(s.Program_Number, 4);
    EXPECT_EQ(s.Program_Name, "Instruments 134");
    EXPECT_EQ(s.Step_Code, 6);
    EXPECT_EQ(s.Step_Name, "Sterilizing");
    EXPECT_EQ(s.Alarm_State, 0);
    EXPECT_EQ(s.Alarm_State_2, 0);
    EXPECT_EQ(s.Alarm_Text, "earlier alarm");  // no alarm: the text is left as it was
    EXPECT_FLOAT_EQ(s.Chamber_Temp, 134.5f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure, 2.05f);
    EXPECT_FLOAT_EQ(s.Jacket_Temp, 135.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp_Recorder, 134.4f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure_Recorder, 2.04f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp_Set, 134.0f);
    EXPECT_FLOAT_EQ(s.Jacket_Temp_Set, 136.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure_Set, 2.1f);
    EXPECT_DOUBLE_EQ(s.Max_Time, 1800 / kDay);
    EXPECT_DOUBLE_EQ(s.Remaining_Time, 754 / kDay);
    EXPECT_EQ(s.Operator, "Verdi");
    EXPECT_EQ(s.Last_Finished_Cycle, 40000);  // unsigned, not negative
    EXPECT_EQ(s.Last_Acknowledged_Cycle, 39999);
    // The lamp names the polled machine and turns green when the read succeeds without an alarm.
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "QD One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Green);
    // The machine is listed exactly once for this one poll.
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
    // The poll closes its connection itself and releases the link busy flag.
    EXPECT_EQ(_mbusMaster_isOpen(Modbus_Protocol), 0);
    EXPECT_FALSE(Link_Exchange_Busy());
}

TEST(QDPoll, an_alarm_refreshes_the_alarm_text_and_shows_the_yellow_lamp) {
    Link_Plant plant(QD_Plant());
    plant.Open_Links();
    // A nonzero value in 3247 is taken as the alarm state, 12 here.
    plant.Poke("S1", "3247", 12);
    // A register whose low byte is 0 ends the text, whatever its high byte holds.
    Poke_Text(plant, 3270, 15, QByteArray("Door open\0X", 11));
    // The literal above is built with its length, 11, so the zero and the X after it reach the
    // registers; a char pointer alone would stop at the zero.
    Poll_QD_Sterilizer(1);
    EXPECT_EQ(Sterilizers[1].Alarm_State, 12);
    EXPECT_EQ(Sterilizers[1].Alarm_Text, "Door open");
    // An alarm gives the yellow lamp instead of the green one.
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Yellow);
}

TEST(QDPoll, the_work_order_code_carries_the_factory_number_and_a_signed_five_digit_number) {
    // The code is "QD", then the factory number, then the number padded to five digits with its
    // sign ahead of the padding: -1 gives "-00001". An empty factory number leaves "QD" followed
    // directly by the number.
    EXPECT_EQ(QD_Work_Order_Code(123, "0456"), "QD045600123");
    EXPECT_EQ(QD_Work_Order_Code(-1, "0456"), "QD0456-00001");
    EXPECT_EQ(QD_Work_Order_Code(32767, ""), "QD32767");
    Link_Plant plant(QD_Plant());
    plant.Open_Links();
    // 65535 in 3201 is read as a signed 16-bit value, -1, so the poll builds the same code as the
    // direct call with -1.
    plant.Poke("S1", "3201", 65535);
    Poll_QD_Sterilizer(1);
    EXPECT_EQ(Sterilizers[1].Codice_Commessa, "QD0456-00001");
}

TEST(QDPoll, a_failed_connection_or_read_paints_the_lamp_red_and_keeps_the_fields) {
    Link_Plant plant(QD_Plant());
    plant.Open_Links();
    // A first good poll stores 134.5. The register then changes to 1000, so any poll that read it
    // would store 100.0.
    plant.Poke("S1", "3248", 1345);
    Poll_QD_Sterilizer(1);
    // Drains the polled list so each pass of the loop sees only its own poll.
    plant.window.Take_Polled();
    plant.Poke("S1", "3248", 1000);
    // Each kind of call fault in turn: after every failed poll, the old 134.5 stays, the lamp
    // still names the machine, and the connection is closed.
    for (const Call_Fault_Kind fault : {Call_Fault_Kind::Fail, Call_Fault_Kind::Late, Call_Fault_Kind::Drop}) {
        plant.Machine("S1").Faults().Add_Call_Fault(fault, 1);
        Poll_QD_Sterilizer(1);
        EXPECT_EQ(Sterilizers[1].Modbus_Status, 0);
        EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 134.5f);
        EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "QD One");
        EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Red);
        EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
        EXPECT_EQ(_mbusMaster_isOpen(Modbus_Protocol), 0);
    }
    // With no fault added, this poll reads 1000 as 100.0, so each fault added in the loop was
    // spent by that pass's poll.
    Poll_QD_Sterilizer(1);
    EXPECT_EQ(Sterilizers[1].Modbus_Status, 1);
    EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 100.0f);
}

TEST(QDPoll, a_machine_nobody_answers_for_or_an_address_too_long_for_the_library_fails_the_same_way) {
    // The first address has no simulated machine in the plant; the second, by the test's name, is
    // too long for the library. Both must fail like a faulted call.
    for (const QString& address : {QStringLiteral("127.0.0.99"), QStringLiteral("127.168.100.2000")}) {
        Link_Plant plant(QD_Plant());
        plant.Open_Links();
        Sterilizers[1].IP_Address = address;
        // Seeded so the test can see that a failed poll leaves the field alone.
        Sterilizers[1].Jacket_Temp = 20;
        Poll_QD_Sterilizer(1);
        EXPECT_EQ(Sterilizers[1].Modbus_Status, 0) << address.toStdString();
        EXPECT_EQ(Sterilizers[1].Jacket_Temp, 20.0f);
        EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Red);
        EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
    }
}

TEST(QDPoll, a_connection_left_open_by_someone_else_is_closed_before_the_machine_is_reached) {
    // Two machines, so that a connection to QD Two can be left open while QD One is polled.
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "QD One,3,127.0.0.2,1,0456,QD",
                      "QD Two,4,127.0.0.3,1,0457,QD"});
    plant.Open_Links();
    // Opens the library's shared protocol to QD Two's address ahead of the poll, as another user
    // of it would.
    std::array<uint8_t, 32> host{};
    Text_To_Wide_Bytes("127.0.0.3", host);
    ASSERT_EQ(_mbusMaster_openTcpProtocol(Modbus_Protocol, host), 0);
    plant.Poke("S1", "3248", 1210);
    plant.Poke("S2", "3248", 1340);
    Poll_QD_Sterilizer(1);
    // Machine 1 gets its own 121.0, not QD Two's 134.0, so the leftover connection was not reused.
    // Sterilizers[2] stays untouched.
    EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 121.0f);
    EXPECT_EQ(Sterilizers[2].Chamber_Temp, 0.0f);
    EXPECT_EQ(_mbusMaster_isOpen(Modbus_Protocol), 0);
}

}  // namespace qd_poll_test
