/*
 * Turns a washer cycle read, plus the report already filled for it, into the information tab's
 * texts. Identification fields are copied and dates and times formatted. Disinfection values get
 * their units and A0 values are zero-padded. The verdict's colour is chosen from Cycle_Result.
 * Only the work-order code is taken from the report.
 */
#include "core/viewers/washing_information.h"

#include "core/common/archive_dates.h"
#include "core/common/formats.h"
#include "core/viewers/cycle_report.h"

namespace {

// Values laid out as 0xBBGGRR, the BGR order that Verdict_Color holds.
constexpr std::uint32_t kGreen = 0xFF00, kRed = 0xFF, kYellow = 0xFFFF;

// A date never read shows as the time of day 0, as an empty date value always has.
QString Date_Text(const QDate& date) { return date == kDate_Zero ? Seconds_Time_Text(0) : Long_Date_Text(date); }

}  // namespace

Washing_Information Washing_Information_Of(const Washer_Cycle_State& cycle, const Washing_Report& report) {
    Washing_Information info;
    info.Commessa = report.Job_Code;
    info.Machine = cycle.Cycle_Machine;
    info.Cycle = cycle.Cycle_Description;
    info.Operator = cycle.Cycle_Operator;
    info.Progressivo = cycle.Machine_Cycle_Counter;
    info.Start_Date = Date_Text(cycle.Cycle_Date);
    info.Stop_Date = Date_Text(cycle.Cycle_Stop_Date);
    info.Start_Time = Seconds_Time_Text(cycle.Cycle_Start_Time);
    info.Stop_Time = Seconds_Time_Text(cycle.Cycle_Stop_Time);
    info.Temp_Disinfezione = General_Number(cycle.Disinfection_Temperature) + QStringLiteral(" °C");
    info.Tempo_Disinfezione = Format_Number(cycle.Disinfection_Time, "00") + QStringLiteral(" s");
    info.A0_Controllo = Format_Number(cycle.Cycle_A0_Control, "00000");
    info.A0_Registrazione = Format_Number(cycle.Cycle_A0_Recorder, "00000");
    info.Verdict = Cycle_Verdict(cycle.Cycle_Result, cycle.Cycle_Description);
    // Cycle_Result 1 picks green and 2 red; every other value, including the 0 of a cycle without
    // a result, picks yellow.
    info.Verdict_Color = cycle.Cycle_Result == 1 ? kGreen : cycle.Cycle_Result == 2 ? kRed : kYellow;
    return info;
}
