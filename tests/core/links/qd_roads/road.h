#pragma once
// One road: network-attached sterilizers of the simulated plant polled by the real poll on a fake
// clock, while a director (random from a seed, or a fixed script) makes things happen to them, to
// their shares, to the link and to the program; the oracle judges every poll and the end.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "sim/qd_sterilizer_model.h"

struct Road_Config {
    int Machines = 1;
    int Turn_Seconds = 10;        // from one poll of a machine to its next
    double Cycle_Seconds = 100;   // the machines' cycles and the pauses between them
    double Idle_Seconds = 20;
    int Start_Counter = 0;        // both counters of every machine at the start
    int Leftovers = 0;            // cycles run before the program first reads the counters, then counted again
    int Counted_Before_Start = 0; // cycles counted, not acknowledged, when the program first reads them
    int64_t Seconds = 3600;       // the road, before it settles
    int64_t Settle_Seconds = 2400;
};

class Road;
// Acts on the road once a second (before the polls of that second).
using Road_Director = std::function<void(Road& road, int64_t second)>;

struct Road_Result {
    QStringList Findings;
    QStringList Kinds;
    int64_t Polls = 0;
    QString Story;  // what the director did, one line per act
};

class Road {
public:
    Road(const Road_Config& config, Road_Director director, uint64_t seed);
    ~Road();
    Road_Result Run();

    // What a director may do. `m` is the machine, from 0.
    int64_t Second() const { return second_; }
    std::mt19937_64& Random() { return random_; }
    const Road_Config& Config() const { return config_; }
    QD_Sterilizer_Model& Machine(size_t m);
    void Plan_Cycles(size_t m, std::function<QD_Sim_Cycle_Plan(uint16_t)> plan);
    void Set_Counter(size_t m, int reg, int value);
    int Counter(size_t m, int reg);
    void Stop_Program(int64_t seconds, bool lose_memory = false, bool damage_memory = false);
    void Start_Program();
    void Kill_At_Write(bool before_it_takes);
    void Kill_At_Read(int nth);
    // The program's own file writes, as the syncs show them: a replace is synced under its
    // temporary name before it takes and its folder synced after; an append is synced once taken.
    enum class Written_File { Any, Cycle_File, Report_Copy, Memory, Log };
    // A stop at the `nth` write of that kind from now, inside a poll, before it takes or after; the
    // program starts again `down_seconds` later.
    void Kill_At_File_Write(Written_File what, int nth, bool after_it_takes, int64_t down_seconds);
    // The PC's wall clock stepped by `seconds` (either way); the machines' clocks are not.
    void Step_Wall_Clock(int64_t seconds);
    void Share_Down(size_t m, int64_t seconds);
    void Link_Down(size_t m, int64_t seconds);
    void Link_Up(size_t m);
    void Refuse_Writes(size_t m, int64_t seconds);
    void Lose_Next_Write(size_t m);
    // The machine restarts and its share comes back empty.
    void Empty_Share(size_t m);
    void Snapshot_Share(size_t m);
    void Restore_Share(size_t m);
    void Request(size_t m);
    // When and how the person answers each new question: after `delay` seconds (below 0: never)
    // with `choice` (below 0: the last one, "give up").
    std::function<void(int& delay, int& choice, int choices)> Answer_Policy;
    void Note(const QString& act);
    bool Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Road_Config config_;
    Road_Director director_;
    std::mt19937_64 random_;
    int64_t second_ = 0;
};

// A random road from `seed`: its config and its director.
Road_Config Random_Road_Config(uint64_t seed);
Road_Director Random_Road_Director(uint64_t seed);
