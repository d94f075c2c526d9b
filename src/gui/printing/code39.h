#pragma once
// Code 39 bars of a work-order code, from libzint, for the printed report headers. The code is
// given without its "*" start and stop characters: the encoder adds them.

#include <QString>
#include <vector>

class Print_Surface;

struct Code39_Bar {
    double Left = 0;   // in narrow modules from the symbol's left edge
    double Width = 0;  // in narrow modules
};

struct Code39_Symbol {
    double Modules = 0;  // width of the whole symbol, start and stop included
    std::vector<Code39_Bar> Bars;
    bool Empty() const { return Bars.empty(); }
};

// The bars of `code`, left to right; none when Code 39 cannot carry it (the caller then prints
// the code as text alone).
Code39_Symbol Code39_Bars(const QString& code);

// Draws the bars of `code` centred between x1 and x2 with their top at y, `module` millimetres per
// narrow module and `height` millimetres high. false, and nothing drawn, when there are no bars.
bool Print_Code39(Print_Surface& page, const QString& code, double x1, double x2, double y, double module,
                  double height);
