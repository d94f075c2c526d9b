#pragma once
// The two cycle viewer windows as the automatic printing reaches them: each Load makes a fresh
// window, reads the cycle into it hidden, and the print members print from that window. An
// operator's open viewer of the same name counts as loaded, so the printing closes it first.

// Installs the windows behind Active_Cycle_Viewers(); done once when the program is put together.
void Install_Cycle_Viewer_Windows();
