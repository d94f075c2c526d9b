#pragma once
// The two cycle viewers as the polls reach them to print a cycle automatically after its download:
// the sterilizer viewer "Graph" and the washer viewer "Washing_Graph". Each is one shared window
// whose public variables are set before it is loaded and whose print members are then called.
// The viewers' windows install the implementation; until one is installed no viewer is loaded and
// nothing is printed.

#include <QString>
#include <cstdint>

// The public variables and members of one viewer window.
class Cycle_Viewer {
public:
    virtual ~Cycle_Viewer() = default;

    // Set before Load: 0 = read the work order's file of Codice_Commessa (".VRK" for Graph, ".LAV"
    // for Washing_Graph); 1 = read the file whose full path is Filename; any other value = nothing.
    int32_t Source = 0;
    QString Codice_Commessa;
    QString Filename;
    // Set before Load: show the file's last cycle rather than its first. A download appends its cycle
    // at the end of the work order's file, so the automatic printing asks for the last one.
    bool Last_Cycle = false;
    // Load sets it true; set false after the load, it keeps the printouts from ending with the
    // "Printing carried out" notice.
    bool Verbose = true;
    // Valid after Load: 0 = the cycle is read and shown; 1 = nothing is shown (the viewer has told
    // the operator why), and the caller unloads the window.
    int16_t Result_Code = 0;

    virtual bool Is_Loaded() const = 0;
    // Reads the file that Source names into the window without showing it; sets Verbose and
    // Result_Code.
    virtual void Load() = 0;
    virtual void Unload() = 0;
    // Each prints on the text printer of the settings and reports its own errors.
    virtual void Print_Command_Click() = 0;
    virtual void Print_240mmh_Command_Click() = 0;  // the sterilizer viewer only; never called on the other
    virtual void Print_Events_Command_Click() = 0;
};

class Cycle_Viewers {
public:
    virtual ~Cycle_Viewers() = default;
    virtual Cycle_Viewer& Graph() = 0;
    virtual Cycle_Viewer& Washing_Graph() = 0;
};

// The installed viewers, or nullptr while none are.
Cycle_Viewers* Active_Cycle_Viewers();
void Set_Cycle_Viewers(Cycle_Viewers* viewers);

// No viewers installed, as at program start.
void Reset_Cycle_Viewers();
