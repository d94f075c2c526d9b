// Random roads: a seed picks the plant, the poll turn, the faults the road meets and how often,
// how each cycle's files come out, and how the person answers.

#include <algorithm>
#include <memory>

#include "core/links/qd_roads/road.h"

namespace {

// Returns a value from low to high inclusive, taking one draw from the engine per call, so every
// call shifts all later draws of that engine. For example, Between(r, 0, 3) gives 0, 1, 2 or 3,
// and Between(r, 5, 5) always gives 5.
int64_t Between(std::mt19937_64& random, int64_t low, int64_t high) {
    return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
}
// Returns true with probability p. Since the uniform draw lies in [0, 1), p of 0 never succeeds
// and p of 1 or more always does.
bool Chance(std::mt19937_64& random, double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }

// Seconds of an outage: mostly short, sometimes hours.
int64_t Outage(std::mt19937_64& random) {
    // Each of the four bands is picked with odds of one in four. Band 3, for example, gives
    // between 3600 and 10800 seconds.
    switch (Between(random, 0, 3)) {
        case 0: return Between(random, 1, 30);
        case 1: return Between(random, 30, 600);
        case 2: return Between(random, 600, 3600);
        default: return Between(random, 3600, 3 * 3600);
    }
}

// The director's random acts. Acts is their count and sizes per_second, and the rate draws are
// made in this order.
enum Act {
    Stop,
    Kill_Write,
    Kill_Read,
    Counter_Restart,
    Set_Back,
    Jump,
    Acknowledged_Back,
    Acknowledged_Lost,
    Refuse,
    Lose_Write,
    Machine_Restart,
    Backup_Restored,
    Share_Away,
    Link_Away,
    Request,
    Acts
};

// State shared through a shared_ptr by the director and the plan and answer callbacks it installs.
// planned makes the setup run only on the first call.
struct Director_State {
    // The chance of each act in any one simulated second. A rate of 1.8 per hour is stored as 1.8
    // / 3600, which is 0.0005. A rate of 0 means the act is off.
    double per_second[Acts] = {};
    double file_faults = 0;  // the share of cycles whose files come out unusually
    // Chooses one of the four branches of Answer_Policy, from 0 to 3.
    int answer_mode = 0;
    bool planned = false;
    // Acts added later, drawn from their own generator so that every road keeps the draws it made
    // before them: the PC's wall clock stepped, stops between the program's file writes.
    std::mt19937_64 later;
    // The per-second chances of a wall-clock step and of a kill at a file write. Both are drawn
    // from later, and 0 turns the act off.
    double wall_steps = 0, file_kills = 0;
};

// Seconds the wall clock steps, either way: from seconds to days.
int64_t Wall_Step(std::mt19937_64& random) {
    int64_t seconds = 0;
    switch (Between(random, 0, 3)) {
        case 0: seconds = Between(random, 1, 59); break;
        case 1: seconds = Between(random, 60, 3600); break;
        case 2: seconds = Between(random, 3600, 86400); break;
        default: seconds = Between(random, 86400, 5 * 86400); break;
    }
    // The sign is picked with even odds, so the clock steps back as often as forward.
    return Chance(random, 0.5) ? seconds : -seconds;
}

// With probability faults, one of ten cases shapes the cycle. Otherwise the plan is the default
// one, and with faults of 0 every cycle is plain. Cases 0 and 1 share a branch, as do 2 and 3, so
// those branches weigh 2 in 10.
QD_Sim_Cycle_Plan Random_Plan(std::mt19937_64& random, double faults) {
    QD_Sim_Cycle_Plan plan;
    if (!Chance(random, faults)) return plan;
    switch (Between(random, 0, 9)) {
        case 0:
        case 1: plan.Count_Delay = static_cast<int>(Between(random, 1, 110)); break;
        case 2:
        case 3: plan.Report_Delay = static_cast<int>(Between(random, 1, 180)); break;
        case 4: plan.Report_Delay = static_cast<int>(Between(random, 180, 1200)); break;
        case 5: plan.Cut_Seconds = static_cast<int>(Between(random, 5, 600)); break;
        case 6: plan.Samples_Delay = static_cast<int>(Between(random, 1, 400)); break;
        case 7: plan.Cut_Seconds = -1; break;
        // No_Report is drawn first, and Samples_Delay follows from it: 0 when there is no report,
        // -1 otherwise.
        case 8: plan.No_Report = Chance(random, 0.5); plan.Samples_Delay = plan.No_Report ? 0 : -1; break;
        default:
            plan.Count_Delay = static_cast<int>(Between(random, 1, 110));
            plan.Report_Delay = static_cast<int>(Between(random, 0, 60));
            break;
    }
    return plan;
}

}  // namespace

