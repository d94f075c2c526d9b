#pragma once
// A plant built from test settings, on a stepped clock, with the three links served in-process.

#include <QStringList>
#include <memory>

#include "core/links/pcd_channel.h"
#include "sim/in_process_links.h"
#include "sim/plant.h"
#include "support/temp_app_dir.h"

class Plant_Fixture {
public:
    // Settings: S1 PCD station 5 on COM2, S2 panel sterilizer 127.0.0.21, S3 network-attached
    // 127.0.0.2, W1 washer 127.0.0.31 (factor 0.1), W2 washer 127.0.0.32 without handshake, plus
    // `extra_sterilizers` after S3, and `extra_sections` at the end. First work order at 10 s,
    // cycles of 100 s, 20 s idle.
    explicit Plant_Fixture(const QStringList& extra_sterilizers = {}, const QStringList& extra_sections = {});

    void Step(double seconds) {
        clock.Advance(seconds);
        plant.Update();
    }
    // The PCD sterilizer's channel: COM2, station 5, port opened.
    void Open_Saia();

    Temp_App_Dir dir;
    Stepped_Clock clock;
    Sim_Plant plant{clock};
    QStringList notes;
    Sim_Saia_Transport saia{plant};
    Sim_Panel_Transport panel{plant};
    Sim_Modbus_Transport modbus{plant};

private:
    std::unique_ptr<Scoped_Saia_Transport> saia_scope_;
    std::unique_ptr<Scoped_Panel_Transport> panel_scope_;
    std::unique_ptr<Scoped_Modbus_Transport> modbus_scope_;
};
