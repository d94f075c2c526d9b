/*
 * Builds the live window's paint for one sterilizer record: a map from control names to captions,
 * colours, visibility, values and positions. QD machines are handed to Quenvar_QD_Paint. Both
 * paths paint the no-data state when there is no link. Otherwise they paint the linked head and
 * the gauges, then either the running cycle (times, and set-point marks placed on their bars'
 * scales) or idle dashes. Both paths end with the traffic-light picture. The two tables drive the
 * gauges and marks, so adding one means a table row plus matching controls.
 */
#include "core/views/sterilizer_live_paint.h"

#include <array>

#include "core/common/formats.h"
#include "core/common/numbers.h"
#include "core/common/strings.h"
#include "core/common/texts.h"

namespace {

const QString kNone = QStringLiteral("- - -");
const QString kNo_Time = QStringLiteral("--:--");

// One gauge row: the label control, the text number prefixed to the label, the record field read,
// its number format, and the gauge bar control.
struct Measurement {
    const char* label;
    double text;
    float Sterilizer_Record::*field;
    const char* format;
    const char* gauge;
};

// Controller readings are prefixed with text 498 and recorder readings with text 497. Temperatures
// use one decimal and pressures two.
const std::array<Measurement, 5> kMeasurements{{
    {"Temp_Camera_Contr_Label", 498, &Sterilizer_Record::Chamber_Temp, "0.0", "Temperatura_Camera_Controllo_Bar"},
    {"Temp_Camera_Registr_Label", 497, &Sterilizer_Record::Chamber_Temp_Recorder, "0.0",
     "Temperatura_Camera_Registratore_Bar"},
    {"Pressione_Camera_Contr_Label", 498, &Sterilizer_Record::Chamber_Pressure, "0.00", "Pressione_Camera_Controllo_Bar"},
    {"Pressione_Camera_Registr_Label", 497, &Sterilizer_Record::Chamber_Pressure_Recorder, "0.00",
     "Pressione_Camera_Registratore_Bar"},
    {"Temp_Intercapedine_Contr_Label", 498, &Sterilizer_Record::Jacket_Temp, "0.0",
     "Temperatura_Intercapedine_Controllo_Bar"},
}};

// One set-point row: the label control, the record field, the format, the marker line control, and
// the window-state member holding its bar's scale.
struct Setpoint {
    const char* label;
    float Sterilizer_Record::*field;
    const char* format;
    const char* mark;
    Setpoint_Scale Sterilizer_Window_State::*scale;
};

const std::array<Setpoint, 3> kSetpoints{{
    {"Temp_Camera_Progr_Label", &Sterilizer_Record::Chamber_Temp_Set, "0.0", "Temp_SP_Line",
     &Sterilizer_Window_State::Chamber_Temp},
    {"Pressione_Camera_Progr_Label", &Sterilizer_Record::Chamber_Pressure_Set, "0.00", "Pressione_SP_Line",
     &Sterilizer_Window_State::Chamber_Pressure},
    {"Temp_Intercapedine_Progr_Label", &Sterilizer_Record::Jacket_Temp_Set, "0.0", "Temp_Intercapedine_SP_Line",
     &Sterilizer_Window_State::Jacket_Temp},
}};

QString Programmed(const QString& value) { return Get_Text(417) + QStringLiteral(": ") + value; }

// The no-data state of both repaints.
void Paint_No_Data(View_Paint& p, const Sterilizer_Record& r, const Sterilizer_Window_State& w) {
    // Paint_No_Data_Head reports whether the machine is polled, and the On/Off buttons mirror
    // that. Every gauge and mark is hidden and each label shows "---", so no reading from before
    // the link dropped stays on screen.
    const bool polled = Paint_No_Data_Head(p, r.Enabled, w, "Codice_Passo_Text");
    p["Off_Command"].Pressed = polled ? 0 : 1;
    p["On_Command"].Pressed = polled ? 1 : 0;
    p["Time_Bar"].Value = 0;
    for (const Measurement& m : kMeasurements) {
        p[QLatin1String(m.gauge)].Visible = false;
        p[QLatin1String(m.label)].Caption = Get_Text(m.text) + QStringLiteral(": ---");
    }
    for (const Setpoint& s : kSetpoints) {
        p[QLatin1String(s.mark)].Visible = false;
        p[QLatin1String(s.label)].Caption = Programmed(QStringLiteral("---"));
    }
}

// Shared by both linked paths: the buttons show polling on, and the link cell shows text 418 on
// green.
void Paint_Linked_Head(View_Paint& p, const Sterilizer_Record& r) {
    p["Off_Command"].Pressed = 0;
    p["On_Command"].Pressed = 1;
    p["Stato_Comunicazione_Text"].Caption = Get_Text(418);
    p["Stato_Comunicazione_Text"].Back_Color = kColor_Green;
    p["Operatore_Text"].Caption = r.Operator;
}

void Paint_Measurements(View_Paint& p, const Sterilizer_Record& r) {
    for (const Measurement& m : kMeasurements) {
        // Each gauge reads the record field named in its kMeasurements row through the member
        // pointer. The label shows that value in the row's format.
        const float value = r.*(m.field);
        p[QLatin1String(m.label)].Caption = Get_Text(m.text) + QStringLiteral(": ") + Format_Number(value, m.format);
        Control_Paint& gauge = p[QLatin1String(m.gauge)];
        gauge.Value = value;
        gauge.Visible = true;
    }
}

// Total and remaining time, the elapsed share on the time bar, and whether the bar shows.
void Paint_Times(View_Paint& p, const Sterilizer_Record& r) {
    const QString total = Duration_Text(r.Max_Time);
    const QString remaining = Duration_Text(r.Remaining_Time);
    p["Max_Tempo_Label"].Caption = total;
    p["Tempo_Rimanente_Label"].Caption = remaining;
    // Computed in float. For example, Max_Time 600 with Remaining_Time 150 puts 100 - 25 = 75 on
    // the bar. A zero or negative Max_Time gives 0 instead of dividing.
    const float max_time = static_cast<float>(r.Max_Time);
    const float remaining_time = static_cast<float>(r.Remaining_Time);
    p["Time_Bar"].Value = max_time > 0 ? 100.0f - (remaining_time * 100.0f) / max_time : 0.0f;
    // The bar and remaining time are shown only while their texts differ, so they stay hidden
    // while remaining still equals total.
    const bool shown = max_time > 0 && total != remaining;
    p["Time_Bar"].Visible = shown;
    p["Tempo_Rimanente_Label"].Visible = shown;
}

void Hide_Setpoints(View_Paint& p) {
    for (const Setpoint& s : kSetpoints) {
        p[QLatin1String(s.label)].Caption = Programmed(QStringLiteral("---"));
        p[QLatin1String(s.mark)].Visible = false;
    }
}

// The mark's place: the set-point on its bar's scale, kept on the bar, moved by `offset`.
double Mark_Place(float setpoint, const Setpoint_Scale& scale, int offset) {
    // The scale ends come from the bar's end captions, read as leading numbers with a comma taken
    // as the decimal point.
    const double min = Leading_Number(Comma_To_Dot(scale.Min_Caption));
    const double max = Leading_Number(Comma_To_Dot(scale.Max_Caption));
    double x = scale.Bar_Left;
    // With equal ends the mark stays at the bar's left edge. Otherwise the place is found by
    // linear interpolation, rounded half to even, and clamped to the bar. For example, Min 0, Max
    // 200, Bar_Left 100, Bar_Width 400 and set-point 121 give 100 + 400*121/200 = 342.
    if (max != min) {
        x = Round_Half_Even(scale.Bar_Left + (scale.Bar_Width * (setpoint - min)) / (max - min));
        if (!(x >= scale.Bar_Left)) x = scale.Bar_Left;
        if (x > scale.Bar_Left + scale.Bar_Width) x = scale.Bar_Left + scale.Bar_Width;
    }
    return x + offset;
}

void Paint_Traffic_Light(View_Paint& p, const Window_State& w, const char* file) {
    const QString name = QLatin1String(file);
    // The picture is written only when Alarm_Tag differs from the file name, so an unchanged light
    // leaves Picture unset in the paint.
    if (w.Alarm_Tag != name) p["Alarm_Image"].Picture = name;
}

const char* kRed_Light = "Icon_Trffc_R.ico";
const char* kYellow_Light = "Icon_Trffc_Y.ico";
const char* kGreen_Light = "Icon_Trffc_G.ico";

}  // namespace

