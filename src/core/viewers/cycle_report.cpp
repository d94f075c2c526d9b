/*
 * Turns one sterilizer cycle read and its plateau into the report's display texts.
 * Fill_Cycle_Report sets the captions first, then the work-order fields from the request, then the
 * fields taken straight from the cycle. For a File_Kind 3 cycle with a Work_Order_Code, that code
 * is used instead of the request's. Last comes the plateau block: it starts as "N.A." everywhere
 * and is overwritten only when the plateau lies within the stored samples. The recorder values,
 * Delta_T_Max and F0 are filled only for File_Kinds 2 and 3.
 */
#include "core/viewers/cycle_report.h"

#include "core/archive/archive_paths.h"
#include "core/common/archive_dates.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {

const QString kNot_Available = QStringLiteral("N.A.");

QString Temperature_Text(float value) { return Format_Number(value, "000.0") + QStringLiteral("°C"); }
QString Pressure_Text(float value) { return Format_Number(value, "0.00") + QStringLiteral(" bar"); }

}  // namespace

QString Cycle_Verdict(int cycle_result, const QString& cycle_description) {
    // The test wording depends only on the description. A result other than 1 or 2 gives the same
    // unknown verdict either way.
    const bool test = cycle_description.contains(QLatin1String("Test"), Qt::CaseInsensitive);
    switch (cycle_result) {
        case 1: return Get_Text(test ? 331.5 : 331);
        case 2: return Get_Text(test ? 332.5 : 332);
        default: return Get_Text(209);
    }
}

QString Work_Order_Of_File(const QString& filename) {
    // Both separators are tried so that either kind of path works. With neither, lastIndexOf gives
    // -1 and mid(0) keeps the whole name. For example, "dir\\AB123.X.Y" gives "AB123".
    const qsizetype slash = std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\'));
    const QString last = filename.mid(slash + 1);
    const qsizetype dot = last.indexOf(u'.');
    return dot < 0 ? last : last.left(dot);
}

QString Code_Cycle_Number(const QString& code, int file_kind) {
    // A code without "ZZ" gives its first 11 characters, or all of it when shorter.
    if (!code.startsWith(QLatin1String("ZZ"))) return code.left(11);
    // The serial's length varies here, so the number is taken from the end: "ZZ9A00042" gives
    // "00042". A code under 7 characters gives an empty text.
    if (file_kind == 3) return code.size() >= 7 ? code.right(5) : QString();
    // Other ZZ codes hold the number at characters 6 to 10: "ZZ123400042" gives "00042".
    return code.mid(6, 5);
}

