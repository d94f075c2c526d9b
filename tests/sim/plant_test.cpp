#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/qd_sterilizer_model.h"
#include "sim/plant_fixture.h"
#include "sim/washer_model.h"

namespace plant_test {

TEST(Plant, brings_up_every_configured_machine_and_names_what_it_cannot_simulate) {
    Plant_Fixture f({"Old One,100,7,0,F100,PCD", "Copy,5,127.0.0.21,1,F005,STANDARD", "PCD Two,6,5,1,F006,PCD"});
    QStringList described;
    for (const auto& machine : f.plant.Machines())
        described << machine->Id() + " " + machine->Kind_Name() + " " + machine->Link_Name();
    EXPECT_EQ(described,
              (QStringList{"S1 PCD sterilizer COM2 station 5", "S2 panel sterilizer 127.0.0.21",
                           "S3 network-attached sterilizer 127.0.0.2", "W1 washer 127.0.0.31", "W2 washer 127.0.0.32"}));
    ASSERT_EQ(f.notes.size(), 3);
    EXPECT_TRUE(f.notes[0].startsWith("S4 Old One: numbered 100 or more"));
    EXPECT_TRUE(f.notes[1].startsWith("S5: address 127.0.0.21 is already taken"));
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

TEST(Plant, a_machine_that_took_its_work_order_before_the_plant_came_up_is_that_far_into_its_cycle) {
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    const QDateTime origin(QDate(2026, 12, 14), QTime(10, 0, 0), Qt::UTC);
    plant.Set_Calendar_Origin(origin);
    Machine_Timing timing;
    timing.First_Start = -60;
    timing.Cycle_Seconds = 100;
    timing.First_Work_Order = 41;  // a plant run before numbered 40 work orders
    auto owned = std::make_unique<QD_Sterilizer_Model>("S1", "QD One", 3, true, timing, "127.0.0.2");
    QD_Sterilizer_Model& qd = *owned;
    plant.Add(std::move(owned), "0456");

    EXPECT_EQ(qd.State(), Cycle_State::Running);
    EXPECT_DOUBLE_EQ(qd.Elapsed(), 60);
    EXPECT_EQ(qd.Order().Number, 41);
    EXPECT_EQ(qd.Factory_Number(), "0456");
    // The machine's cycle counters go on from the run before: nothing is pending for the host.
    EXPECT_EQ(qd.Peek({0, kQD_Finished_Register}), 40);
    EXPECT_EQ(qd.Peek({0, kQD_Acknowledged_Register}), 40);

    clock.Advance(40);
    plant.Update();
    EXPECT_EQ(qd.Peek({0, kQD_Finished_Register}), 41);
    const Sterilizer_Cycle& cycle = qd.Last_Cycle();
    EXPECT_EQ(cycle.Start, origin.addSecs(-60));
    EXPECT_EQ(cycle.End, origin.addSecs(40));
    EXPECT_EQ(cycle.Samples.size(), 100u);  // every second of it, also those before the plant came up
}

TEST(Plant, a_fault_on_writes_lets_the_reads_pass_and_hits_the_write_counted) {
    Plant_Fixture f;
    f.Step(15);
    ASSERT_EQ(f.plant.Control("fault S3 drop-write 2", &f.clock), "ok");
    QD_Sterilizer_Model& qd = *f.plant.Find_QD("127.0.0.2");
    const auto answer = [&](bool write) {
        return write ? qd.Write_Registers(kQD_Unit, kQD_Acknowledged_Register, {0}).How
                     : qd.Read_Registers(kQD_Unit, 3201, 10).How;
    };
    EXPECT_EQ(answer(false), Delivery::Now);
    EXPECT_EQ(answer(true), Delivery::Now);
    EXPECT_EQ(answer(false), Delivery::Now);
    EXPECT_EQ(answer(true), Delivery::Drop);
    EXPECT_EQ(answer(true), Delivery::Now);
    EXPECT_EQ(f.plant.Control("fault S3 melt-write 1", &f.clock), "error unknown fault melt-write");
}

TEST(Plant, a_network_attached_machine_counts_on_after_the_cycles_already_in_the_archive) {
    const struct {
        int first_work_order;
        QStringList archived;
        int counted;
    } cases[] = {
        {1, {}, 0},
        // A kept folder: the earlier run's cycles (any letter case) and generated ones far above.
        {1, {"ZZ045600003.QD", "zz045650012.qd", "ZZ045600100.LAV", "ZZ099960000.QD", "ZZ04560012x.QD"}, 50012},
        {1001, {"ZZ045600007.QD"}, 1000},
    };
    for (const auto& c : cases) {
        Temp_App_Dir dir;
        dir.Write_Lines("QUENVAR.INI", {"[Commesse Directory]", dir.Path("archive"), "[Machines Configuration]",
                                        "COM2,9600", "QD One,3,127.0.0.2,1,0456,QD"});
        for (const QString& name : c.archived) dir.Write("archive/" + name, "x");
        ASSERT_EQ(Load_Settings(), 0);
        Stepped_Clock clock;
        Sim_Plant plant(clock);
        Machine_Timing timing;
        timing.First_Start = -90;
        timing.Cycle_Seconds = 100;
        timing.First_Work_Order = c.first_work_order;
        QStringList notes;
        plant.Build_From_Settings(timing, 0, notes);
        QD_Sterilizer_Model& qd = *plant.Find_QD("127.0.0.2");
        EXPECT_EQ(qd.Peek({0, kQD_Finished_Register}), c.counted) << c.archived.join(' ').toStdString();
        EXPECT_EQ(qd.Peek({0, kQD_Acknowledged_Register}), c.counted);
        clock.Advance(20);
        plant.Update();
        // Its cycle under way at the start is the first one with a new number.
        EXPECT_EQ(qd.Peek({0, kQD_Finished_Register}), c.counted + 1);
    }
}

TEST(Plant, a_washer_runs_its_pumps_at_pressures_within_the_scales_of_its_views) {
    Plant_Fixture f;
    f.Step(10 + 100 + 1);
    const auto* washer = dynamic_cast<const Washer_Model*>(f.plant.Find("W2"));
    ASSERT_NE(washer, nullptr);
    ASSERT_FALSE(washer->Last_Cycle().Samples.empty());
    bool pumped = false;
    for (const Washer_Live& sample : washer->Last_Cycle().Samples)
        for (const double word : {sample.Impeller_Pressure, sample.Basket_Pressure}) {
            // The live gauges read the word on 0 to 150, the cycle viewer word / 100 bar on 0 to 10.
            EXPECT_GE(word, 0);
            EXPECT_LE(word, 150);
            pumped = pumped || word > 0;
        }
    EXPECT_TRUE(pumped);
}

TEST(Plant, the_network_attached_machine_logs_the_hosts_reset_only_when_3269_is_written) {
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    Machine_Timing timing;
    timing.First_Start = 0;
    timing.Cycle_Seconds = 20;
    timing.Idle_Seconds = 5;
    auto owned = std::make_unique<QD_Sterilizer_Model>("S1", "QD One", 3, true, timing, "127.0.0.2");
    QD_Sterilizer_Model& qd = *owned;
    plant.Add(std::move(owned), "0456");
    const QString reset = QStringLiteral("the host has reset the finished event");

    // Cycles finish one after the other with no host about: the machine never waits, and no reset is seen.
    QStringList events;
    for (int second = 0; second < 120; ++second) {
        clock.Advance(1);
        plant.Update();
        events += qd.Take_Events();
    }
    ASSERT_GE(qd.Peek({0, kQD_Finished_Register}).value_or(0), 2);
    EXPECT_EQ(events.filter(QStringLiteral("finished")).size(), qd.Finished_Cycles());
    EXPECT_FALSE(events.contains(reset)) << events.join(u'\n').toStdString();

    // The host writes 3269: that is its acknowledgement, logged once; a refused write is none.
    ASSERT_EQ(qd.Write_Registers(kQD_Unit, kQD_Acknowledged_Register, {1}).Status, 0);
    EXPECT_EQ(qd.Take_Events(), QStringList{reset});
    EXPECT_NE(qd.Write_Registers(kQD_Unit, kQD_Finished_Register, {1}).Status, 0);
    EXPECT_TRUE(qd.Take_Events().isEmpty());
}

}  // namespace plant_test
