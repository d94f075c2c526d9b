#include "core/links/link_busy.h"

bool Panel_Link_Busy = false;

void Reset_Link_Busy() { Panel_Link_Busy = false; }
