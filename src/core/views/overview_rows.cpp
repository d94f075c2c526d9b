/*
 * Builds the rows of the two overview grids from the machine tables: which table indexes get a
 * row, and a Grid_Row_Paint holding only the cells to change. A row is painted either as not
 * linked (state in column 1, dashes elsewhere) or as linked. A linked row shows job, program and
 * either the phase or the alarm in columns 2 to 4. The enable-all commands write the Enabled flags
 * these painters read.
 */
#include "core/views/overview_rows.h"

#include <algorithm>

#include "core/common/texts.h"
#include "core/views/sterilizer_live_paint.h"
#include "core/views/washer_live_paint.h"

namespace {

const QString kNone = QStringLiteral("- - -");

// A negative count gives no rows, and a count above kMax_Machines stops there.
int Count(int16_t count) { return std::clamp<int>(count, 0, kMax_Machines); }

// Column 1 and the three dashes of a machine that is not linked.
Grid_Row_Paint Not_Linked(bool enabled) {
    Grid_Row_Paint row;
    // An enabled but unlinked machine gets text 419 on red; a disabled one gets text 399 on the
    // neutral colour. Column 4's colour is reset here so that an earlier alarm red does not stay.
    row.Text[1] = Get_Text(enabled ? 419 : 399);
    row.Back_Color[1] = enabled ? kColor_Red : kGrid_Neutral;
    row.Text[2] = row.Text[3] = row.Text[4] = kNone;
    row.Back_Color[4] = kGrid_Neutral;
    return row;
}

// Only column 1 is set here; columns 2 to 4 stay nullopt until the callers fill them.
Grid_Row_Paint Linked() {
    Grid_Row_Paint row;
    row.Text[1] = Get_Text(418);
    row.Back_Color[1] = kColor_Green;
    return row;
}

void Alarm_Or(Grid_Row_Paint& row, bool alarm, const QString& phase) {
    if (alarm) {
        row.Text[4] = Alarm_On_Text();
        row.Back_Color[4] = kColor_Red;
    } else {
        row.Back_Color[4] = kGrid_Neutral;
        row.Text[4] = phase;
    }
}

}  // namespace

std::vector<int> Sterilizer_Grid_Machines() {
    std::vector<int> rows;
    for (int i = 1; i <= Count(Sterilizer_Count); ++i)
        if (Sterilizers[i].Number < 100) rows.push_back(i);
    return rows;
}

std::vector<int> Washer_Grid_Machines() {
    std::vector<int> rows;
    for (int i = 1; i <= Count(Washer_Count); ++i) rows.push_back(i);
    return rows;
}

std::optional<Grid_Row_Paint> Sterilizer_Row_Paint(const Sterilizer_Record& r) {
    if (r.Number >= 100) return std::nullopt;
    // The link test depends on the kind: PCD is linked when its status is 0, Hakko and QD when
    // theirs is 1. Any other kind never counts as linked.
    const bool link = (r.Kind == Kind_PCD && r.PCD_Status == 0) || (r.Kind == Kind_Hakko && r.Hakko_Status == 1) ||
                      (r.Kind == Kind_QD && r.Modbus_Status == 1);
    if (!(r.Enabled && link)) return Not_Linked(r.Enabled);
    Grid_Row_Paint row = Linked();
    if (r.Kind == Kind_QD) {
        // QD rows show the job only while Step_Code is positive. The phase cell shows the step
        // number and name unless Alarm_State is positive.
        row.Text[2] = r.Step_Code > 0 ? r.Codice_Commessa : kNone;
        row.Text[3] = QString::number(r.Program_Number) + QStringLiteral(" - ") + r.Program_Name;
        Alarm_Or(row, r.Alarm_State > 0, QString::number(r.Step_Code) + QStringLiteral(" - ") + r.Step_Name);
    } else {
        row.Text[2] = r.Status_Code != 0 ? r.Codice_Commessa : kNone;
        row.Text[3] = Sterilizer_Program_Text(r);
        // Hakko alarms come from Alarm_State 1. For other kinds, Status_Code 1 is the alarm.
        const bool alarm = r.Kind == Kind_Hakko ? r.Alarm_State == 1 : r.Status_Code == 1;
        Alarm_Or(row, alarm, Sterilizer_Step_Text(r.Kind, r.Step_Code, kNone));
    }
    return row;
}

Grid_Row_Paint Washer_Row_Paint(const Washer_Record& r) {
    if (!(r.Enabled && r.Hakko_Status == 1)) return Not_Linked(r.Enabled);
    Grid_Row_Paint row = Linked();
    const bool running = Washer_Cycle_Running(r);
    row.Text[2] = running ? r.Codice_Commessa : kNone;
    row.Text[3] = running ? Washer_Program_Text(r) : kNone;
    Alarm_Or(row, r.Alarm_State == 1, Washer_Step_Text(r));
    return row;
}

void Enable_All_Sterilizers(bool enabled) {
    for (int i = 1; i <= Count(Sterilizer_Count); ++i)
        if (enabled || Sterilizers[i].Number < 100) Sterilizers[i].Enabled = enabled;
}

void Enable_All_Washers(bool enabled) {
    for (int i = 1; i <= Count(Washer_Count); ++i) Washers[i].Enabled = enabled;
}
