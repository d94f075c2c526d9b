#pragma once
// The header block that opens the washer event list and consumption table: the page header, a
// title, and a ruled box with the cycle's identification at the left, the work order's Code 39
// bars at the right and the disinfection values and verdict under them.

#include <QString>

#include "core/viewers/washing_report.h"

class Print_Surface;

// Prints the block on the current page of a surface set up by Setup_Printer_Page and advances the
// shared progress window twice. Leaves the position 15 mm under the block's last row, the font
// "Arial" 11 not bold and the line width 15 dots.
void Print_Washing_Header(Print_Surface& page, const Washing_Report& report, const QString& machine_cycle_number,
                          const QString& title);
