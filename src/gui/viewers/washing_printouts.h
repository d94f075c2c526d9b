#pragma once
// The washer cycle's graph and event-list printouts on the text printer.

#include <QString>

#include "core/viewers/washing_report.h"
#include "gui/viewers/graph_page_texts.h"

class CyclePlot;
class Print_Surface;

// What a printed washer graph carries of the report record.
Graph_Page_Texts Washing_Page_Texts(const Washing_Report& report);

// The graph through the plot's own printing: mode 4 the whole cycle on a page, 5 the time the
// window shows. Shows the shared progress window (1 step); a failure is shown as its description
// with the critical icon; a graph that went out ends with Text 275 when `report_done`.
// 0 printed; 1 not.
int Print_Washing_Graph(const CyclePlot& plot, int mode, const Washing_Report& report, bool report_done);

// The event list under the washer header block: the title "Cycle events", then the events in
// "Courier New" 10 from 15 mm, going on over further pages, and a closing rule. A failure shows
// "Error in printing. Please report this code to developers: " with the step reached ("", "B14",
// "B15" or "B16"), "/" and its description. Text 275 at the end when `verbose`. 0 printed; 1 not.
int Print_Washing_Events(const Washing_Report& report, const QString& machine_cycle_number, const QString& events_text,
                         bool verbose);
