/*
 * Builds a washer's live-window repaint from its record and from the scales and places read back
 * from the window. Washer_Live_Paint writes the name and address first. It then writes either the
 * no-data view, when Hakko_Status is not 1 or the washer is not enabled, or the link state and all
 * nine value gauges. While a cycle runs it adds the work order, program, step, state, time bar and
 * the three set-point marks, and it ends with the traffic light. The gauge number indexes kGauges,
 * the window's Gauges and the switches of Gauge_Value, Gauge_Format and Gauge_Text alike.
 */
#include "core/views/washer_live_paint.h"

#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/strings.h"
#include "core/common/texts.h"

namespace {

const QString kNone = QStringLiteral("- - -");
const QString kNo_Time = QStringLiteral("--:--");

// The order must match Gauge_Value's cases and Washer_Window_State::Gauges, since all three share
// one index.
const std::array<Washer_Gauge_Controls, 9> kGauges{{
    {"Temp_Vasca_Contr_Shape", "Temp_Vasca_Contr_Label", "Temp_Vasca_Contr_Border_Shape"},
    {"Temp_Vasca_Registr_Shape", "Temp_Vasca_Registr_Label", "Temp_Vasca_Registr_Border_Shape"},
    {"Temp_Asciugatura_Shape", "Temp_Asciugatura_Contr_Label", "Temp_Asciugatura_Border_Shape"},
    {"A0_Contr_Shape", "A0_Contr_Label", "A0_Contr_Border_Shape"},
    {"A0_Registr_Shape", "A0_Registr_Label", "A0_Registr_Border_Shape"},
    {"Temp_Boiler_Shape", "Temp_Boiler_Contr_Label", "Temp_Boiler_Border_Shape"},
    {"Press_Giranti_Shape", "Press_Giranti_Label", "Press_Giranti_Border_Shape"},
    {"Press_Cesti_Shape", "Press_Cesti_Label", "Press_Cesti_Border_Shape"},
    {"Conducibilita_Shape", "Conducibilita_Label", "Conducibilita_Border_Shape"},
}};

const std::array<Washer_Mark_Controls, 3> kMarks{{
    {"Temp_Vasca_Progr_Label", "SP_Temp_Vasca_Label", "Temp_Vasca_Progr_Shape"},
    {"Temp_Asciugatura_Progr_Label", "SP_Temp_Asciugatura_Label", "Temp_Asciugatura_Progr_Shape"},
    {"Temp_Boiler_Progr_Label", "SP_Temp_Boiler_Label", "Temp_Boiler_Progr_Shape"},
}};

// The scale gauge of each mark: the tank mark uses the tank's control-probe border.
constexpr int kMark_Gauge[3] = {0, 2, 5};

// Gauge 8 and any other number fall to the conductivity.
double Gauge_Value(const Washer_Record& r, int gauge) {
    switch (gauge) {
        case 0: return r.Tank_Temp;
        case 1: return r.Tank_Temp_Recorder;
        case 2: return r.Drying_Temp;
        case 3: return r.A0_Control;
        case 4: return r.A0_Recorder;
        case 5: return r.Boiler_Temp;
        case 6: return r.Impeller_Pressure;
        case 7: return r.Basket_Pressure;
        default: return r.Conductivity;
    }
}

// The A0 gauges 3 and 4 take "00000", the pressures and conductivity (6 to 8) take "00", and the
// temperatures take "00.0".
const char* Gauge_Format(int gauge) {
    if (gauge == 3 || gauge == 4) return "00000";
    if (gauge >= 6) return "00";
    return "00.0";
}

// The recorder gauges 1 and 4 take text 497, and every other gauge takes 498.
double Gauge_Text(int gauge) { return gauge == 1 || gauge == 4 ? 497 : 498; }

float Setpoint(const Washer_Record& r, int mark) {
    return mark == 0 ? r.Tank_Temp_Set : mark == 1 ? r.Drying_Temp_Set : r.Boiler_Temp_Set;
}

// The scale's ends come from the captions read back from the window, with a comma read as a
// decimal point. A value of 60 on a 0 to 120 border of 4755 gives 2377.5, which rounds to 2378.
int Fill_Width(double value, const Washer_Gauge_Scale& scale) {
    return Scale_Offset(value, Leading_Number(Comma_To_Dot(scale.Min_Caption)),
                        Leading_Number(Comma_To_Dot(scale.Max_Caption)), scale.Border_Width);
}

QString Programmed(double text, const QString& value) { return Get_Text(text) + QStringLiteral(": ") + value; }

void Paint_Status(View_Paint& p, const Washer_Record& r, int32_t neutral) {
    Control_Paint& state = p["Stato_Text"];
    // The alarm overrides any status code.
    if (r.Alarm_State == 1) {
        state.Caption = Alarm_On_Text();
        state.Back_Color = kColor_Red;
        return;
    }
    // -1 marks a code outside the table. Code 0 maps to 0, which later gives an empty caption on
    // the neutral colour.
    double text = -1;
    switch (r.Status_Code) {
        case 0: text = 0; break;
        case 1: case 5: text = 420.5; break;
        case 2: case 6: text = 421.5; break;
        case 3: case 7: case 17: text = 440; break;
        case 4: case 8: text = 422.5; break;
        case 10: case 20: text = 423.5; break;
        case 11: case 21: text = 424.5; break;
        case 15: text = 425.5; break;
        case 16: text = 426.5; break;
        default: break;
    }
    // An unknown code, such as 9, shows text 209 followed by " (9)" on red.
    if (text < 0) {
        state.Caption = Get_Text(209) + QStringLiteral(" (") + QString::number(r.Status_Code) + u')';
        state.Back_Color = kColor_Red;
        return;
    }
    state.Caption = text == 0 ? QString() : Get_Text(text);
    state.Back_Color = neutral;
}

void Paint_Times(View_Paint& p, const Washer_Record& r, const Washer_Window_State& w) {
    const QString total = Duration_Text(r.Max_Time);
    const QString remaining = Duration_Text(r.Remaining_Time);
    p["Max_Tempo_Label"].Caption = total;
    p["Tempo_Rimanente_Label"].Caption = remaining;
    // The share is worked out in float and then widened. A maximum of 600 with 150 remaining gives
    // 0.25 x 3315 = 828.75, which rounds to 829.
    const float max_time = static_cast<float>(r.Max_Time);
    const float remaining_time = static_cast<float>(r.Remaining_Time);
    int width = 0;
    // A maximum of zero or below leaves the width at 0 and avoids a division by zero.
    if (max_time > 0) {
        const double share = static_cast<float>(remaining_time / max_time);
        width = Scale_Offset(share, 0, 1, w.Time_Border_Width);
    }
    p["Tempo_Shape"].Width = width;
    // The bar and the remaining-time label hide whenever the two duration texts are equal.
    const bool shown = max_time > 0 && total != remaining;
    p["Tempo_Shape"].Visible = shown;
    p["Tempo_Rimanente_Label"].Visible = shown;
}

void Paint_Marks(View_Paint& p, const Washer_Record& r, const Washer_Window_State& w) {
    for (int m = 0; m < 3; ++m) {
        const float s = Setpoint(r, m);
        const QString text = Format_Number(s, "00.0");
        p[QLatin1String(kMarks[m].Programmed_Label)].Caption = Programmed(417, text);
        Control_Paint& mark = p[QLatin1String(kMarks[m].Mark_Label)];
        mark.Caption = text;
        // Each mark is scaled on the gauge that kMark_Gauge names, so the tank mark follows gauge
        // 0's border.
        const int fill = Fill_Width(s, w.Gauges[static_cast<size_t>(kMark_Gauge[m])]);
        p[QLatin1String(kMarks[m].Fill)].Width = fill;
        p[QLatin1String(kMarks[m].Fill)].Visible = true;
        const Washer_Mark_Place& place = w.Marks[static_cast<size_t>(m)];
        // The mark label is centred on the fill's end and then clamped. With the default places
        // and a fill of 2378, left is 240 + 2378 - 187.5 = 2430.5. The right limit is 4620 - 375 +
        // 15 = 4260 and the left limit is 240 + 315 - 15 = 540. The left limit is applied last, so
        // it wins if the two limits cross.
        double left = place.Border_Left + fill - place.Mark_Width / 2.0;
        const double right_limit = place.Max_Label_Left - place.Mark_Width + 15;
        if (right_limit < left) left = right_limit;
        const double left_limit = place.Min_Label_Left + place.Min_Label_Width - 15;
        if (left_limit > left) left = left_limit;
        mark.Left = left;
        // A set-point of 0 hides only the label, while its fill stays visible at width 0.
        mark.Visible = s != 0;
    }
}

void Paint_No_Data(View_Paint& p, const Washer_Record& r, const Washer_Window_State& w) {
    // The slider shows 1 when the washer is polled and 0 when it is not.
    p["ON_OFF_Slider"].Value = Paint_No_Data_Head(p, r.Enabled, w, "Passo_Text") ? 1 : 0;
    p["Tempo_Shape"].Visible = false;
    p["Tempo_Rimanente_Label"].Visible = false;
    // Frame by frame: tank, drying, A0, boiler, then the three single gauges.
    static constexpr int kFrames[][3] = {{0, 1, 0}, {2, -1, 1}, {3, 4, -1}, {5, -1, 2}, {6, -1, -1}, {7, -1, -1},
                                         {8, -1, -1}};
    // Each triple holds up to two gauge indices and one mark index, with -1 meaning none. The
    // table covers every gauge once and every mark once.
    for (const auto& frame : kFrames) {
        for (int k = 0; k < 2; ++k)
            if (frame[k] >= 0) p[QLatin1String(kGauges[static_cast<size_t>(frame[k])].Fill)].Visible = false;
        if (frame[2] >= 0) {
            p[QLatin1String(kMarks[static_cast<size_t>(frame[2])].Fill)].Visible = false;
            p[QLatin1String(kMarks[static_cast<size_t>(frame[2])].Mark_Label)].Visible = false;
        }
        for (int k = 0; k < 2; ++k)
            if (frame[k] >= 0)
                p[QLatin1String(kGauges[static_cast<size_t>(frame[k])].Label)].Caption =
                    Get_Text(Gauge_Text(frame[k])) + QStringLiteral(": ---");
        if (frame[2] >= 0)
            p[QLatin1String(kMarks[static_cast<size_t>(frame[2])].Programmed_Label)].Caption =
                Programmed(427.5, QStringLiteral("---"));
    }
}

}  // namespace