QString Sterilizer_Step_Text(int32_t kind, int step_code, const QString& kind1_idle) {
    static constexpr double kPhases[] = {495, 423, 424, 425, 426, 427, 428};
    // Hakko step codes start at 1, so Hakko step 4 and PCD step 3 both give text 425. Hakko step 0
    // returns the caller's idle text. Codes outside the seven phases give text 209.
    const int phase = kind == Kind_Hakko ? step_code - 1 : step_code;
    if (kind == Kind_Hakko && step_code == 0) return kind1_idle;
    if (phase >= 0 && phase < 7) return Get_Text(kPhases[phase]);
    return Get_Text(209);
}

QString Sterilizer_Program_Text(const Sterilizer_Record& r) {
    const QString number = QString::number(r.Program_Number) + QStringLiteral(" - ");
    if (r.Program_Number >= 0 && r.Program_Number < kCycle_Count)
        return number + r.Cycles[static_cast<size_t>(r.Program_Number)].Name;
    return number + QStringLiteral("???");
}

State_Text Sterilizer_State_Text(int32_t kind, int32_t code) {
    // Text numbers of codes 1 to 29, 0 where the machine has no text for the code; a negative number
    // is shown in green.
    static constexpr double kPCD[29] = {429, 430, 431, -432, -433, -434, 0, 0, 0, 435, 436, 437, 438, 439, 440,
                                       -441, 0, 442, 443, 444, 445, 446, 447, 448, 0, 0, 0, -449, -450};
    static constexpr double kPanel[29] = {446, 443, 442, 442, 436, 448, 452, 440, 439, 440, 437, 440, 453, 448, 438,
                                          440, 438, 445, 440, 437, 440, 448, 440, 435, 440, 444, 0, 0, 0};
    // Every kind other than PCD uses kPanel.
    const double* table = kind == Kind_PCD ? kPCD : kPanel;
    // Codes outside 1 to 29 and table zeros both give text 209 with the code in brackets, on red;
    // for example, PCD code 7 gives that. PCD code 1 is red even though its entry is positive.
    // Other positive entries leave the colour to the caller.
    const double text = code >= 1 && code <= 29 ? table[code - 1] : 0;
    if (text == 0)
        return {Get_Text(209) + QStringLiteral(" (") + QString::number(code) + u')', kColor_Red};
    if (kind == Kind_PCD && code == 1) return {Get_Text(429), kColor_Red};
    if (text < 0) return {Get_Text(-text), kColor_Green};
    return {Get_Text(text), std::nullopt};
}

