/*
 * Fills the printed washer report in three steps. First the captions come from the texts of the
 * current language. Then the work-order code and barcode are set, but only for the two request
 * sources that carry one. Last, the cycle's dates, times, machine, program, batch, operator,
 * disinfection values and verdict are copied in. Washer_Job_Code derives the code when the request
 * names a file.
 */
#include "core/viewers/washing_report.h"

#include "core/common/archive_dates.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/viewers/cycle_report.h"

// Either separator counts, whichever comes last. With neither, lastIndexOf gives -1 and mid(0)
// keeps the whole name. For example, "C:\data\1234.LAV" becomes "1234.LAV" and then "1234". A name
// of four characters or fewer gives "".
QString Washer_Job_Code(const QString& filename) {
    const qsizetype slash = std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\'));
    const QString last = filename.mid(slash + 1);
    return last.size() > 4 ? last.left(last.size() - 4) : QString();
}

void Fill_Washing_Report(Washing_Report& report, const Washer_Cycle_State& cycle, const Cycle_Request& request) {
    report.Job_Caption = Get_Text(142);
    report.Start_Date_Caption = Get_Text(349);
    report.Start_Time_Caption = Get_Text(350);
    report.Stop_Date_Caption = Get_Text(349.5);
    report.Stop_Time_Caption = Get_Text(350.5);
    report.Machine_Caption = Get_Text(402.5);
    report.Cycle_Caption = Get_Text(306);
    report.Operator_Caption = Get_Text(338.5);
    report.Signature_Caption = Get_Text(525.5);
    report.Disinfection_Temp_Caption = Get_Text(413.5);
    report.Disinfection_Time_Caption = Get_Text(415.5);
    report.A0_Control_Caption = Get_Text(416.5);
    report.A0_Recorder_Caption = Get_Text(417.5);
    report.Result_Caption = Get_Text(507);

    // Source 0 takes the code typed with the request and Source 1 the file name's code. With any
    // other source, the code, barcode and Barcode_Flag keep whatever the report held before.
    if (request.Source == 0 || request.Source == 1) {
        report.Job_Code = request.Source == 0 ? request.Codice_Commessa : Washer_Job_Code(request.Filename);
        report.Barcode = u'*' + report.Job_Code + u'*';
        report.Barcode_Flag = true;
    }

    report.Start_Date = Short_Date_Text(cycle.Cycle_Date);
    report.Stop_Date = Short_Date_Text(cycle.Cycle_Stop_Date);
    report.Start_Time = Seconds_Time_Text(cycle.Cycle_Start_Time);
    report.Stop_Time = Seconds_Time_Text(cycle.Cycle_Stop_Time);
    report.Machine = cycle.Cycle_Machine;
    report.Cycle = cycle.Cycle_Description;
    report.Batch_Code = Get_Text(564) + QStringLiteral(": ") + cycle.Machine_Cycle_Counter;
    report.Operator = cycle.Cycle_Operator;
    report.Verdict = Cycle_Verdict(cycle.Cycle_Result, cycle.Cycle_Description);
    report.Header_Text = Graph_Header;
    report.Disinfection_Temp = General_Number(cycle.Disinfection_Temperature) + QStringLiteral(" °C");
    report.Disinfection_Time = General_Number(cycle.Disinfection_Time) + QStringLiteral(" s");
    report.A0_Control = Format_Number(cycle.Cycle_A0_Control, "00000");
    report.A0_Recorder = Format_Number(cycle.Cycle_A0_Recorder, "00000");
}
