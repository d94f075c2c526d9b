#pragma once
// The time the simulated machines run on, in seconds: the wall clock for a demo, or a clock that
// only moves when a test steps it.

#include <chrono>

class Sim_Clock {
public:
    virtual ~Sim_Clock() = default;
    virtual double Now() const = 0;
};

class Demo_Clock final : public Sim_Clock {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class Stepped_Clock final : public Sim_Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) {
        if (seconds > 0) now_ += seconds;
    }

private:
    double now_ = 0;
};
