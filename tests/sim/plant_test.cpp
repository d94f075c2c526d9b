#include <gtest/gtest.h>

#include "sim/panel_sterilizer_model.h"
#include "sim/plant_fixture.h"
#include "sim/washer_model.h"

TEST(Plant, brings_up_every_configured_machine_and_names_what_it_cannot_simulate) {
    Plant_Fixture f({"Old One,100,7,0,F100,PCD", "Copy,5,10.0.0.21,1,F005,STANDARD", "PCD Two,6,5,1,F006,PCD"});
    QStringList described;
    for (const auto& machine : f.plant.Machines())
        described << machine->Id() + " " + machine->Kind_Name() + " " + machine->Link_Name();
    EXPECT_EQ(described,
              (QStringList{"S1 PCD sterilizer COM2 station 5", "S2 panel sterilizer 10.0.0.21",
                           "S3 network-attached sterilizer 10.0.0.2", "W1 washer 10.0.0.31", "W2 washer 10.0.0.32"}));
    ASSERT_EQ(f.notes.size(), 3);
    EXPECT_TRUE(f.notes[0].startsWith("S4 Old One: numbered 100 or more"));
    EXPECT_TRUE(f.notes[1].startsWith("S5: address 10.0.0.21 is already taken"));
    EXPECT_TRUE(f.notes[2].startsWith("S6: station 5 is already on the line"));
    EXPECT_EQ(f.plant.Serial_Lines(), std::vector<int>{2});
}

TEST(Plant, the_serial_line_follows_the_port_setting) {
    EXPECT_EQ(Com_Number_Of("COM3"), 3);
    EXPECT_EQ(Com_Number_Of("COM4"), 4);
    EXPECT_EQ(Com_Number_Of("com2"), 1);
    EXPECT_EQ(Com_Number_Of("COM5"), 1);
}

TEST(Plant, control_commands_step_the_clock_and_read_write_and_break_machines) {
    Plant_Fixture f;
    struct Case {
        QString command;
        QString reply;
    } cases[] = {
        {"step 15", "ok 15"},
        {"peek S1 F901", "ok 1"},
        {"poke S1 F901 0", "ok"},
        {"peek s1 F901", "ok 0"},
        {"peek S2 0:951", "ok 1"},
        {"peek S3 3201", "ok 1"},
        {"poke S1 DB4100:95 42", "ok"},
        {"peek S1 R2050", "ok 96"},
        {"peek S1 R926", "error no address R926 on S1"},
        {"peek S2 0:2000", "error no address 0:2000 on S2"},
        {"poke S1 R2050 5", "error cannot write R2050"},
        {"fault S9 fail 1", "error no machine S9"},
        {"fault W1 fail 0", "error fault takes a call number from 1 or \"every\""},
        {"fault W1 melt 1", "error unknown fault melt"},
        {"fault W1 corrupt 0:1838", "error fault corrupt takes an address and a value"},
        {"clear W1", "ok"},
        {"jump", "error no machine "},
        {"", "error empty command"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.plant.Control(c.command, &f.clock), c.reply) << c.command.toStdString();
    EXPECT_EQ(f.plant.Control("step 5", nullptr), "error the clock is not stepped");
    EXPECT_TRUE(
        f.plant.Control("state", nullptr).startsWith("ok S1 PCD One (PCD sterilizer, COM2 station 5): running"));
}

TEST(Plant, a_jump_of_the_clock_far_ahead_is_bounded) {
    Plant_Fixture f;
    f.Step(1e12);
    EXPECT_EQ(f.plant.Control("now", nullptr), "ok 1e+12");
    EXPECT_GT(f.plant.Find("S3")->Finished_Cycles(), 0);
}