View_Paint Sterilizer_Live_Paint(const Sterilizer_Record& r, const Sterilizer_Window_State& w) {
    if (r.Kind == Kind_QD) return Quenvar_QD_Paint(r, w);
    View_Paint p;
    p["Nome_Macchina_Label"].Caption = r.Name;
    p["Indirizzo_Text"].Caption = r.Kind == Kind_Hakko ? r.IP_Address : QString::number(r.Station_Address);
    // Linked means enabled, plus status 0 for PCD or status 1 for Hakko. Any other non-QD kind
    // counts as linked whenever it is enabled.
    const bool linked = !((r.Kind == Kind_PCD && r.PCD_Status != 0) || (r.Kind == Kind_Hakko && r.Hakko_Status != 1) ||
                          !r.Enabled);
    if (!linked) {
        Paint_No_Data(p, r, w);
        return p;
    }
    Paint_Linked_Head(p, r);
    Paint_Measurements(p, r);
    // A non-zero Status_Code paints the job, program, times and set-points; zero paints dashes and
    // hides the times and marks. Step and state are painted only for Hakko and PCD, and a Hakko
    // alarm overrides the state text.
    if (r.Status_Code != 0) {
        p["Commessa_Text"].Caption = r.Codice_Commessa;
        p["Programma_Text"].Caption = Sterilizer_Program_Text(r);
        if (r.Kind == Kind_Hakko || r.Kind == Kind_PCD) {
            p["Codice_Passo_Text"].Caption = Sterilizer_Step_Text(r.Kind, r.Step_Code, QStringLiteral("---"));
            State_Text state;
            if (r.Kind == Kind_Hakko && r.Alarm_State == 1)
                state = {Alarm_On_Text(), kColor_Red};
            else
                state = Sterilizer_State_Text(r.Kind, r.Status_Code);
            p["Stato_Text"].Caption = state.Text;
            // A state without its own colour takes the window's default back colour.
            p["Stato_Text"].Back_Color = state.Color.value_or(w.Default_Back_Color);
        }
        Paint_Times(p, r);
        for (const Setpoint& s : kSetpoints) {
            const float value = r.*(s.field);
            p[QLatin1String(s.label)].Caption = Programmed(Format_Number(value, s.format));
            // The jacket mark is drawn 30 to the left of its place. The chamber pressure mark
            // shows even at 0; the other two show only for a non-zero set-point.
            const bool jacket = s.field == &Sterilizer_Record::Jacket_Temp_Set;
            Control_Paint& mark = p[QLatin1String(s.mark)];
            mark.Left = Mark_Place(value, w.*(s.scale), jacket ? -30 : 0);
            mark.Visible = s.field == &Sterilizer_Record::Chamber_Pressure_Set || value != 0;
        }
    } else {
        for (const char* box : {"Commessa_Text", "Programma_Text", "Codice_Passo_Text"})
            p[QLatin1String(box)].Caption = kNone;
        // An idle machine still shows an alarm: Hakko when Alarm_State is 1, PCD when either alarm
        // word is non-zero. Other kinds without an alarm leave Stato_Text unpainted.
        const bool alarm = (r.Kind == Kind_Hakko && r.Alarm_State == 1) ||
                           (r.Kind == Kind_PCD && (r.Alarm_State != 0 || r.Alarm_State_2 != 0));
        if (alarm) {
            p["Stato_Text"].Caption = Alarm_On_Text();
            p["Stato_Text"].Back_Color = kColor_Red;
        } else if (r.Kind == Kind_PCD || r.Kind == Kind_Hakko) {
            p["Stato_Text"].Caption = kNone;
            p["Stato_Text"].Back_Color = w.Default_Back_Color;
        }
        p["Tempo_Rimanente_Label"].Caption = kNo_Time;
        p["Max_Tempo_Label"].Caption = kNo_Time;
        p["Time_Bar"].Visible = false;
        p["Tempo_Rimanente_Label"].Visible = false;
        Hide_Setpoints(p);
    }
    // For Hakko, Alarm_State 1 is red, 2 yellow and anything else green. Other kinds are red when
    // either alarm word is non-zero.
    const char* light = kGreen_Light;
    if (r.Kind == Kind_Hakko)
        light = r.Alarm_State == 1 ? kRed_Light : r.Alarm_State == 2 ? kYellow_Light : kGreen_Light;
    else if (r.Alarm_State != 0 || r.Alarm_State_2 != 0)
        light = kRed_Light;
    Paint_Traffic_Light(p, w, light);
    return p;
}

