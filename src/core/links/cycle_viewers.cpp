/*
 * Keeps the installed viewers as a plain pointer that is only stored and cleared here, never
 * deleted.
 */
#include "core/links/cycle_viewers.h"

namespace {
Cycle_Viewers* installed = nullptr;
}

Cycle_Viewers* Active_Cycle_Viewers() { return installed; }

void Set_Cycle_Viewers(Cycle_Viewers* viewers) { installed = viewers; }

void Reset_Cycle_Viewers() { installed = nullptr; }
