#pragma once
// A panel sterilizer ("STANDARD"): the 43-word live block, and in area 2 the count words, the
// sample store from 100000 and the header and event store from 220200, which hold the last cycle
// that finished until the next one finishes.

#include "sim/panel_machine_model.h"
#include "sim/sterilizer_cycle.h"

class Panel_Sterilizer_Model final : public Panel_Machine_Model {
public:
    Panel_Sterilizer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing,
                           QString ip_address);

    QString Kind_Name() const override { return QStringLiteral("panel sterilizer"); }
    const Sterilizer_Cycle& Last_Cycle() const { return last_cycle_; }
    // The sterilizing temperatures of its programs, which its plateaus hold.
    void Set_Program_Temperatures(Program_Temperatures programs) { programs_ = std::move(programs); }
    // Puts a cycle into the store as if the machine had just run it (tests give exact values).
    void Store_Cycle(const Sterilizer_Cycle& cycle);

protected:
    void On_Accepted() override;
    void On_Second() override;
    void On_Finished(bool ok) override;

private:
    Program_Temperatures programs_;
    Sterilizer_Cycle running_;
    Sterilizer_Cycle last_cycle_;
};
