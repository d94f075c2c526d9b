#pragma once
// Which controller exchanges are under way. Panel_Link_Busy is set while a panel exchange runs (a
// whole panel poll, a panel word write, a manual query of a panel machine): ticks then skip the
// panel machines and the live windows ignore their download command. Any exchange at all (every
// poll, word write or query of any link) also counts in Link_Exchange_Busy, which keeps the main
// window from closing and tearing down a link that a modal box of that exchange still waits on.
//
// Both are held by scope guards, so every way out of an exchange, early returns included, puts
// them back.

extern bool Panel_Link_Busy;

// True while any link exchange, or a panel exchange, is under way.
bool Link_Exchange_Busy();

// Sets Panel_Link_Busy for its lifetime and puts back the value it found (so a word write inside
// a panel poll leaves the flag set for the rest of the poll).
class Panel_Busy_Scope {
public:
    Panel_Busy_Scope();
    ~Panel_Busy_Scope();
    Panel_Busy_Scope(const Panel_Busy_Scope&) = delete;
    Panel_Busy_Scope& operator=(const Panel_Busy_Scope&) = delete;

private:
    bool kept_;
};

// Counts one exchange of any link for its lifetime.
class Link_Exchange_Scope {
public:
    Link_Exchange_Scope();
    ~Link_Exchange_Scope();
    Link_Exchange_Scope(const Link_Exchange_Scope&) = delete;
    Link_Exchange_Scope& operator=(const Link_Exchange_Scope&) = delete;
};

void Reset_Link_Busy();
