/*
 * Keeps a repaint's control paints in the order of their first write, found by name, turns values
 * into twip offsets on a scale, and writes the head that each live window shows while it has no
 * data.
 */
#include "core/views/view_paint.h"

#include <cmath>

#include "core/common/texts.h"

Control_Paint& View_Paint::operator[](const QString& control) {
    // A linear search by name, so each control appears once, at the place of its first write.
    for (auto& entry : controls_)
        if (entry.first == control) return entry.second;
    controls_.emplace_back(control, Control_Paint{});
    return controls_.back().second;
}

const Control_Paint* View_Paint::Find(const QString& control) const {
    for (const auto& entry : controls_)
        if (entry.first == control) return &entry.second;
    return nullptr;
}

// Rounds in the current floating-point mode, which rounds halves to even under the default mode.
double Round_Half_Even(double value) { return std::nearbyint(value); }

int Scale_Offset(double value, double min, double max, int width) {
    if (max == min) return 0;
    // A value of 100 on a 50 to 150 scale of 4665 twips gives 4665 x 0.5 = 2332.5, which rounds to
    // the even 2332.
    const double offset = Round_Half_Even(width * ((value - min) / (max - min)));
    if (!(offset > 0)) return 0;  // also a value that is no number
    if (offset > width) return width;
    return static_cast<int>(offset);
}

QString Alarm_On_Text() { return Get_Text(429).toUpper(); }

bool Paint_No_Data_Head(View_Paint& p, bool enabled, const Window_State& w, const char* step_box) {
    Control_Paint& link = p[QStringLiteral("Stato_Comunicazione_Text")];
    link.Caption = Get_Text(enabled ? 419 : 399);
    link.Back_Color = enabled ? kColor_Red : w.Default_Back_Color;
    for (const char* box : {"Commessa_Text", "Operatore_Text", "Programma_Text", step_box, "Stato_Text"})
        p[QLatin1String(box)].Caption = QStringLiteral("- - -");
    p["Stato_Text"].Back_Color = w.Default_Back_Color;
    if (!w.Alarm_Tag.isEmpty()) p["Alarm_Image"].Picture = QString();
    p["Tempo_Rimanente_Label"].Caption = QStringLiteral("--:--");
    p["Max_Tempo_Label"].Caption = QStringLiteral("--:--");
    return enabled;
}
