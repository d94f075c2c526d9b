#include "gui/viewers/washing_printouts.h"

#include <QPrinter>
#include <QStringList>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "gui/common/twips.h"
#include "gui/printing/event_list_printout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/viewers/cycle_plot.h"
#include "gui/viewers/washing_header.h"

namespace {

constexpr double kEvents_Left = 15;  // mm: the event lines stand 15 mm in

}  // namespace

Graph_Page_Texts Washing_Page_Texts(const Washing_Report& report) {
    Graph_Page_Texts texts;
    texts.Header = report.Header_Text;
    texts.Title = report.Job_Caption + QStringLiteral(": ") + report.Job_Code;
    texts.Columns = {
        {{report.Machine_Caption, report.Machine},
         {report.Cycle_Caption, report.Cycle},
         {QString(), report.Batch_Code},
         {report.Operator_Caption, report.Operator}},
        {{report.Start_Date_Caption, report.Start_Date},
         {report.Start_Time_Caption, report.Start_Time},
         {report.Stop_Date_Caption, report.Stop_Date},
         {report.Stop_Time_Caption, report.Stop_Time}},
        {{report.Disinfection_Temp_Caption, report.Disinfection_Temp},
         {report.Disinfection_Time_Caption, report.Disinfection_Time},
         {report.A0_Control_Caption, report.A0_Control},
         {report.A0_Recorder_Caption, report.A0_Recorder},
         {report.Result_Caption, report.Verdict}},
    };
    texts.Signature_Caption = report.Signature_Caption;
    return texts;
}

int Print_Washing_Graph(const CyclePlot& plot, int mode, const Washing_Report& report, bool report_done) {
    Printout_Options options;
    options.Document_Name = report.Job_Code + u' ' + Strip_Ampersands(Get_Text(533));
    options.Report_Done = report_done;
    return Run_Printer_Printout(options, [&](QPrinter& printer) {
        const Print_Outcome outcome = plot.Print_Graph(mode, printer, Washing_Page_Texts(report));
        if (outcome.Code == 0) return QString();
        return outcome.Error.isEmpty() ? QStringLiteral("The graph could not be printed") : outcome.Error;
    });
}

int Print_Washing_Events(const Washing_Report& report, const QString& machine_cycle_number, const QString& events_text,
                         bool verbose) {
    QString step;
    Printout_Options options;
    options.Document_Name = report.Job_Code + u' ' + Get_Text(347.5);
    options.Steps = 2;
    options.Report_Done = verbose;
    options.Error_Text = [&step](const QString& description) {
        return QStringLiteral("Error in printing. Please report this code to developers: ") + step + u'/' + description;
    };
    return Run_Printout(options, [&](Print_Surface& page) {
        const QString title = Get_Text(347.5);
        Print_Washing_Header(page, report, machine_cycle_number, title);
        page.CurrentX = 10;
        page.Set_Font_Name(QStringLiteral("Arial"));
        page.Set_Font_Size(14);
        page.Set_Font_Bold(true);
        page.Print(title);
        page.Print(QString());

        step = QStringLiteral("B14");
        page.Set_Font_Name(QStringLiteral("Courier New"));
        page.Set_Font_Size(10);
        page.Set_Font_Bold(false);
        if (!Print_Event_List(page, Lines_Of(events_text), page.CurrentY, kEvents_Left)) return;

        step = QStringLiteral("B15");
        if (page.CurrentY > page.Bottom() && !page.New_Page()) return;
        page.Draw_Width = 2;
        page.Line(10, page.CurrentY, page.Paper_Width - 10, page.CurrentY);
        // The document is ended by the frame.
        step = QStringLiteral("B16");
    });
}
