#pragma once
// A washer-disinfector's panel: the 47-word live block, and in area 2 the count words, the program
// table (from 2000 and from 60000), the sample store from 180000 and the header, event and
// consumption store from 230600.

#include <vector>

#include "sim/panel_machine_model.h"

struct Washer_Live {
    int Step = 0;          // 0-based step of the program
    int Cycle_Mode = 0;    // 2 while washing, 3 while disinfecting, 0 at rest
    double Tank_Temp = 0;  // degrees C
    double Tank_Temp_Set = 0;
    double Drying_Temp = 0;
    double Drying_Temp_Set = 0;
    double Boiler_Temp = 0;
    double Boiler_Temp_Set = 0;
    double Recorder_Temp = 0;
    int Impeller_Pressure = 0;
    int Basket_Pressure = 0;
    int Conductivity = 0;
    double A0 = 0;
    bool Alarm = false;
};

struct Washer_Cycle {
    Work_Order Order;
    bool Ok = true;
    std::vector<Washer_Live> Samples;
};

class Washer_Model final : public Panel_Machine_Model {
public:
    // `temperature_factor` is the settings' factor by which the host turns a temperature word into
    // degrees; the panel shows its temperatures in those units.
    Washer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing, QString ip_address,
                 double temperature_factor);

    QString Kind_Name() const override { return QStringLiteral("washer"); }
    const Washer_Cycle& Last_Cycle() const { return last_cycle_; }

protected:
    QString Make_Code(int work_order) const override;
    void On_Accepted() override;
    void On_Second() override;
    void On_Finished(bool ok) override;

private:
    Washer_Live Live_At(double fraction, bool running, bool fails) const;
    int32_t Temperature_Word(double degrees) const;

    double temperature_factor_;
    double a0_ = 0;
    Washer_Cycle running_;
    Washer_Cycle last_cycle_;
};