// The engine is seeded only from the seed, so calling this again for a seed rebuilds the same
// config. The tests do this to print it.
Road_Config Random_Road_Config(uint64_t seed) {
    std::mt19937_64 random(seed ^ 0x5bd1e995u);
    Road_Config config;
    config.Machines = Chance(random, 0.25) ? 2 : 1;
    switch (Between(random, 0, 2)) {
        case 0: config.Turn_Seconds = static_cast<int>(Between(random, 1, 10)); break;
        case 1: config.Turn_Seconds = static_cast<int>(Between(random, 10, 60)); break;
        default: config.Turn_Seconds = static_cast<int>(Between(random, 60, 130)); break;
    }
    config.Cycle_Seconds = static_cast<double>(Between(random, 60, 400));
    config.Idle_Seconds = static_cast<double>(Between(random, 5, 200));
    switch (Between(random, 0, 3)) {
        case 0:
        case 1: config.Start_Counter = static_cast<int>(Between(random, 0, 10)); break;
        case 2: config.Start_Counter = static_cast<int>(Between(random, 400, 6000)); break;
        // Starts within ten counts of 65535, so the counter wraps past 65536 early in the road.
        default: config.Start_Counter = static_cast<int>(Between(random, 65525, 65535)); break;
    }
    if (Chance(random, 0.25)) config.Leftovers = static_cast<int>(Between(random, 1, 4));
    if (Chance(random, 0.25)) config.Counted_Before_Start = static_cast<int>(Between(random, 1, 3));
    config.Seconds = Between(random, 1800, 4 * 3600);
    // Settling time is fixed, not drawn.
    config.Settle_Seconds = 2400;
    return config;
}

