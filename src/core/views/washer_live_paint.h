#pragma once
// The repaint of a washer's live window (Lavatrice) as a plain function of the washer's record and
// of the scales and places that the window's gauges have.

#include <array>

#include "core/settings/machine_tables.h"
#include "core/views/view_paint.h"

// A gauge as the repaint reads it back: the captions of its two scale labels and its border's width.
struct Washer_Gauge_Scale {
    QString Min_Caption;
    QString Max_Caption;
    int Border_Width = 4755;
};

// The places a set-point mark label is kept within (twips inside its frame).
struct Washer_Mark_Place {
    int Border_Left = 240;
    int Mark_Width = 375;
    int Min_Label_Left = 240;
    int Min_Label_Width = 315;
    int Max_Label_Left = 4620;
};

struct Washer_Window_State : Window_State {
    // Value gauges 1 to 9: tank control, tank recorder, drying, A0 control, A0 recorder, boiler,
    // impeller pressure, basket pressure, conductivity.
    std::array<Washer_Gauge_Scale, 9> Gauges{{
        {QStringLiteral("0"), QStringLiteral("120"), 4755},
        {QStringLiteral("0"), QStringLiteral("120"), 4755},
        {QStringLiteral("0"), QStringLiteral("150"), 4755},
        {QStringLiteral("0"), QStringLiteral("20000"), 4455},
        {QStringLiteral("0"), QStringLiteral("20000"), 4455},
        {QStringLiteral("0"), QStringLiteral("150"), 4755},
        {QStringLiteral("0"), QStringLiteral("150"), 4755},
        {QStringLiteral("0"), QStringLiteral("150"), 4755},
        {QStringLiteral("0"), QStringLiteral("150"), 4755},
    }};
    // Marks of the tank, drying and boiler set-points.
    std::array<Washer_Mark_Place, 3> Marks{};
    int Time_Border_Width = 3315;
};

View_Paint Washer_Live_Paint(const Washer_Record& r, const Washer_Window_State& window);

// True while a cycle runs (Cycle_Mode 2, 3, 4 or 8).
bool Washer_Cycle_Running(const Washer_Record& r);
// "n - name", or "n - ???" for a program above 64.
QString Washer_Program_Text(const Washer_Record& r);
// "n - step name" for steps 1 to 23 ("n - ???" under a program above 64), "24 - END CYCLE", else "???".
QString Washer_Step_Text(const Washer_Record& r);

// Names of the controls of the value gauges (fill, label) and of the set-point marks, in paint order.
struct Washer_Gauge_Controls {
    const char* Fill;
    const char* Label;
    const char* Border;
};
const std::array<Washer_Gauge_Controls, 9>& Washer_Gauges();
struct Washer_Mark_Controls {
    const char* Programmed_Label;
    const char* Mark_Label;
    const char* Fill;
};
const std::array<Washer_Mark_Controls, 3>& Washer_Marks();
