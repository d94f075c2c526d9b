#pragma once
// The printed cycle graph: landscape pages, each with a fresh plot drawn from the model, page 1
// under the cycle's texts, the time scale under the plot of every page.

#include <QString>

#include "gui/viewers/graph_page_texts.h"
#include "gui/viewers/plot_model.h"

class QPrinter;

// 0 printed; 1 failed, with the first failure's text (nothing usable was printed).
struct Print_Outcome {
    int Code = 0;
    QString Error;
};

// Print modes of the cycle viewers: the whole cycle on a page, or the time the window shows.
inline constexpr int kPrint_Page = 1;
inline constexpr int kPrint_Window = 2;
inline constexpr int kPrint_Page_Washer = 4;
inline constexpr int kPrint_Window_Washer = 5;

// The time axis at 240 mm per hour: one millimetre per 15 seconds.
inline constexpr double kSeconds_Per_Mm_240 = 15;

// The graph over the seconds `time` on one page.
Print_Outcome Print_Graph_Page(const Plot_Model& model, Plot_Range time, QPrinter& printer,
                               const Graph_Page_Texts& texts);
// The whole cycle at 240 mm per hour on as many pages as it takes, each page going on where the
// last one ended, with the same value axes on every page.
Print_Outcome Print_Graph_240mmh_Pages(const Plot_Model& model, QPrinter& printer, const Graph_Page_Texts& texts);

// Millimetres of time axis a 240 mm/h page of this model holds on this printer's paper.
double Time_Axis_Mm_Per_Page(const Plot_Model& model, QPrinter& printer);
// The pages a 240 mm/h printout of this model with these texts takes on this printer's paper.
int Pages_At_240mmh(const Plot_Model& model, QPrinter& printer, const Graph_Page_Texts& texts);
