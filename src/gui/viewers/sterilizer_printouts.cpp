#include "gui/viewers/sterilizer_printouts.h"

#include <QPrinter>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/viewers/cycle_report.h"
#include "gui/common/twips.h"
#include "gui/printing/event_list_printout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/viewers/cycle_header_printout.h"
#include "gui/viewers/cycle_plot.h"

namespace {

constexpr double kEvents_Left = 15;  // mm: the event lines stand 15 mm in

QString Plateau_Pair(const QString& first, const QString& first_value, const QString& second,
                     const QString& second_value) {
    return QStringLiteral("%1:%2 - %3:%4").arg(first, first_value, second, second_value);
}

}  // namespace

Graph_Page_Texts Sterilizer_Graph_Texts(const Cycle_Report& report) {
    Graph_Page_Texts texts;
    texts.Header = report.Header;
    texts.Title = report.Work_Order_Caption + QStringLiteral(": ") + report.Work_Order;
    texts.Signature_Caption = report.Signature_Caption;
    texts.Time_Scale = report.Time_Scale;
    QString delta = kDelta_Sign + QStringLiteral("tmax: ") + report.Delta_T_Max;
    if (!report.Test_Note.isEmpty()) delta += QStringLiteral("   ") + kDelta_Sign + report.Test_Note;
    texts.Columns = {
        {{report.Machine_Caption, report.Machine},
         {report.Date_Caption, report.Date + u' ' + report.Time},
         {report.Cycle_Caption, report.Description + QStringLiteral("  N: ") + report.Cycle_Number},
         {report.Operator_Caption, report.Operator},
         {report.Result_Caption, report.Result}},
        {{report.Start_Caption, report.Start_Time},
         {QString(), Plateau_Pair(QStringLiteral("Tc"), report.Tc_Start, QStringLiteral("Pc"), report.Pc_Start)},
         {QString(), Plateau_Pair(QStringLiteral("Tr"), report.Tr_Start, QStringLiteral("Pr"), report.Pr_Start)}},
        {{report.Stop_Caption, report.Stop_Time},
         {QString(), Plateau_Pair(QStringLiteral("Tc"), report.Tc_Stop, QStringLiteral("Pc"), report.Pc_Stop)},
         {QString(), Plateau_Pair(QStringLiteral("Tr"), report.Tr_Stop, QStringLiteral("Pr"), report.Pr_Stop)}},
        {{report.Duration_Caption, report.Duration},
         {QString(), Plateau_Pair(QStringLiteral("Tcmin"), report.Tc_Min, QStringLiteral("Tcmax"), report.Tc_Max)},
         {QString(), Plateau_Pair(QStringLiteral("Trmin"), report.Tr_Min, QStringLiteral("Trmax"), report.Tr_Max)},
         {QString(), delta},
         {QStringLiteral("F0"), report.F0}},
    };
    return texts;
}

int Print_Sterilizer_Graph(const CyclePlot& plot, Cycle_Report& report, Sterilizer_Graph_Printout which,
                           bool verbose) {
    Printout_Options options;
    options.Document_Name = report.Work_Order + u' ' + Strip_Ampersands(Get_Text(533));
    options.Report_Done = verbose || which == Sterilizer_Graph_Printout::Window;
    return Run_Printer_Printout(options, [&](QPrinter& printer) {
        report.Time_Scale =
            which == Sterilizer_Graph_Printout::At_240mmh ? Get_Text(372.5) + QStringLiteral(": 240 mm/h") : QString();
        const Graph_Page_Texts texts = Sterilizer_Graph_Texts(report);
        const Print_Outcome outcome =
            which == Sterilizer_Graph_Printout::At_240mmh
                ? plot.Print_Graph_240mmh(printer, texts)
                : plot.Print_Graph(which == Sterilizer_Graph_Printout::Page ? kPrint_Page : kPrint_Window, printer, texts);
        if (outcome.Code == 0) return QString();
        return outcome.Error.isEmpty() ? QStringLiteral("The graph could not be printed") : outcome.Error;
    });
}

int Print_Sterilizer_Events(const Cycle_Report& report, const QString& events_text, bool verbose) {
    Printout_Options options;
    options.Document_Name = report.Work_Order + u' ' + Get_Text(347.5);
    options.Steps = 2;
    options.Report_Done = verbose;
    // The printout has no step codes of its own: the note reads "developers: " then " / ".
    options.Error_Text = [](const QString& description) {
        return QStringLiteral("Error in printing. Please report this code to developers: ") + QStringLiteral(" / ") +
               description;
    };
    return Run_Printout(options, [&](Print_Surface& page) {
        const QString title = Get_Text(347.5);
        Print_Cycle_Header(page, report, title);
        page.Set_Font_Name(QStringLiteral("Arial"));
        page.Set_Font_Size(14);
        page.Set_Font_Bold(true);
        page.CurrentX = 10;
        page.Print(title);
        page.Print(QString());
        page.Set_Font_Name(QStringLiteral("Courier New"));
        page.Set_Font_Size(10);
        page.Set_Font_Bold(false);
        if (!Print_Event_List(page, Lines_Of(events_text), page.CurrentY, kEvents_Left)) return;
        if (page.CurrentY > page.Bottom() && !page.New_Page()) return;
        page.Draw_Width = 2;
        page.Draw_Color = Qt::black;
        page.Line(10, page.CurrentY, page.Paper_Width - 10, page.CurrentY);
    });
}