// Gives other code the same control-name tables that the repaint uses.
const std::array<Washer_Gauge_Controls, 9>& Washer_Gauges() { return kGauges; }
const std::array<Washer_Mark_Controls, 3>& Washer_Marks() { return kMarks; }

bool Washer_Cycle_Running(const Washer_Record& r) {
    return r.Cycle_Mode == 2 || r.Cycle_Mode == 3 || r.Cycle_Mode == 4 || r.Cycle_Mode == 8;
}

QString Washer_Program_Text(const Washer_Record& r) {
    const QString number = QString::number(r.Program_Number) + QStringLiteral(" - ");
    if (r.Program_Number > kWasher_Program_Count - 1) return number + QStringLiteral("???");
    return number + r.Programs[r.Program_Number].Name;
}

QString Washer_Step_Text(const Washer_Record& r) {
    const int step = r.Step_Number;
    // Steps 1 up to one below the step count index Steps[step - 1], and the step count itself is
    // the end-of-cycle entry.
    if (step >= 1 && step <= kWasher_Step_Count - 1) {
        const QString number = QString::number(step) + QStringLiteral(" - ");
        // The same program bound as Washer_Program_Text, written as at or above the count.
        if (r.Program_Number >= kWasher_Program_Count) return number + QStringLiteral("???");
        return number + r.Programs[r.Program_Number].Steps[static_cast<size_t>(step - 1)].Name;
    }
    if (step == kWasher_Step_Count) return QStringLiteral("24 - ") + Get_Text(351.5).toUpper();
    return QStringLiteral("???");
}

