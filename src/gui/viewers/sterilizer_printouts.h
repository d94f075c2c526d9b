#pragma once
// The sterilizer cycle viewer's printouts: the graph (the page, the window as shown, 240 mm/h) and
// the event list under the cycle's header block, each on the chosen printer with the shared
// progress window and closing notice.

#include <QString>

#include "gui/viewers/graph_page_texts.h"

struct Cycle_Report;
class CyclePlot;

enum class Sterilizer_Graph_Printout { Page, Window, At_240mmh };

// What a printed graph page of the cycle says, from its report record.
Graph_Page_Texts Sterilizer_Graph_Texts(const Cycle_Report& report);

// Prints the graph as the plot now holds it, after setting the record's time scale text for that
// printout. Text 275 follows a printout that went out when `verbose`, and always for the window.
// 0 printed; 1 not (Text 230 or the failure was shown).
int Print_Sterilizer_Graph(const CyclePlot& plot, Cycle_Report& report, Sterilizer_Graph_Printout which,
                           bool verbose);

// The header block titled Text 347.5, the title again, then every line of `events_text`, continued
// over as many pages as it takes, and a closing rule. Text 275 only when `verbose`; a failure is
// shown with the developers' note and nothing is printed.
int Print_Sterilizer_Events(const Cycle_Report& report, const QString& events_text, bool verbose);
