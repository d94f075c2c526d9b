#pragma once
// The repaint of a sterilizer's live window (Sterilizzatore) as a plain function of the machine's
// record: the Saia PCD, panel and unlinked kinds, and the network-attached kind with its own rules.

#include "core/settings/machine_tables.h"
#include "core/views/view_paint.h"

// One set-point row of the window: the control bar that the mark follows and the captions of its
// two scale labels (read back from the window at every repaint).
struct Setpoint_Scale {
    int Bar_Left = 270;
    int Bar_Width = 4665;
    QString Min_Caption;
    QString Max_Caption;
};

struct Sterilizer_Window_State : Window_State {
    Setpoint_Scale Chamber_Temp{270, 4665, QStringLiteral("50"), QStringLiteral("150")};
    Setpoint_Scale Chamber_Pressure{270, 4665, QStringLiteral("-1"), QStringLiteral("3")};
    Setpoint_Scale Jacket_Temp{270, 4665, QStringLiteral("50"), QStringLiteral("150")};
};

// Refresh_Data: the whole window from the record; a network-attached machine is painted by
// Quenvar_QD_Paint.
View_Paint Sterilizer_Live_Paint(const Sterilizer_Record& r, const Sterilizer_Window_State& window);

// Refresh_Quenvar_QD_Data: the network-attached kind.
View_Paint Quenvar_QD_Paint(const Sterilizer_Record& r, const Sterilizer_Window_State& window);

// The step text of kinds 0 and 1 (live window and overview grid); kind 1 step 0 is `kind1_idle`.
QString Sterilizer_Step_Text(int32_t kind, int step_code, const QString& kind1_idle);

// "n - name" for programs 0 to 30, else "n - ???".
QString Sterilizer_Program_Text(const Sterilizer_Record& r);

// The state text of a state code of kind 0 or 1 and its colour (green, red, or neutral as nullopt).
struct State_Text {
    QString Text;
    std::optional<int32_t> Color;
};
State_Text Sterilizer_State_Text(int32_t kind, int32_t status_code);