View_Paint Washer_Live_Paint(const Washer_Record& r, const Washer_Window_State& w) {
    View_Paint p;
    p["Nome_Macchina_Label"].Caption = r.Name;
    p["Indirizzo_Text"].Caption = r.IP_Address;
    // A washer that reports data but is not enabled also gets the no-data view.
    if (!(r.Hakko_Status == 1 && r.Enabled)) {
        Paint_No_Data(p, r, w);
        return p;
    }
    p["ON_OFF_Slider"].Value = 1;
    p["Stato_Comunicazione_Text"].Caption = Get_Text(418);
    p["Stato_Comunicazione_Text"].Back_Color = kColor_Green;
    p["Operatore_Text"].Caption = r.Operator;
    // All nine gauges are painted whether or not a cycle runs.
    for (size_t g = 0; g < kGauges.size(); ++g) {
        const double value = Gauge_Value(r, static_cast<int>(g));
        p[QLatin1String(kGauges[g].Label)].Caption =
            Get_Text(Gauge_Text(static_cast<int>(g))) + QStringLiteral(": ") + Format_Number(value, Gauge_Format(static_cast<int>(g)));
        Control_Paint& fill = p[QLatin1String(kGauges[g].Fill)];
        fill.Width = Fill_Width(value, w.Gauges[g]);
        fill.Visible = true;
    }
    // The modes counted as running are 2, 3, 4 and 8, as checked by Washer_Cycle_Running.
    if (Washer_Cycle_Running(r)) {
        p["Commessa_Text"].Caption = r.Codice_Commessa;
        p["Programma_Text"].Caption = Washer_Program_Text(r);
        p["Passo_Text"].Caption = Washer_Step_Text(r);
        Paint_Status(p, r, w.Default_Back_Color);
        Paint_Times(p, r, w);
        Paint_Marks(p, r, w);
    } else {
        for (const char* box : {"Commessa_Text", "Programma_Text", "Passo_Text"}) p[QLatin1String(box)].Caption = kNone;
        // With no cycle running, the state box still shows an active alarm.
        if (r.Alarm_State == 1) {
            p["Stato_Text"].Caption = Alarm_On_Text();
            p["Stato_Text"].Back_Color = kColor_Red;
        } else {
            p["Stato_Text"].Caption = kNone;
            p["Stato_Text"].Back_Color = w.Default_Back_Color;
        }
        p["Tempo_Rimanente_Label"].Caption = kNo_Time;
        p["Max_Tempo_Label"].Caption = kNo_Time;
        p["Tempo_Shape"].Visible = false;
        p["Tempo_Rimanente_Label"].Visible = false;
        for (const Washer_Mark_Controls& mark : kMarks) {
            p[QLatin1String(mark.Programmed_Label)].Caption = Programmed(417, QStringLiteral("---"));
            p[QLatin1String(mark.Mark_Label)].Visible = false;
            p[QLatin1String(mark.Fill)].Visible = false;
        }
    }
    // Alarm_State 1 gives red, 2 gives yellow, and any other value gives green.
    const QString light = r.Alarm_State == 1   ? QStringLiteral("Icon_Trffc_R.ico")
                          : r.Alarm_State == 2 ? QStringLiteral("Icon_Trffc_Y.ico")
                                               : QStringLiteral("Icon_Trffc_G.ico");
    // The picture is written only when it differs from the one shown, so an unchanged light is
    // left out of the repaint.
    if (w.Alarm_Tag != light) p["Alarm_Image"].Picture = light;
    return p;
}
