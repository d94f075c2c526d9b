#pragma once
// The framed header block that opens the sterilizer cycle's own printouts: the title, the work
// order with its Code 39 bars, the machine, date, cycle and operator, and the sterilization plateau
// with the verdict.

#include <QString>

struct Cycle_Report;
class Print_Surface;

// Draws the block on the current page of a surface that is set up, in millimetres. Leaves the
// position 12 mm under the verdict line and the font "Arial" 9 bold; advances the shared progress
// window after the title and at the end.
void Print_Cycle_Header(Print_Surface& page, const Cycle_Report& report, const QString& title);
