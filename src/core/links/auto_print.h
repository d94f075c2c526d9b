#pragma once
// The automatic printing of a cycle after its download, as the "Auto Print" settings ask: the
// viewer is loaded on the last cycle of the cycle's file, the one just downloaded (the other viewer
// and an earlier load closed first), asked not to announce the end of each printout, and told to
// print the graph and the event list. A viewer that cannot show the cycle is unloaded and prints
// nothing; otherwise it stays open.

#include <QString>
#include <cstdint>

enum class Auto_Print_Viewer { Graph, Washing_Graph };

struct Auto_Print_Request {
    Auto_Print_Viewer Viewer = Auto_Print_Viewer::Graph;
    int32_t Source = 0;       // 0 the work order's file of Codice_Commessa, 1 the file at Filename
    QString Codice_Commessa;
    QString Filename;
    int32_t Graph = 0;        // 0 no graph, 1 the graph page, 2 the graph on the 240 mm/h scale
    bool Events = false;      // the event list after the graph
};

// Runs the request; nothing happens when it asks for no printout or no viewers are installed.
void Print_Cycle_Automatically(const Auto_Print_Request& request);

// After a PCD sterilizer's download: the graph as "Auto Print Steril Graph" says, no event list.
void Auto_Print_PCD_Cycle(const QString& codice_commessa);
// After a panel sterilizer's download: the graph, then the events as "Auto Print Steril Events" says.
void Auto_Print_Hakko_Cycle(const QString& codice_commessa);
// After a network-attached sterilizer's import: its cycle file, by its full path.
void Auto_Print_QD_Cycle(const QString& filename);
// After a washer's download: the washing graph (any "Auto Print Wash Graph" but 0), then the events.
void Auto_Print_Washer_Cycle(const QString& codice_commessa);
