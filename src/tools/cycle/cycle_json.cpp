/*
 * Reads one cycle file with the program's own readers and describes it as JSON. Cycle_Json picks
 * the washer reader for paths ending in "LAV" and the sterilizer reader otherwise. It records the
 * outcome, the header fields, the first and last value of each channel, and the event lines. A
 * sterilizer cycle that reads in full also gets its plateau and filled report. Cycle_Failure takes
 * that JSON back and words the message for a failed read, telling apart a missing path, an
 * unreadable file, and a file without a usable cycle.
 */
#include "tools/cycle/cycle_json.h"

#include <QJsonArray>

#include <sys/stat.h>

#include "core/common/archive_dates.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/viewers/cycle_report.h"
#include "core/viewers/washer_cycle.h"

namespace {

// Singles as they read (7 significant digits), not with the digits of their double.
double Single(float value) { return QString::number(value, 'g', 7).toDouble(); }

// Cycle_Failure compares against these same names, so renaming one changes both ends. A value
// outside the enum gives an empty name.
QString Outcome_Name(Read_Outcome outcome) {
    switch (outcome) {
        case Read_Outcome::Source_Not_Valid: return QStringLiteral("source not valid");
        case Read_Outcome::Not_Opened: return QStringLiteral("not opened");
        case Read_Outcome::Too_Large: return QStringLiteral("too large");
        case Read_Outcome::No_Usable_Cycle: return QStringLiteral("no usable cycle");
        case Read_Outcome::Read: return QStringLiteral("read");
    }
    return {};
}

// Only the two ends of a channel are kept. An empty channel gives an empty object, not zeros, so a
// missing channel is not mistaken for readings of 0.
QJsonObject Channel(const std::vector<float>& values) {
    QJsonObject channel;
    if (values.empty()) return channel;
    channel.insert(QStringLiteral("first"), Single(values.front()));
    channel.insert(QStringLiteral("last"), Single(values.back()));
    return channel;
}

// Each text member of the report is inserted under its own name through a table of pointers. A new
// text field therefore needs only one table entry; the two non-text fields follow the loop.
QJsonObject Report_Json(const Cycle_Report& r) {
    const std::pair<const char*, const QString*> texts[] = {
        {"Work_Order", &r.Work_Order}, {"Barcode", &r.Barcode}, {"Date", &r.Date}, {"Time", &r.Time},
        {"Machine", &r.Machine}, {"Description", &r.Description}, {"Cycle_Number", &r.Cycle_Number},
        {"Operator", &r.Operator}, {"Result", &r.Result}, {"Header", &r.Header}, {"Tc_Start", &r.Tc_Start},
        {"Pc_Start", &r.Pc_Start}, {"Tr_Start", &r.Tr_Start}, {"Pr_Start", &r.Pr_Start}, {"Tc_Stop", &r.Tc_Stop},
        {"Pc_Stop", &r.Pc_Stop}, {"Tr_Stop", &r.Tr_Stop}, {"Pr_Stop", &r.Pr_Stop}, {"Start_Time", &r.Start_Time},
        {"Stop_Time", &r.Stop_Time}, {"Duration", &r.Duration}, {"Tc_Max", &r.Tc_Max}, {"Tc_Min", &r.Tc_Min},
        {"Tr_Max", &r.Tr_Max}, {"Tr_Min", &r.Tr_Min}, {"Delta_T_Max", &r.Delta_T_Max},
        {"Work_Order_Caption", &r.Work_Order_Caption}, {"Date_Caption", &r.Date_Caption},
        {"Time_Caption", &r.Time_Caption}, {"Machine_Caption", &r.Machine_Caption},
        {"Cycle_Caption", &r.Cycle_Caption}, {"Operator_Caption", &r.Operator_Caption},
        {"Signature_Caption", &r.Signature_Caption}, {"Start_Caption", &r.Start_Caption},
        {"Stop_Caption", &r.Stop_Caption}, {"Duration_Caption", &r.Duration_Caption},
        {"Result_Caption", &r.Result_Caption}, {"Time_Scale", &r.Time_Scale}, {"F0", &r.F0},
        {"Test_Note", &r.Test_Note},
    };
    QJsonObject report;
    for (const auto& [name, text] : texts) report.insert(QLatin1String(name), *text);
    report.insert(QStringLiteral("Code_Valid"), r.Code_Valid);
    // Through Single, a float 121.1f is written as 121.1 rather than its double's
    // 121.09999847412109.
    report.insert(QStringLiteral("Temperature"), Single(r.Temperature));
    return report;
}

// The header, channels and event lines are written whatever the outcome, so a failed read still
// shows how far the reader got.
QJsonObject Sterilizer_Json(const Cycle_Request& request) {
    Sterilizer_Cycle_State cycle;
    const Read_Outcome outcome = Read_Sterilizer_Cycle(request, cycle);
    QJsonObject json;
    json.insert(QStringLiteral("kind"), QStringLiteral("sterilizer"));
    json.insert(QStringLiteral("outcome"), Outcome_Name(outcome));
    if (!cycle.Open_Error.isEmpty()) json.insert(QStringLiteral("open_error"), cycle.Open_Error);
    json.insert(QStringLiteral("File_Kind"), cycle.File_Kind);
    QJsonObject header;
    header.insert(QStringLiteral("Cycle_Machine"), cycle.Cycle_Machine);
    header.insert(QStringLiteral("Cycle_Date"), Short_Date_Text(cycle.Cycle_Date));
    header.insert(QStringLiteral("Cycle_Start_Time"), Seconds_Time_Text(cycle.Cycle_Start_Time));
    header.insert(QStringLiteral("Cycle_Description"), cycle.Cycle_Description);
    header.insert(QStringLiteral("Cycle_Operator"), cycle.Cycle_Operator);
    header.insert(QStringLiteral("Cycle_Result"), cycle.Cycle_Result);
    header.insert(QStringLiteral("Steril_Temperature"), Single(cycle.Steril_Temperature));
    header.insert(QStringLiteral("F0_Value"), Single(cycle.F0_Value));
    json.insert(QStringLiteral("header"), header);
    json.insert(QStringLiteral("Sample_Count"), cycle.Sample_Count);
    // Written only when File_Kind is 3. For the other kinds the key is absent rather than holding
    // a zero time.
    if (cycle.File_Kind == 3) json.insert(QStringLiteral("First_Sample_Time"), Seconds_Time_Text(cycle.First_Sample_Time));
    QJsonObject channels;
    channels.insert(QStringLiteral("Tc_Values"), Channel(cycle.Tc_Values));
    channels.insert(QStringLiteral("Pc_Values"), Channel(cycle.Pc_Values));
    channels.insert(QStringLiteral("Tr_Values"), Channel(cycle.Tr_Values));
    channels.insert(QStringLiteral("Pr_Values"), Channel(cycle.Pr_Values));
    json.insert(QStringLiteral("channels"), channels);
    json.insert(QStringLiteral("event_lines"), cycle.Event_Lines);
    // A cycle that did not read in full ends here, so its JSON has no "plateau" or "report" keys.
    if (outcome != Read_Outcome::Read) return json;

    // As the viewer's load: the plateau only for a cycle with a sterilizing temperature.
    const Plateau_Result plateau =
        cycle.Steril_Temperature > 0 ? Find_Sterilization_Plateau(cycle) : Plateau_Result{};
    // A sterilizing temperature of zero or below gives a default Plateau_Result, and its values
    // are still written below.
    QJsonObject plateau_json;
    plateau_json.insert(QStringLiteral("Plateau_Start"), plateau.Plateau_Start);
    plateau_json.insert(QStringLiteral("Plateau_Stop"), plateau.Plateau_Stop);
    plateau_json.insert(QStringLiteral("Plateau_Start_Time"), Seconds_Time_Text(plateau.Plateau_Start_Time));
    plateau_json.insert(QStringLiteral("Plateau_Stop_Time"), Seconds_Time_Text(plateau.Plateau_Stop_Time));
    plateau_json.insert(QStringLiteral("Plateau_Duration"), Seconds_Time_Text(plateau.Plateau_Duration));
    plateau_json.insert(QStringLiteral("Plateau_Tc_Max"), Single(plateau.Plateau_Tc_Max));
    plateau_json.insert(QStringLiteral("Plateau_Tc_Min"), Single(plateau.Plateau_Tc_Min));
    plateau_json.insert(QStringLiteral("Plateau_Tr_Max"), Single(plateau.Plateau_Tr_Max));
    plateau_json.insert(QStringLiteral("Plateau_Tr_Min"), Single(plateau.Plateau_Tr_Min));
    plateau_json.insert(QStringLiteral("Dt_Max"), Single(plateau.Dt_Max));
    json.insert(QStringLiteral("plateau"), plateau_json);
    Cycle_Report report;
    // The report is filled from the same cycle, plateau and request, so its texts rest on the
    // plateau written above.
    Fill_Cycle_Report(report, cycle, plateau, request);
    json.insert(QStringLiteral("report"), Report_Json(report));
    return json;
}

// Works like the sterilizer path but with the washer's header and channels, and with no plateau or
// report. The consumption rows are written for every outcome.
QJsonObject Washer_Json(const Cycle_Request& request) {
    Washer_Cycle_State cycle;
    const Read_Outcome outcome = Read_Washing_Cycle(request, cycle);
    QJsonObject json;
    json.insert(QStringLiteral("kind"), QStringLiteral("washer"));
    json.insert(QStringLiteral("outcome"), Outcome_Name(outcome));
    if (!cycle.Open_Error.isEmpty()) json.insert(QStringLiteral("open_error"), cycle.Open_Error);
    QJsonObject header;
    header.insert(QStringLiteral("Cycle_Machine"), cycle.Cycle_Machine);
    header.insert(QStringLiteral("Cycle_Date"), Short_Date_Text(cycle.Cycle_Date));
    header.insert(QStringLiteral("Cycle_Start_Time"), Seconds_Time_Text(cycle.Cycle_Start_Time));
    header.insert(QStringLiteral("Cycle_Stop_Date"), Short_Date_Text(cycle.Cycle_Stop_Date));
    header.insert(QStringLiteral("Cycle_Stop_Time"), Seconds_Time_Text(cycle.Cycle_Stop_Time));
    header.insert(QStringLiteral("Cycle_Description"), cycle.Cycle_Description);
    header.insert(QStringLiteral("Cycle_Operator"), cycle.Cycle_Operator);
    header.insert(QStringLiteral("Cycle_Result"), cycle.Cycle_Result);
    header.insert(QStringLiteral("Disinfection_Temperature"), cycle.Disinfection_Temperature);
    header.insert(QStringLiteral("Disinfection_Time"), cycle.Disinfection_Time);
    header.insert(QStringLiteral("Cycle_A0_Control"), cycle.Cycle_A0_Control);
    header.insert(QStringLiteral("Cycle_A0_Recorder"), cycle.Cycle_A0_Recorder);
    header.insert(QStringLiteral("Washer_Status"), cycle.Washer_Status);
    header.insert(QStringLiteral("Has_Pressures"), cycle.Has_Pressures);
    header.insert(QStringLiteral("Has_Conductivity"), cycle.Has_Conductivity);
    header.insert(QStringLiteral("Machine_Cycle_Counter"), cycle.Machine_Cycle_Counter);
    json.insert(QStringLiteral("header"), header);
    json.insert(QStringLiteral("Sample_Count"), cycle.Sample_Count);
    QJsonObject channels;
    channels.insert(QStringLiteral("Tank_Temp_Values"), Channel(cycle.Tank_Temp_Values));
    channels.insert(QStringLiteral("Tank_Temp_Recorder_Values"), Channel(cycle.Tank_Temp_Recorder_Values));
    channels.insert(QStringLiteral("Impeller_Pressure_Values"), Channel(cycle.Impeller_Pressure_Values));
    channels.insert(QStringLiteral("Basket_Pressure_Values"), Channel(cycle.Basket_Pressure_Values));
    channels.insert(QStringLiteral("Conductivity_Values"), Channel(cycle.Conductivity_Values));
    json.insert(QStringLiteral("channels"), channels);
    json.insert(QStringLiteral("event_lines"), cycle.Event_Lines);
    QJsonArray rows;
    for (const Consumption_Row& row : cycle.Consumi_Rows) {
        if (row.Cells[0].isEmpty()) continue;  // the grid's empty first row
        // Cells keep their order in the row, empty ones included.
        QJsonArray cells;
        for (const QString& cell : row.Cells) cells.append(cell);
        QJsonObject json_row;
        json_row.insert(QStringLiteral("cells"), cells);
        // The colour is written in hex after "&H" and upper-cased: 0xff00 gives "&HFF00".
        json_row.insert(QStringLiteral("color"), QStringLiteral("&H%1").arg(row.Color, 0, 16).toUpper());
        rows.append(json_row);
    }
    json.insert(QStringLiteral("consumption_rows"), rows);
    return json;
}

}  // namespace

