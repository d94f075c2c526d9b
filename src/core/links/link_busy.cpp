/*
 * Holds Panel_Link_Busy and a count of open exchanges, changed only by the two guards and
 * Reset_Link_Busy; a guard ending after a reset never drives the count below zero.
 */
#include "core/links/link_busy.h"

bool Panel_Link_Busy = false;

namespace {
int exchanges_under_way = 0;
}

bool Link_Exchange_Busy() { return Panel_Link_Busy || exchanges_under_way > 0; }

Panel_Busy_Scope::Panel_Busy_Scope() : kept_(Panel_Link_Busy) { Panel_Link_Busy = true; }

Panel_Busy_Scope::~Panel_Busy_Scope() { Panel_Link_Busy = kept_; }

Link_Exchange_Scope::Link_Exchange_Scope() { ++exchanges_under_way; }

Link_Exchange_Scope::~Link_Exchange_Scope() {
    if (exchanges_under_way > 0) --exchanges_under_way;
}

void Reset_Link_Busy() {
    Panel_Link_Busy = false;
    exchanges_under_way = 0;
}
