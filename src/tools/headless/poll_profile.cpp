/*
 * Times how long each polling tick holds the window and holds those times against limits derived
 * from the link time-out. Listening_Polling_Window and Listening_Saia_Line pass every call on to
 * the inner object and report to Poll_Profile along the way: a machine's notices become
 * Machine_Polled, a timer switched off becomes Timer_Paused, and each Send or Receive adds bytes
 * to the line use of the current part and of the whole tick. Begin_Tick and End_Tick must bracket
 * each tick. Requirement_Problems and Report read the collected Poll_Figures, and each figure is
 * allowed its own line time on top of its limit.
 */
#include "tools/headless/poll_profile.h"

#include "core/settings/machine_tables.h"

// The first sample always sets the longest, even when it takes 0 ms, because Max_Ms starts at 0
// and would otherwise never take its machine and time.
void Poll_Figures::Add(double ms, const QString& machine, double at, double line_ms) {
    ++Count;
    Total_Ms += ms;
    All_Ms.push_back(ms);
    All_Line_Ms.push_back(line_ms);
    if (Count == 1 || ms > Max_Ms) {
        Max_Ms = ms;
        Max_Machine = machine;
        Max_At = at;
    }
}

// Each sample is allowed its own line time on top of the limit. For example, with a limit of 1500
// ms, a 1600 ms poll that spent 200 ms on the line is not counted, since 1600 is not above 1700.
int Poll_Figures::Count_Over(double limit_ms) const {
    int over = 0;
    for (size_t i = 0; i < All_Ms.size(); ++i)
        if (All_Ms[i] > limit_ms + All_Line_Ms[i]) ++over;
    return over;
}

// On a change of speed, everything so far is folded into earlier_ms_ and the byte count restarts.
// The turn-arounds are subtracted because Ms() adds one for every exchange again. With 2
// exchanges, earlier_ms_ becomes the time so far minus 20 ms.
void Line_Use::Add(int baud, qint64 bytes) {
    if (baud != baud_) {
        earlier_ms_ = Ms() - exchanges_ * kStation_Turn_Around_Ms;
        baud_ = baud;
        bytes_ = 0;
    }
    bytes_ += bytes;
}

// Only requests add an exchange, so a reply heard in several pieces adds its bytes without adding
// extra turn-arounds.
void Line_Use::Request_Sent(int baud, qint64 bytes) {
    Add(baud, bytes);
    ++exchanges_;
}

void Line_Use::Reply_Heard(int baud, qint64 bytes) { Add(baud, bytes); }

// Ms() is the earlier speeds' time, plus the current speed's bytes on the line, plus 10 ms per
// exchange. Three exchanges therefore add 30 ms.
double Line_Use::Ms() const {
    return earlier_ms_ + static_cast<double>(Sbus_Line_Time(baud_, bytes_).count()) + exchanges_ * kStation_Turn_Around_Ms;
}

// The returned string is the key of live_, and Poll_Limit_Ms gives the larger factor only to "PCD
// sterilizer". A sterilizer number out of range is reported as plain "sterilizer".
QString Polled_Kind(Machine_Family family, int machine) {
    if (family == Machine_Family::Washers) return QStringLiteral("washer");
    if (machine < 1 || machine > Sterilizer_Count) return QStringLiteral("sterilizer");
    switch (Sterilizers[machine].Kind) {
        case Kind_PCD: return QStringLiteral("PCD sterilizer");
        case Kind_Hakko: return QStringLiteral("panel sterilizer");
        case Kind_QD: return QStringLiteral("network-attached sterilizer");
        default: return QStringLiteral("sterilizer");
    }
}

// Returns an empty name for a machine number outside 1 to its family's count.
QString Polled_Name(Machine_Family family, int machine) {
    if (family == Machine_Family::Washers)
        return machine >= 1 && machine <= Washer_Count ? Washers[machine].Name : QString();
    return machine >= 1 && machine <= Sterilizer_Count ? Sterilizers[machine].Name : QString();
}

Poll_Profile::Poll_Profile() : run_start_(Clock::now()) {}