Road_Director Random_Road_Director(uint64_t seed) {
    auto state = std::make_shared<Director_State>();
    // Called once per simulated second. Setup draws come from engines seeded by the seed alone,
    // while the per-second acts draw from road.Random().
    return [state, seed](Road& road, int64_t second) {
        std::mt19937_64& random = road.Random();
        Director_State& d = *state;
        if (!d.planned) {
            d.planned = true;
            std::mt19937_64 plan(seed ^ 0x9e3779b97f4a7c15ull);
            for (double& rate : d.per_second)
                if (Chance(plan, 0.3)) rate = std::uniform_real_distribution<double>(0.3, 3)(plan) / 3600;
            const double faults[] = {0, 0.1, 0.3, 0.6};
            d.file_faults = faults[Between(plan, 0, 3)];
            d.answer_mode = static_cast<int>(Between(plan, 0, 3));
            for (size_t m = 0; m < static_cast<size_t>(road.Config().Machines); ++m)
                road.Plan_Cycles(m, [&road, state](uint16_t) { return Random_Plan(road.Random(), state->file_faults); });
            road.Answer_Policy = [&road, state](int& delay, int& choice, int choices) {
                std::mt19937_64& r = road.Random();
                switch (state->answer_mode) {
                    case 0: delay = 0; break;
                    case 1: delay = static_cast<int>(Between(r, 1, 1200)); break;
                    case 2: delay = -1; break;
                    default: delay = Chance(r, 0.3) ? -1 : static_cast<int>(Between(r, 0, 600)); break;
                }
                // max keeps the upper bound at least 0, so zero choices still yields choice 0.
                choice = static_cast<int>(Between(r, 0, std::max(choices, 1) - 1));
            };
            // About a third of the roads meet the later acts.
            d.later.seed(seed ^ 0xc2b2ae3d27d4eb4full);
            if (Chance(d.later, 1.0 / 3)) {
                const bool both = Chance(d.later, 0.4);
                // Of the roads picked, 40% get both acts, 30% get steps only and 30% get kills
                // only. No picked road is left with neither.
                const bool steps = both || Chance(d.later, 0.5);
                if (steps) d.wall_steps = std::uniform_real_distribution<double>(0.5, 4)(d.later) / 3600;
                if (both || !steps) d.file_kills = std::uniform_real_distribution<double>(0.5, 4)(d.later) / 3600;
            }
        }
        (void)second;
        const auto machines = static_cast<size_t>(road.Config().Machines);
        for (int act = 0; act < Acts; ++act) {
            // An act that is off is skipped before Chance runs, so it takes no draw from the
            // road's engine.
            if (d.per_second[act] == 0 || !Chance(random, d.per_second[act])) continue;
            const auto m = static_cast<size_t>(Between(random, 0, static_cast<int64_t>(machines) - 1));
            // Both counters are read before the act, so set-backs and jumps are measured from the
            // values seen this second.
            const int finished = road.Counter(m, 3268), acknowledged = road.Counter(m, 3269);
            switch (static_cast<Act>(act)) {
                case Stop: road.Stop_Program(Outage(random), Chance(random, 0.15), Chance(random, 0.1)); break;
                case Kill_Write: road.Kill_At_Write(Chance(random, 0.5)); break;
                case Kill_Read: road.Kill_At_Read(static_cast<int>(Between(random, 1, 30))); break;
                case Counter_Restart:
                    road.Set_Counter(m, 3268, 0);
                    if (Chance(random, 0.5)) road.Set_Counter(m, 3269, 0);
                    break;
                case Set_Back:
                    // Goes 1 to 15 below acknowledged, wrapping at 65536. For example,
                    // acknowledged 3 minus 10 gives (3 − 10 + 65536) % 65536 = 65529.
                    road.Set_Counter(m, 3268, (acknowledged - static_cast<int>(Between(random, 1, 15)) + 65536) % 65536);
                    break;
                // For example, 65530 plus 10 gives 65540 % 65536 = 4, which crosses the wrap.
                case Jump: road.Set_Counter(m, 3268, (finished + static_cast<int>(Between(random, 2, 30))) % 65536); break;
                case Acknowledged_Back:
                    road.Set_Counter(m, 3269, (acknowledged - static_cast<int>(Between(random, 1, 5)) + 65536) % 65536);
                    break;
                case Acknowledged_Lost: road.Set_Counter(m, 3269, 0); break;
                case Refuse: road.Refuse_Writes(m, Outage(random)); break;
                case Lose_Write: road.Lose_Next_Write(m); break;
                case Machine_Restart:
                    road.Empty_Share(m);
                    road.Set_Counter(m, 3268, 0);
                    road.Set_Counter(m, 3269, 0);
                    break;
                case Backup_Restored:
                    // Half the time the share is saved, and otherwise the last saved state is put
                    // back.
                    if (Chance(random, 0.5)) road.Snapshot_Share(m);
                    else road.Restore_Share(m);
                    break;
                case Share_Away: road.Share_Down(m, Outage(random)); break;
                case Link_Away: road.Link_Down(m, Outage(random)); break;
                case Request: road.Request(m); break;
                case Acts: break;
            }
        }
        // The later acts draw only from d.later, after the loop, so the road's own sequence of
        // draws is the same with or without them.
        if (d.wall_steps > 0 && Chance(d.later, d.wall_steps)) road.Step_Wall_Clock(Wall_Step(d.later));
        if (d.file_kills > 0 && Chance(d.later, d.file_kills)) {
            const auto what = static_cast<Road::Written_File>(Between(d.later, 0, 4));
            // Any takes a count from 1 to 40, and the other kinds take 1 to 3. after is drawn with
            // even odds and down from 1 to 120 seconds.
            const int nth = static_cast<int>(what == Road::Written_File::Any ? Between(d.later, 1, 40) : Between(d.later, 1, 3));
            const bool after = Chance(d.later, 0.5);
            const int64_t down = Between(d.later, 1, 120);
            road.Kill_At_File_Write(what, nth, after, down);
        }
    };
}