void Fill_Cycle_Report(Cycle_Report& report, const Sterilizer_Cycle_State& cycle, const Plateau_Result& plateau,
                       const Cycle_Request& request) {
    report.Work_Order_Caption = Get_Text(142);
    report.Date_Caption = Get_Text(169);
    report.Time_Caption = Get_Text(170);
    report.Machine_Caption = Get_Text(402);
    report.Cycle_Caption = Get_Text(339);
    report.Operator_Caption = Get_Text(338.5);
    report.Signature_Caption = Get_Text(525.5);
    report.Start_Caption = Get_Text(167.5);
    report.Stop_Caption = Get_Text(168.5);
    report.Duration_Caption = Get_Text(524.5);
    report.Result_Caption = Get_Text(330);

    // Only Source 0 and 1 name a code. Any other source leaves the work-order fields untouched.
    if (request.Source == 0 || request.Source == 1) {
        QString code = request.Source == 0 ? request.Codice_Commessa : Work_Order_Of_File(request.Filename);
        // A network-attached cycle's file names its code, but a file kept aside by a later cycle of
        // its number has "~n" after it, and a serial may hold "~" itself: the code is the one the
        // file was written under, in its own header.
        if (cycle.File_Kind == 3 && !cycle.Work_Order_Code.isEmpty()) code = cycle.Work_Order_Code;
        report.Work_Order = code;
        report.Barcode = u'*' + code + u'*';
        report.Code_Valid = -1;
        report.Cycle_Number = Code_Cycle_Number(code, cycle.File_Kind);
    }

    report.Machine = cycle.Cycle_Machine;
    report.Date = Short_Date_Text(cycle.Cycle_Date);
    report.Time = Seconds_Time_Text(cycle.Cycle_Start_Time);
    report.Result = Cycle_Verdict(cycle.Cycle_Result, cycle.Cycle_Description);
    report.Operator = cycle.Cycle_Operator;
    report.Header = Graph_Header;
    report.Description = cycle.Cycle_Description;
    report.Temperature = cycle.Steril_Temperature;
    // The note is set only for a Steril_Temperature of exactly -1 together with result 1.
    report.Test_Note = cycle.Steril_Temperature == -1.0f && cycle.Cycle_Result == 1 ? QStringLiteral("pmax <= 13mbar")
                                                                                     : QString();

    QString* plateau_fields[] = {&report.Tc_Start, &report.Pc_Start, &report.Tr_Start, &report.Pr_Start,
                                 &report.Tc_Stop,  &report.Pc_Stop,  &report.Tr_Stop,  &report.Pr_Stop,
                                 &report.Start_Time, &report.Stop_Time, &report.Duration, &report.Tc_Max,
                                 &report.Tc_Min,   &report.Tr_Max,   &report.Tr_Min,   &report.Delta_T_Max,
                                 &report.F0};
    // Every plateau field starts as N.A., so each early return below leaves the fields it has not
    // reached in that state.
    for (QString* field : plateau_fields) *field = kNot_Available;
    const int last = cycle.Stored_Samples();
    // The plateau is used only with a positive sterilizing temperature and sample numbers inside
    // the stored samples. Plateau_Start 0, which means no plateau was found, fails here.
    if (cycle.Steril_Temperature <= 0 || plateau.Plateau_Start < 1 || plateau.Plateau_Stop > last) return;

    // Turns sample numbers counted from 1 into vector indices: Plateau_Start 11 and Plateau_Stop
    // 31 read elements 10 and 30.
    const size_t s = size_t(plateau.Plateau_Start - 1), e = size_t(plateau.Plateau_Stop - 1);
    // A temperature and pressure channel's values at the plateau's first and last sample.
    auto channel_ends = [&](const std::vector<float>& t, const std::vector<float>& p, QString& t_start,
                            QString& p_start, QString& t_stop, QString& p_stop) {
        t_start = Temperature_Text(t[s]);
        p_start = Pressure_Text(p[s]);
        t_stop = Temperature_Text(t[e]);
        p_stop = Pressure_Text(p[e]);
    };
    channel_ends(cycle.Tc_Values, cycle.Pc_Values, report.Tc_Start, report.Pc_Start, report.Tc_Stop, report.Pc_Stop);
    report.Start_Time = Seconds_Time_Text(plateau.Plateau_Start_Time);
    report.Stop_Time = Seconds_Time_Text(plateau.Plateau_Stop_Time);
    report.Duration = Seconds_Time_Text(plateau.Plateau_Duration);
    report.Tc_Max = Temperature_Text(plateau.Plateau_Tc_Max);
    report.Tc_Min = Temperature_Text(plateau.Plateau_Tc_Min);
    // Kinds other than 2 and 3 stop here, so their recorder fields, Delta_T_Max and F0 stay N.A.
    if (cycle.File_Kind != 2 && cycle.File_Kind != 3) return;
    channel_ends(cycle.Tr_Values, cycle.Pr_Values, report.Tr_Start, report.Pr_Start, report.Tr_Stop, report.Pr_Stop);
    report.Tr_Max = Temperature_Text(plateau.Plateau_Tr_Max);
    report.Tr_Min = Temperature_Text(plateau.Plateau_Tr_Min);
    report.Delta_T_Max = Temperature_Text(plateau.Dt_Max);
    // An F0_Value of -1 leaves F0 as N.A.
    if (cycle.F0_Value != -1.0f) report.F0 = General_Number(cycle.F0_Value, 7);
}