View_Paint Quenvar_QD_Paint(const Sterilizer_Record& r, const Sterilizer_Window_State& w) {
    View_Paint p;
    p["Nome_Macchina_Label"].Caption = r.Name;
    p["Indirizzo_Text"].Caption = r.IP_Address;
    p["Last_Terminato_Text"].Caption = QString::number(r.Last_Finished_Cycle);
    p["Last_Scaricato_Text"].Caption = QString::number(r.Last_Acknowledged_Cycle);
    // The two cycle counters above are painted even without a link. A QD machine is linked only
    // when it is enabled and Modbus_Status is 1.
    if (!(r.Modbus_Status == 1 && r.Enabled)) {
        Paint_No_Data(p, r, w);
        return p;
    }
    Paint_Linked_Head(p, r);
    p["Codice_Passo_Text"].Caption = QString::number(r.Step_Code) + QStringLiteral(" - ") + r.Step_Name;
    Paint_Measurements(p, r);
    // Alarm_State 0 or below shows text 383.5 on green. A positive state shows "(code) " and the
    // alarm text on red.
    if (r.Alarm_State <= 0) {
        p["Stato_Text"].Back_Color = kColor_Green;
        p["Stato_Text"].Caption = Get_Text(383.5);
    } else {
        p["Stato_Text"].Back_Color = kColor_Red;
        p["Stato_Text"].Caption = u'(' + QString::number(r.Alarm_State) + QStringLiteral(") ") + r.Alarm_Text;
    }
    // A step code of 0 or below paints no cycle. For a running QD cycle, every mark is offset 30
    // to the left and shown only for a non-zero set-point.
    if (r.Step_Code <= 0) {
        p["Commessa_Text"].Caption = kNone;
        p["Programma_Text"].Caption = kNone;
        p["Tempo_Rimanente_Label"].Caption = kNo_Time;
        p["Max_Tempo_Label"].Caption = kNo_Time;
        p["Time_Bar"].Visible = false;
        p["Tempo_Rimanente_Label"].Visible = false;
        Hide_Setpoints(p);
    } else {
        p["Commessa_Text"].Caption = r.Codice_Commessa;
        p["Programma_Text"].Caption = QString::number(r.Program_Number) + QStringLiteral(" - ") + r.Program_Name;
        Paint_Times(p, r);
        for (const Setpoint& s : kSetpoints) {
            const float value = r.*(s.field);
            p[QLatin1String(s.label)].Caption = Programmed(Format_Number(value, s.format));
            Control_Paint& mark = p[QLatin1String(s.mark)];
            mark.Left = Mark_Place(value, w.*(s.scale), -30);
            mark.Visible = value != 0;
        }
    }
    // Any non-zero Alarm_State lights red, negative values included.
    Paint_Traffic_Light(p, w, r.Alarm_State != 0 ? kRed_Light : kGreen_Light);
    return p;
}
