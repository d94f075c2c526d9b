/*
 * Each entry point fills an Auto_Print_Request from the Auto Print settings and hands it to
 * Print_Cycle_Automatically. That function closes every loaded viewer, then loads the chosen one
 * and calls its print members.
 */
#include "core/links/auto_print.h"

#include "core/links/cycle_viewers.h"
#include "core/settings/settings.h"

void Print_Cycle_Automatically(const Auto_Print_Request& request) {
    // Graph 0 with no events means there is nothing to print, so no viewer is unloaded or loaded.
    if (request.Graph == 0 && !request.Events) return;
    Cycle_Viewers* viewers = Active_Cycle_Viewers();
    if (!viewers) return;
    // One viewer at a time prints: an open one may show another cycle.
    for (Cycle_Viewer* open : {&viewers->Graph(), &viewers->Washing_Graph()})
        if (open->Is_Loaded()) open->Unload();

    Cycle_Viewer& viewer =
        request.Viewer == Auto_Print_Viewer::Graph ? viewers->Graph() : viewers->Washing_Graph();
    viewer.Source = request.Source;
    if (request.Source == 0)
        viewer.Codice_Commessa = request.Codice_Commessa;
    else
        viewer.Filename = request.Filename;
    viewer.Last_Cycle = true;
    viewer.Load();
    // This is set only after Load, because Load sets Verbose back to true.
    viewer.Verbose = false;
    // Result_Code 1 means the viewer has already told the operator why. It is closed with nothing
    // printed.
    if (viewer.Result_Code == 1) {
        viewer.Unload();
        return;
    }
    // Only the sterilizer viewer gets the 240 mm/h page. On the washer viewer, any non-zero Graph
    // prints the plain graph page.
    if (request.Graph == 2 && request.Viewer == Auto_Print_Viewer::Graph)
        viewer.Print_240mmh_Command_Click();
    else if (request.Graph != 0)
        viewer.Print_Command_Click();
    if (request.Events) viewer.Print_Events_Command_Click();
}

void Auto_Print_PCD_Cycle(const QString& codice_commessa) {
    Auto_Print_Request request;
    request.Codice_Commessa = codice_commessa;
    request.Graph = Auto_Print_Steril_Graph;
    Print_Cycle_Automatically(request);
}

void Auto_Print_Hakko_Cycle(const QString& codice_commessa) {
    Auto_Print_Request request;
    request.Codice_Commessa = codice_commessa;
    request.Graph = Auto_Print_Steril_Graph;
    request.Events = Auto_Print_Steril_Events;
    Print_Cycle_Automatically(request);
}

void Auto_Print_QD_Cycle(const QString& filename) {
    Auto_Print_Request request;
    request.Source = 1;
    request.Filename = filename;
    request.Graph = Auto_Print_Steril_Graph;
    request.Events = Auto_Print_Steril_Events;
    Print_Cycle_Automatically(request);
}

void Auto_Print_Washer_Cycle(const QString& codice_commessa) {
    Auto_Print_Request request;
    request.Viewer = Auto_Print_Viewer::Washing_Graph;
    request.Codice_Commessa = codice_commessa;
    // Any non-zero setting becomes 1, so the washer never asks for the 240 mm/h page.
    request.Graph = Auto_Print_Wash_Graph != 0 ? 1 : 0;
    request.Events = Auto_Print_Wash_Events;
    Print_Cycle_Automatically(request);
}