// The reader is chosen only by the path's ending, ignoring case: "a.lav" goes to the washer
// reader, anything else such as "a.VRK" or "a.QD" to the sterilizer one. The path is added under
// "file" after the reader's keys.
QJsonObject Cycle_Json(const QString& path, Cycle_Choice which) {
    Cycle_Request request;
    request.Source = 1;
    request.Filename = path;
    request.Which = which;
    QJsonObject json = path.endsWith(QLatin1String("LAV"), Qt::CaseInsensitive) ? Washer_Json(request)
                                                                               : Sterilizer_Json(request);
    json.insert(QStringLiteral("file"), path);
    return json;
}

std::optional<Cycle_Read_Failure> Cycle_Failure(const QString& path, const QJsonObject& json) {
    const QString outcome = json.value(QStringLiteral("outcome")).toString();
    if (outcome == Outcome_Name(Read_Outcome::Read)) return std::nullopt;
    // A file that was too large takes the reader's own message, without looking at the path again.
    if (outcome == Outcome_Name(Read_Outcome::Too_Large))
        return Cycle_Read_Failure{Read_Failure_Message(Read_Outcome::Too_Large, path)};
    // By the name's bytes, as the reader opened it.
    struct stat status {};
    // The path is checked through its native bytes, so a name the reader could open is judged the
    // same way here.
    const bool exists = ::stat(Native_Path(path).constData(), &status) == 0;
    // A data section found counts one sample at least.
    const bool header = json.value(QStringLiteral("Sample_Count")).toInt() > 0;
    const bool no_cycle = outcome == Outcome_Name(Read_Outcome::No_Usable_Cycle);
    // An existing path that is not a folder, failed, and is not "no usable cycle" is a file that
    // could not be read. Its open_error, if any, follows the path after ": ".
    if (!no_cycle && exists && !S_ISDIR(status.st_mode)) {
        // A pipe, a device, a kernel file or a failed read: the reader's own reason.
        const QString reason = json.value(QStringLiteral("open_error")).toString();
        return Cycle_Read_Failure{Get_Text(211) + u' ' + path + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)};
    }
    // The other cases choose a text. No usable cycle gives 628 when samples were counted and 627
    // when none were. A missing path gives 625, and a folder gives 626: a folder path gets text
    // 626, a space and the path.
    const QString text = no_cycle ? (header ? Get_Text(628) : Get_Text(627)) : !exists ? Get_Text(625) : Get_Text(626);
    // The second member is true only for a file with no usable cycle whose header was found.
    return Cycle_Read_Failure{text + u' ' + path, no_cycle && header};
}
