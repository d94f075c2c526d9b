#pragma once
// Set while a panel exchange is under way (a whole panel poll, a panel word write, a manual query
// of a panel machine). While it is set, ticks skip the panel machines, the live windows ignore their
// download command and the main window refuses to close.

extern bool Panel_Link_Busy;

void Reset_Link_Busy();
