#pragma once
// The washer consumption table on paper: the washer header block, a grey three-row column header
// and one ruled row per step of the cycle, going on over as many pages as the steps need.

#include <QString>
#include <vector>

#include "core/viewers/washer_cycle.h"
#include "core/viewers/washing_report.h"

class Print_Surface;

// Column edges of the table in millimetres: the step column from 10 to 42, then 19 value columns
// of 8.3 mm each up to 199.7.
std::vector<double> Consumption_Column_Edges();

// Draws the table on a surface set up by Setup_Printer_Page: header block, column header, the rows
// (a page break checked before every row but the last) and the page footer. Stops at a failure of
// the surface (a refused page).
void Draw_Consumption_Table(Print_Surface& page, const Washing_Report& report, const QString& machine_cycle_number,
                            const std::vector<Consumption_Row>& rows);

// Prints the table on the text printer with the shared progress window (4 steps). A failure shows
// Text 232 and its description, critical icon; a table that went out shows Text 275 when `verbose`.
// 0 printed; 1 not.
int Print_Consumption_Table(const Washing_Report& report, const QString& machine_cycle_number,
                            const std::vector<Consumption_Row>& rows, bool verbose);
