#include <gtest/gtest.h>

#include <QFile>

#include "platform/sim_process.h"

namespace sim_start_test {

TEST(SimStart, a_second_simulator_on_the_same_sockets_refuses_to_start) {
    Temp_App_Dir dir;
    Write_Plant_Settings(dir);
    Sim_Process first(dir);
    ASSERT_TRUE(first.Ready()) << first.Output().toStdString();
    Temp_App_Dir other;
    other.Write("QUENVAR.INI", dir.Read("QUENVAR.INI"));
    Sim_Process second(other, dir.Path("sock"));
    EXPECT_FALSE(second.Ready());
    EXPECT_TRUE(second.Output().contains("another simulator already serves")) << second.Output().toStdString();
    EXPECT_EQ(first.Control("now"), "ok 0");
}

TEST(SimStart, a_socket_folder_that_is_a_link_is_refused) {
    Temp_App_Dir dir;
    Write_Plant_Settings(dir);
    QDir().mkpath(dir.Path("elsewhere"));
    ASSERT_TRUE(QFile::link(dir.Path("elsewhere"), dir.Path("sock")));
    Sim_Process sim(dir);
    EXPECT_FALSE(sim.Ready());
    EXPECT_TRUE(sim.Output().contains("is not a folder of this user")) << sim.Output().toStdString();
}

TEST(SimStart, without_a_settings_file_it_ends_with_its_reason) {
    Temp_App_Dir dir;
    Sim_Process sim(dir);
    EXPECT_FALSE(sim.Ready());
    EXPECT_TRUE(sim.Output().contains("No QUENVAR.INI in")) << sim.Output().toStdString();
}

}  // namespace sim_start_test
