/*
 * Runs a private copy of the plant on a stepped clock, one plant second per step, and stores each
 * machine's last cycle record whenever its finished count grows, keyed by machine id and
 * work-order code.
 */
#include "expected_cycles.h"

#include "core/settings/machine_tables.h"
#include "sim/panel_sterilizer_model.h"

namespace {

// One day of plant time; the loop stops here even if some machine never reaches the requested
// count.
constexpr double kMax_Plant_Seconds = 86400;

}  // namespace

Expected_Cycles::Expected_Cycles(const Machine_Timing& timing, double stagger, int cycles) {
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    QStringList notes;
    plant.Build_Unattended(timing, stagger, notes);

    std::map<QString, int> seen;
    for (double t = 0; t < kMax_Plant_Seconds; ++t) {
        bool done = true;
        for (const auto& machine : plant.Machines()) {
            // operator[] starts each newly seen machine at zero finished cycles.
            int& count = seen[machine->Id()];
            if (machine->Finished_Cycles() > count) {
                count = machine->Finished_Cycles();
                const auto key = std::make_pair(machine->Id(), machine->Order().Code);
                if (auto* pcd = dynamic_cast<Pcd_Sterilizer_Model*>(machine.get()))
                    sterilizers_[key] = pcd->Last_Cycle();
                else if (auto* panel = dynamic_cast<Panel_Sterilizer_Model*>(machine.get()))
                    sterilizers_[key] = panel->Last_Cycle();
                else if (auto* qd = dynamic_cast<QD_Sterilizer_Model*>(machine.get()))
                    sterilizers_[key] = qd->Last_Cycle();
                else if (auto* washer = dynamic_cast<Washer_Model*>(machine.get()))
                    washers_[key] = washer->Last_Cycle();
            }
            // All machines must reach `cycles`; with cycles 4, one machine at 3 keeps the clock
            // running.
            done = done && count >= cycles;
        }
        // Checked before advancing, so no further second is simulated once every count is reached.
        if (done) break;
        clock.Advance(1);
        plant.Update();
    }
}

// Returns nullptr when no cycle was recorded for that id and code pair.
const Sterilizer_Cycle* Expected_Cycles::Sterilizer(const QString& id, const QString& code) const {
    const auto found = sterilizers_.find({id, code});
    return found == sterilizers_.end() ? nullptr : &found->second;
}

const Washer_Cycle* Expected_Cycles::Washer(const QString& id, const QString& code) const {
    const auto found = washers_.find({id, code});
    return found == washers_.end() ? nullptr : &found->second;
}
