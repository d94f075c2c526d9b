#pragma once
// How long each polling tick holds the window. A tick polls at most one sterilizer and one washer;
// each poll sends its repaint notices right after its live half and before its work-order events,
// so the notices cut the tick into parts: the part that ends with a machine's notice is that
// machine's live poll, and a part in which the polling timer was switched off holds the hand-over
// (work-order event, download, reset) of the machine noticed before it. Such a part also holds the
// live half of the next machine of the tick, a few milliseconds at most.
//
// A poll or a download that reads much from a PCD line takes as long as its bytes take on that line,
// however healthy the line is: each part and each tick is held against its limit plus the line time
// of the exchanges it made.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "core/links/polling_window.h"
#include "platform/sbus_transport.h"

struct Poll_Figures {
    int Count = 0;
    double Total_Ms = 0;
    double Max_Ms = 0;
    QString Max_Machine;
    double Max_At = 0;  // seconds into the run
    std::vector<double> All_Ms;
    std::vector<double> All_Line_Ms;  // the line time of each one's exchanges
    void Add(double ms, const QString& machine, double at, double line_ms = 0);
    double Mean_Ms() const { return Count > 0 ? Total_Ms / Count : 0; }
    // How many took longer than `limit_ms` beside their own line time.
    int Count_Over(double limit_ms) const;
};

// What a station may take to turn round from the end of a request to the start of its reply.
inline constexpr double kStation_Turn_Around_Ms = 10;

// The time a part of a tick spent on the PCD lines: its requests' and replies' bytes at the line's
// speed, and one turn-around per exchange.
class Line_Use {
public:
    void Request_Sent(int baud, qint64 bytes);
    void Reply_Heard(int baud, qint64 bytes);
    double Ms() const;

private:
    void Add(int baud, qint64 bytes);
    double earlier_ms_ = 0;  // at other speeds
    int baud_ = 0;
    qint64 bytes_ = 0;
    int exchanges_ = 0;
};

class Poll_Profile {
public:
    Poll_Profile();

    void Begin_Tick();
    void End_Tick();
    // A machine's notices: its live half has ended.
    void Machine_Polled(Machine_Family family, int machine);
    // The polling timer was switched off.
    void Timer_Paused();
    // A request of `bytes` left for a PCD line at `baud`; a reply's bytes (or some of them) came in.
    void Request_Sent(int baud, qint64 bytes);
    void Reply_Heard(int baud, qint64 bytes);

    // Live polls by kind ("PCD sterilizer", "panel sterilizer", "network-attached sterilizer",
    // "washer"), hand-overs, and whole ticks.
    const std::map<QString, Poll_Figures>& Live_Polls() const { return live_; }
    const Poll_Figures& Hand_Overs() const { return hand_overs_; }
    const Poll_Figures& Ticks() const { return ticks_; }
    int Nested_Ticks() const { return nested_; }

    // Where the polling broke the requirement that a machine that does not answer costs the window
    // at most one link time-out per poll (a PCD poll two: it may first wait out the drain its line
    // owes after another station's failed exchange), beside the line time of what it read: one line
    // per kind of live poll that held it longer than Poll_Limit_Ms and its line time, and one for
    // whole ticks longer than Tick_Limit_Ms and theirs (a download's). None when it held.
    QStringList Requirement_Problems(int link_time_out_ms) const;

    // The figures as text lines, with the link time-out they are held against and the requirement.
    QStringList Report(int link_time_out_ms) const;

private:
    using Clock = std::chrono::steady_clock;
    double Ms_Since(Clock::time_point from) const;
    double Run_Seconds() const;
    void Close_Part(const QString& ending_machine, Machine_Family family, int machine);

    Clock::time_point run_start_;
    Clock::time_point tick_start_;
    Clock::time_point part_start_;
    int depth_ = 0;
    int nested_ = 0;
    bool part_paused_ = false;
    QString last_machine_;  // noticed earlier in this tick
    Line_Use part_line_;
    Line_Use tick_line_;
    std::map<QString, Poll_Figures> live_;
    Poll_Figures hand_overs_;
    Poll_Figures ticks_;
};

// The longest a poll of a machine of `kind` may hold the window: one link time-out, and half as
// much again for the poll's own work beside it (on a busy machine), still well short of a second
// time-out; a PCD poll one link time-out more, for the drain it may owe. When the polling timer
// fires again at once after a poll that ran over, the next PCD poll pays that drain; when the
// drain has passed by the next poll of the line, it costs nothing.
double Poll_Limit_Ms(int link_time_out_ms, const QString& kind);
// The longest a tick may: a sterilizer poll, which may be a PCD poll, and a washer poll.
double Tick_Limit_Ms(int link_time_out_ms);

// The line of the report that says the requirement held.
inline constexpr char kRequirement_Held[] =
    "requirement held: no poll held the window longer than one link time-out, a PCD poll two, beside "
    "the line time of what it read";

// The kind of a polled machine as the profile names it.
QString Polled_Kind(Machine_Family family, int machine);
// "Autoclave 3" or "Washer 1": the name in the machine's record.
QString Polled_Name(Machine_Family family, int machine);

// A PCD line with a listener in between: it passes every call on and tells the profile what went
// on the line and what came back, at the port's speed.
class Listening_Saia_Line final : public Saia_Line {
public:
    Listening_Saia_Line(Saia_Line& inner, Poll_Profile& profile) : inner_(inner), profile_(profile) {}
    int32_t Open(int32_t port_index, int baud) override;
    void Close(int32_t port_index) override { inner_.Close(port_index); }
    int32_t Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) override;
    QByteArray Receive(int32_t port_index, Clock::time_point deadline) override;
    bool Lost(int32_t port_index) const override { return inner_.Lost(port_index); }

private:
    int Baud(int32_t port_index) const;
    Saia_Line& inner_;
    Poll_Profile& profile_;
    std::map<int32_t, int> bauds_;
};

// The main window's polling side with a listener in between: it passes every call on and tells the
// profile (and whoever else listens) which machine was polled and when the timer was switched off.
class Listening_Polling_Window final : public Polling_Window {
public:
    Listening_Polling_Window(Polling_Window& inner, Poll_Profile& profile) : inner_(inner), profile_(profile) {}
    std::function<void(Machine_Family, int)> On_Machine_Polled;

    void Set_Machine_Menu(Machine_Family family, const std::vector<Machine_Menu_Entry>& entries,
                          bool button_enabled) override {
        inner_.Set_Machine_Menu(family, entries, button_enabled);
    }
    void Set_Lamp_Text(Machine_Family family, const QString& text) override { inner_.Set_Lamp_Text(family, text); }
    void Set_Lamp_Picture(Machine_Family family, Lamp_Picture picture) override {
        inner_.Set_Lamp_Picture(family, picture);
    }
    void Set_Polling_Interval(int milliseconds) override { inner_.Set_Polling_Interval(milliseconds); }
    void Set_Polling_Timer(bool on) override;
    void Notify_Views(Machine_Family family, int machine, const QString& name) override;

private:
    Polling_Window& inner_;
    Poll_Profile& profile_;
};
