#include "gui/viewers/washing_header.h"

#include <algorithm>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "gui/printing/code39.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"

namespace {

const QString kArial = QStringLiteral("Arial");

// Columns in millimetres from the paper's left edge, and the frame.
constexpr double kLeft_Label = 13, kLeft_Value = 57, kRight_Label = 105, kRight_Value = 161;
constexpr double kFrame_Left = 10, kDivider = 102;
constexpr double kBand = 17, kFrame_Height = 55;
constexpr int kFrame_Pen = 15;
// The bars: a narrow module of 0.3 mm (narrower when the code would not fit its column), as high
// as most of a 24-point line, where the barcode font's glyphs stood.
constexpr double kModule = 0.3;
constexpr double kBars_Share_Of_Line = 0.8;

// A label too long for its column (some languages' captions are) pushes its value right rather than
// printing over it.
constexpr double kLabel_Gap = 2;

void Label_Row(Print_Surface& page, double label_x, double value_x, const QString& label, const QString& value) {
    page.CurrentX = label_x;
    page.Set_Font_Bold(true);
    page.Print(label + u':', false);
    page.CurrentX = std::max(value_x, page.CurrentX + kLabel_Gap);
    page.Set_Font_Bold(false);
    page.Print(value);
}

void Print_Barcode(Print_Surface& page, const QString& code, double top) {
    const double left = kDivider, right = page.Paper_Width - kFrame_Left;
    page.Set_Font_Name(kArial);
    page.Set_Font_Size(24);
    const double line = page.Text_Height(QStringLiteral("I"));
    const Code39_Symbol symbol = Code39_Bars(code);
    if (!symbol.Empty()) {
        const double module = std::min(kModule, (right - left - 2) / symbol.Modules);
        Print_Code39(page, code, left, right, top, module, line * kBars_Share_Of_Line);
    }
    page.CurrentY = top + line;
    page.Set_Font_Name(QStringLiteral("Courier New"));
    page.Set_Font_Size(9);
    page.CurrentX = Center_Text_X(page, left, right, code);
    page.Print(code);
    page.CurrentY += 6;
}

}  // namespace

void Print_Washing_Header(Print_Surface& page, const Washing_Report& report, const QString& machine_cycle_number,
                          const QString& title) {
    const double right_edge = page.Paper_Width - kFrame_Left;
    Print_Page_Header(page);

    page.CurrentY = 30;
    page.Set_Font_Name(kArial);
    page.Set_Font_Size(24);
    page.Set_Font_Bold(true);
    page.CurrentX = Center_Text_X(page, kFrame_Left, right_edge, title);
    page.Print(title);
    page.CurrentY += 15;
    Step_Progress();

    page.Draw_Width = kFrame_Pen;
    const double y0 = page.CurrentY;
    page.Box(kFrame_Left, y0, right_edge, y0 + kBand);
    page.Box(kFrame_Left, y0, right_edge, y0 + kFrame_Height);
    page.Line(kFrame_Left, y0 + kBand, right_edge, y0 + kBand);
    page.Line(kDivider, y0 + kBand, kDivider, y0 + kFrame_Height);

    const double y1 = y0 + 2;
    page.Set_Font_Size(14);
    page.CurrentY = y1 + 3.5;
    page.CurrentX = kLeft_Label;
    page.Print(report.Job_Caption + u':', false);
    page.CurrentX = kLeft_Value;
    page.Print(report.Job_Code);
    page.CurrentY += 9.5;

    page.Set_Font_Size(11);
    const std::pair<QString, QString> left_rows[] = {
        {Get_Text(402.5), report.Machine},
        {report.Start_Date_Caption, report.Start_Date + u' ' + report.Start_Time},
        {report.Stop_Date_Caption, report.Stop_Date + u' ' + report.Stop_Time},
        {report.Cycle_Caption, report.Cycle},
        {Get_Text(564), machine_cycle_number},
        {report.Operator_Caption, report.Operator},
    };
    for (const auto& [label, value] : left_rows) {
        Label_Row(page, kLeft_Label, kLeft_Value, label, value);
        page.CurrentY += 1;
    }

    // The code without the barcode's start and stop characters.
    Print_Barcode(page, report.Barcode.mid(1, report.Barcode.size() - 2), y1 + 1);

    page.Set_Font_Name(kArial);
    page.Set_Font_Size(11);
    const struct {
        const QString& label;
        const QString& value;
        double gap;
    } right_rows[] = {
        {report.Disinfection_Temp_Caption, report.Disinfection_Temp, 1},
        {report.Disinfection_Time_Caption, report.Disinfection_Time, 3},
        {report.A0_Control_Caption, report.A0_Control, 1},
        {report.A0_Recorder_Caption, report.A0_Recorder, 3},
        {report.Result_Caption, report.Verdict, 15},
    };
    for (const auto& row : right_rows) {
        Label_Row(page, kRight_Label, kRight_Value, row.label, row.value);
        page.CurrentY += row.gap;
    }
    Step_Progress();
}
