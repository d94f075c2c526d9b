#include "gui/viewers/cycle_header_printout.h"

#include <algorithm>
#include <cmath>

#include "core/common/prompts.h"
#include "core/viewers/cycle_report.h"
#include "gui/printing/code39.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "gui/viewers/graph_page_texts.h"

namespace {

const QString kArial = QStringLiteral("Arial");
const QString kCourier = QStringLiteral("Courier New");

constexpr double kEdge = 10;          // the block's left edge, and its right edge from the paper's
constexpr double kCaption_X = 13;
constexpr double kValue_X = 36;
constexpr double kPlateau_X = 85;
constexpr double kBarcode_Left = 82;  // also the frame's inner line
constexpr double kSummary_X = 138;
constexpr double kBand_Height = 17;
constexpr double kBlock_Height = 50;
constexpr double kModule = 0.4;       // mm per narrow bar
constexpr double kBar_Height = 8;
constexpr double kBarcode_Line = 9;   // the room the bars take, as a 24-point line of the barcode font

void Font(Print_Surface& page, const QString& name, double size, bool bold) {
    page.Set_Font_Name(name);
    page.Set_Font_Size(size);
    page.Set_Font_Bold(bold);
}

void Print_At(Print_Surface& page, double x, const QString& text, bool line_end = true) {
    page.CurrentX = x;
    page.Print(text, line_end);
}

void Print_Left_Row(Print_Surface& page, const QString& caption, const QString& value) {
    page.Set_Font_Bold(true);
    Print_At(page, kCaption_X, caption + u':', false);
    page.Set_Font_Bold(false);
    Print_At(page, kValue_X, value);
}

// A caption line in Arial bold, then two value lines in Courier New.
void Print_Plateau_Item(Print_Surface& page, double x, const QString& heading, const QString& first,
                        const QString& second) {
    Font(page, kArial, page.Font_Size(), true);
    Print_At(page, x, heading);
    Font(page, kCourier, page.Font_Size(), false);
    Print_At(page, x, first);
    Print_At(page, x, second);
}

}  // namespace

void Print_Cycle_Header(Print_Surface& page, const Cycle_Report& report, const QString& title) {
    const double right = page.Paper_Width - kEdge;
    page.Draw_Color = Qt::black;

    Print_Page_Header(page);
    page.CurrentY = 30;
    Font(page, kArial, 24, true);
    page.CurrentX = Center_Text_X(page, kEdge, right, title);
    page.Print(title);
    page.CurrentY += 15;
    Step_Progress();

    const double y0 = page.CurrentY;
    const int line_width = page.Draw_Width;
    page.Draw_Width = 15;
    page.Fill = Fill_Style::Transparent;
    page.Box(kEdge, y0, right, y0 + kBand_Height);
    page.Box(kEdge, y0, right, y0 + kBlock_Height);
    page.Line(kEdge, y0 + kBand_Height, right, y0 + kBand_Height);
    page.Line(kBarcode_Left, y0 + kBand_Height, kBarcode_Left, y0 + kBlock_Height);
    page.Draw_Width = line_width;

    const double y1 = y0 + 2;
    Font(page, kArial, 14, true);
    page.CurrentY = y1 + 3.5;
    Print_At(page, kCaption_X, report.Work_Order_Caption + u':', false);
    Print_At(page, kValue_X + 10, report.Work_Order);

    page.CurrentY += 9.5;
    page.Set_Font_Size(11);
    Print_Left_Row(page, report.Machine_Caption, report.Machine);
    page.CurrentY += 1;
    Print_Left_Row(page, report.Date_Caption, report.Date + u' ' + report.Time);
    page.CurrentY += 1;
    Print_Left_Row(page, report.Cycle_Caption, report.Description);
    Print_At(page, kValue_X, QStringLiteral("N: ") + report.Cycle_Number);
    page.CurrentY += 1;
    Print_Left_Row(page, report.Operator_Caption, report.Operator);

    // The bars come from the code itself; the record holds it between its "*" start and stop.
    const QString code = report.Barcode.mid(1, report.Barcode.size() - 2);
    page.CurrentY = y1 + 1;
    // The bars' room is kept when Code 39 cannot carry the code, so the rows below keep their places.
    Print_Code39(page, code, kBarcode_Left, right, page.CurrentY, kModule, kBar_Height);
    page.CurrentY += kBarcode_Line;
    Font(page, kCourier, 9, false);
    page.CurrentX = Center_Text_X(page, kBarcode_Left, right, code);
    page.Print(code);
    page.CurrentY += 5.5;

    Font(page, kArial, 9, true);
    const double y2 = page.CurrentY;
    Print_Plateau_Item(page, kPlateau_X, report.Start_Caption + QStringLiteral(": ") + report.Start_Time,
                       QStringLiteral("Tc:%1 - Pc:%2").arg(report.Tc_Start, report.Pc_Start),
                       QStringLiteral("Tr:%1 - Pr:%2").arg(report.Tr_Start, report.Pr_Start));
    page.CurrentY += 5;
    Print_Plateau_Item(page, kPlateau_X, report.Stop_Caption + QStringLiteral(": ") + report.Stop_Time,
                       QStringLiteral("Tc:%1 - Pc:%2").arg(report.Tc_Stop, report.Pc_Stop),
                       QStringLiteral("Tr:%1 - Pr:%2").arg(report.Tr_Stop, report.Pr_Stop));
    page.CurrentY += 5;

    page.CurrentY = y2;
    Print_Plateau_Item(page, kSummary_X, report.Duration_Caption + QStringLiteral(": ") + report.Duration,
                       QStringLiteral("Tcmin:%1 - Tcmax:%2").arg(report.Tc_Min, report.Tc_Max),
                       QStringLiteral("Trmin:%1 - Trmax:%2").arg(report.Tr_Min, report.Tr_Max));
    page.CurrentY += 4.5;
    const double y3 = page.CurrentY;
    Font(page, kArial, page.Font_Size(), true);
    Print_At(page, kSummary_X, kDelta_Sign, false);
    page.CurrentY += 0.2;
    page.Print(QStringLiteral("tmax: ") + report.Delta_T_Max, false);
    if (!report.Test_Note.isEmpty()) {
        page.CurrentY = y3;
        Print_At(page, page.CurrentX + 5, kDelta_Sign, false);
        page.CurrentY += 0.2;
        page.Print(report.Test_Note, false);
    }
    page.Print(QString());
    Print_At(page, kSummary_X, QStringLiteral("F0: ") + (report.F0.isEmpty() ? QStringLiteral(" ") : report.F0));
    Print_At(page, kSummary_X, report.Result_Caption + QStringLiteral(": ") + report.Result);

    page.CurrentY += 12;
    Step_Progress();
}