double Poll_Profile::Ms_Since(Clock::time_point from) const {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Poll_Profile::Run_Seconds() const { return Ms_Since(run_start_) / 1000.0; }

// Only the outermost call starts timing. An inner call still raises depth_, so that the matching
// End_Tick only lowers it again, and it is counted in nested_.
void Poll_Profile::Begin_Tick() {
    if (depth_++ > 0) {
        ++nested_;
        return;
    }
    tick_start_ = part_start_ = Clock::now();
    part_paused_ = false;
    last_machine_.clear();
    // Both line uses start empty for the tick. part_line_ is emptied again at every part boundary,
    // while tick_line_ runs for the whole tick.
    part_line_ = tick_line_ = Line_Use();
}

// A part in which the timer was paused goes to hand_overs_, under the machine noticed before it.
// An unpaused part goes to live_, under the kind of the machine whose notice ends it. An unpaused
// part with no ending machine is dropped, and the next part starts now.
void Poll_Profile::Close_Part(const QString& ending_machine, Machine_Family family, int machine) {
    const double ms = Ms_Since(part_start_);
    if (part_paused_) {
        // The hand-over of the machine noticed before (or, with none, of the one ending the part).
        hand_overs_.Add(ms, last_machine_.isEmpty() ? ending_machine : last_machine_, Run_Seconds(), part_line_.Ms());
    } else if (!ending_machine.isEmpty()) {
        live_[Polled_Kind(family, machine)].Add(ms, ending_machine, Run_Seconds(), part_line_.Ms());
    }
    part_start_ = Clock::now();
    part_paused_ = false;
    part_line_ = Line_Use();
}

void Poll_Profile::Machine_Polled(Machine_Family family, int machine) {
    // Only notices at depth 1 cut parts. Notices outside any tick or inside a nested tick are
    // passed over.
    if (depth_ != 1) return;
    const QString name = Polled_Name(family, machine);
    Close_Part(name, family, machine);
    last_machine_ = name;
}

void Poll_Profile::Timer_Paused() {
    // A pause outside a tick is ignored.
    if (depth_ > 0) part_paused_ = true;
}

// The same request counts for both the current part and the tick.
void Poll_Profile::Request_Sent(int baud, qint64 bytes) {
    part_line_.Request_Sent(baud, bytes);
    tick_line_.Request_Sent(baud, bytes);
}

void Poll_Profile::Reply_Heard(int baud, qint64 bytes) {
    part_line_.Reply_Heard(baud, bytes);
    tick_line_.Reply_Heard(baud, bytes);
}

void Poll_Profile::End_Tick() {
    // A nested End_Tick only lowers the depth and records nothing.
    if (--depth_ > 0) return;
    // What follows the last notice: that machine's work-order events, if any paused the timer.
    if (part_paused_) Close_Part(QString(), Machine_Family::Sterilizers, 0);
    // The tick is credited to the last machine noticed, or to an empty name if none was noticed.
    // An unpaused remainder after the last notice is counted only here.
    ticks_.Add(Ms_Since(tick_start_), last_machine_, Run_Seconds(), tick_line_.Ms());
}

// With a 1000 ms link time-out, a PCD poll may take 2500 ms and any other kind 1500 ms.
double Poll_Limit_Ms(int link_time_out_ms, const QString& kind) {
    return (kind == QLatin1String("PCD sterilizer") ? 2.5 : 1.5) * link_time_out_ms;
}

// With a 1000 ms link time-out, a tick may take 2500 + 1500 = 4000 ms.
double Tick_Limit_Ms(int link_time_out_ms) {
    return Poll_Limit_Ms(link_time_out_ms, QStringLiteral("PCD sterilizer")) + Poll_Limit_Ms(link_time_out_ms, QString());
}

// Gives one line per kind that has any sample over its limit, and one more line when whole ticks
// ran over.
QStringList Poll_Profile::Requirement_Problems(int link_time_out_ms) const {
    QStringList problems;
    for (const auto& [kind, figures] : live_)
        if (const double limit = Poll_Limit_Ms(link_time_out_ms, kind); figures.Count_Over(limit) > 0)
            problems << QStringLiteral("REQUIREMENT NOT HELD: %1 live polls of a %2 held the window longer than "
                                       "%3 ms and the line time of what they read (longest %4 ms, %5)")
                            .arg(QString::number(figures.Count_Over(limit)), kind, QString::number(limit, 'f', 0),
                                 QString::number(figures.Max_Ms, 'f', 1), figures.Max_Machine);
    if (const int n = ticks_.Count_Over(Tick_Limit_Ms(link_time_out_ms)); n > 0)
        problems << QStringLiteral("REQUIREMENT NOT HELD: %1 ticks held the window longer than %2 ms and the line "
                                   "time of what they read (longest %3 ms)")
                        .arg(n)
                        .arg(Tick_Limit_Ms(link_time_out_ms), 0, 'f', 0)
                        .arg(ticks_.Max_Ms, 0, 'f', 1);
    return problems;
}

// Row pads the name to 40 characters, left-aligned by the negative width, the count to 6, and the
// mean and longest to 9 with two decimals each.
QStringList Poll_Profile::Report(int link_time_out_ms) const {
    QStringList lines;
    const auto Row = [](const QString& what, const Poll_Figures& f) {
        return QStringLiteral("  %1 %2 %3 %4   %5")
            .arg(what, -40)
            .arg(f.Count, 6)
            .arg(f.Mean_Ms(), 9, 'f', 2)
            .arg(f.Max_Ms, 9, 'f', 2)
            .arg(f.Count > 0 ? QStringLiteral("%1 at %2 s").arg(f.Max_Machine, QString::number(f.Max_At, 'f', 1)) : QString());
    };
    lines << QStringLiteral("profile: how long the polling holds the window (link time-out %1 ms)").arg(link_time_out_ms);
    lines << QStringLiteral("  %1  count   mean ms    max ms   longest").arg(QString(), -40);
    for (const auto& [kind, figures] : live_)
        lines << Row(QStringLiteral("live poll, ") + kind, figures);
    lines << Row(QStringLiteral("hand-over or work-order event"), hand_overs_);
    lines << Row(QStringLiteral("whole tick"), ticks_);
    if (nested_ > 0) lines << QStringLiteral("  ticks started inside another tick: %1").arg(nested_);
    int over = 0;
    // This count uses the bare link time-out, without the 1.5 or 2.5 factor, but each poll still
    // gets its own line time on top.
    for (const auto& [kind, figures] : live_) over += figures.Count_Over(link_time_out_ms);
    lines << QStringLiteral("  live polls longer than the link time-out: %1").arg(over);
    const QStringList problems = Requirement_Problems(link_time_out_ms);
    for (const QString& problem : problems) lines << QStringLiteral("  ") + problem;
    // The requirement-held line appears only when there are no problems and at least one live poll
    // was recorded.
    if (problems.isEmpty() && !live_.empty())
        lines << QStringLiteral("  %1 (live polls up to %2 ms, PCD polls up to %3 ms, ticks up to %4 ms)")
                     .arg(QLatin1String(kRequirement_Held))
                     .arg(Poll_Limit_Ms(link_time_out_ms, QString()), 0, 'f', 0)
                     .arg(Poll_Limit_Ms(link_time_out_ms, QStringLiteral("PCD sterilizer")), 0, 'f', 0)
                     .arg(Tick_Limit_Ms(link_time_out_ms), 0, 'f', 0);
    return lines;
}

// Remembers each port's speed so that Send and Receive can report their bytes at that speed. Baud
// gives 0 for a port never opened.
int32_t Listening_Saia_Line::Open(int32_t port_index, int baud) {
    bauds_[port_index] = baud;
    return inner_.Open(port_index, baud);
}

int Listening_Saia_Line::Baud(int32_t port_index) const {
    const auto found = bauds_.find(port_index);
    return found == bauds_.end() ? 0 : found->second;
}

int32_t Listening_Saia_Line::Send(int32_t port_index, const QByteArray& bytes, Clock::time_point deadline) {
    profile_.Request_Sent(Baud(port_index), bytes.size());
    return inner_.Send(port_index, bytes, deadline);
}

// The reply is reported after the inner receive returns, so an empty receive adds no bytes.
QByteArray Listening_Saia_Line::Receive(int32_t port_index, Clock::time_point deadline) {
    QByteArray bytes = inner_.Receive(port_index, deadline);
    profile_.Reply_Heard(Baud(port_index), bytes.size());
    return bytes;
}

// Only switching the timer off is reported, and it is reported before the inner window acts on it.
void Listening_Polling_Window::Set_Polling_Timer(bool on) {
    if (!on) profile_.Timer_Paused();
    inner_.Set_Polling_Timer(on);
}

// The profile closes the part before the listener and the inner window handle the notice, so their
// time falls into the following part.
void Listening_Polling_Window::Notify_Views(Machine_Family family, int machine, const QString& name) {
    profile_.Machine_Polled(family, machine);
    if (On_Machine_Polled) On_Machine_Polled(family, machine);
    inner_.Notify_Views(family, machine, name);
}
