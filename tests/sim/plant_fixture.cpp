#include "sim/plant_fixture.h"

#include <gtest/gtest.h>

#include "core/settings/settings.h"

Plant_Fixture::Plant_Fixture(const QStringList& extra_sterilizers, const QStringList& extra_sections) {
    QStringList lines{"[Commesse Directory]",       dir.Path("archive"),
                      "[Machines Configuration]",   "COM2,9600",
                      "PCD One,1,5,1,F001,PCD",     "Panel One,2,127.0.0.21,1,F002,STANDARD",
                      "QD One,3,127.0.0.2,1,0456,QD"};
    lines += extra_sterilizers;
    lines += QStringList{"[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,x,0.1",
                         "Washer Two,2,127.0.0.32,0,W002,x,0.5"};
    lines += extra_sections;
    dir.Write_Lines("QUENVAR.INI", lines);
    EXPECT_EQ(Load_Settings(), 0);
    Machine_Timing timing;
    timing.First_Start = 10;
    timing.Cycle_Seconds = 100;
    timing.Idle_Seconds = 20;
    plant.Build_From_Settings(timing, 0, notes);
    saia_scope_ = std::make_unique<Scoped_Saia_Transport>(saia);
    panel_scope_ = std::make_unique<Scoped_Panel_Transport>(panel);
    modbus_scope_ = std::make_unique<Scoped_Modbus_Transport>(modbus);
}

void Plant_Fixture::Open_Saia() {
    PCD_Link_Params.Port_Index = 1;
    PCD_Link_Params.Station = 5;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    ASSERT_EQ(PcdComOpen(PCD_Channel), 0);
}
