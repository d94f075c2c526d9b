#pragma once
// Whether the program has been asked to stop (a signal: the PC shuts down, a service manager stops
// it). Work that reads machines one file after another ends between two reads once it is, so that
// the program does not outlast the time a shutdown gives it; a store already under way completes.
// The program installs the check of its stop signals; without one no stop is ever asked.

#include <functional>

void Set_Stop_Check(std::function<bool()> asked);
bool Stop_Asked();
