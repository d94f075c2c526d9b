#pragma once
// The graph page of the sterilizer cycle viewer, apart from its widgets: which channels the plot
// draws as which series, on which scales and in which colours, and the legend entries that name
// those series.

#include <QString>

#include "core/viewers/sterilizer_cycle.h"
#include "gui/viewers/plot_model.h"

// The four channel check boxes (controller temperature and pressure, recorder temperature and
// pressure).
struct Graph_Channels {
    bool Temp_Contr = true;
    bool Press_Contr = true;
    bool Temp_Regist = false;
    bool Press_Regist = false;
};

// One legend line with its label ("Y1" to "Y4", the series that draws the channel).
struct Legend_Entry {
    bool Shown = false;
    QString Caption;
};

// As the window is designed: the controller entries shown, the recorder ones hidden.
struct Graph_Legend {
    Legend_Entry Temp_Reg{false, QString()};
    Legend_Entry Press_Reg{false, QString()};
    Legend_Entry Temp_Contr{true, QString()};
    Legend_Entry Press_Contr{true, QString()};
};

// Whether the file has recorder channels (the recorder check boxes, the F0 row).
bool Has_Recorder(const Sterilizer_Cycle_State& cycle);

// The channel boxes and the legend after a load: recorder boxes ticked and recorder entries shown
// only for files with recorder channels.
Graph_Channels Loaded_Channels(const Sterilizer_Cycle_State& cycle);
Graph_Legend Loaded_Legend(const Sterilizer_Cycle_State& cycle);

// The graph as the load sets it up on an empty plot, every channel of the file drawn.
void Set_Up_Sterilizer_Graph(Plot_Operations& plot, const Sterilizer_Cycle_State& cycle);

// The redraw with the ticked channels: the plot is cleared, the legend follows the boxes, and when
// something is ticked and the cycle has samples the ticked channels are drawn. The time axis starts
// at the time the first sample stands for, as after the load.
void Redraw_Sterilizer_Graph(Plot_Operations& plot, const Sterilizer_Cycle_State& cycle,
                             const Graph_Channels& ticked, Graph_Legend& legend);
