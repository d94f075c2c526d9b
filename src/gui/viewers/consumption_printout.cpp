#include "gui/viewers/consumption_printout.h"

#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/viewers/washing_header.h"

namespace {

constexpr int kColumns = 20;
constexpr double kTable_Left = 10, kStep_Column = 32, kValue_Column = 8.3;
constexpr double kHeader_Row = 7;
constexpr int kThick = 10, kThin = 2;
constexpr double kContinuation_Rule = 30;
const QColor kHeader_Grey(0xE0, 0xE0, 0xE0);

// A text centred between two edges across and between two lines down.
void Centred(Print_Surface& page, double left, double right, double top, double bottom, const QString& text,
             double height) {
    page.CurrentX = Center_Text_X(page, left, right, text);
    page.CurrentY = top + (bottom - top - height) / 2;
    page.Print(text, false);
}

void Rule(Print_Surface& page, int width, double x1, double y1, double x2, double y2) {
    page.Draw_Width = width;
    page.Line(x1, y1, x2, y2);
}

// The grey column header from y0 down 21 mm; leaves the pen thin.
void Draw_Column_Header(Print_Surface& page, const std::vector<double>& x, double y0) {
    const double y1 = y0 + kHeader_Row, y2 = y1 + kHeader_Row, y3 = y2 + kHeader_Row;
    page.Draw_Width = kThick;
    page.Fill_Color = kHeader_Grey;
    page.Fill = Fill_Style::Solid;
    page.Box(x[0], y0, x[20], y3);
    page.Fill = Fill_Style::Transparent;

    for (int edge : {1, 4, 12}) Rule(page, kThick, x[edge], y0, x[edge], y3);
    Rule(page, kThick, x[1], y1, x[20], y1);
    Rule(page, kThick, x[4], y2, x[20], y2);
    for (int edge : {2, 3}) Rule(page, kThin, x[edge], y1, x[edge], y3);
    for (int edge : {8, 16}) Rule(page, kThick, x[edge], y1, x[edge], y3);
    for (int edge : {5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19}) Rule(page, kThin, x[edge], y2, x[edge], y3);

    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(8);
    const auto height = [&](const QString& text) { return page.Text_Height(text); };
    const QString phase = Get_Text(409).toUpper();
    page.CurrentX = x[0] + 1;
    page.CurrentY = y0 + (y3 - y0 - height(phase)) / 2;
    page.Print(phase, false);

    const QString seconds_over_degrees = QStringLiteral("Sec.>°C");
    Centred(page, x[1], x[4], y0, y1, seconds_over_degrees, height(seconds_over_degrees));
    const QString products = Get_Text(418.5) + QStringLiteral(" (ml)");
    const QString waters = Get_Text(419.5) + QStringLiteral(" (l)");
    Centred(page, x[4], x[12], y0, y1, products, height(products));
    Centred(page, x[12], x[20], y0, y1, waters, height(waters));
    Centred(page, x[1], x[2], y1, y3, QStringLiteral("°C"), height(QStringLiteral("°C")));

    const QString sec = QStringLiteral("Sec.");
    const double h = height(sec);
    const double first_line = y1 + (2 * kHeader_Row - 2 * h) / 2;
    for (const auto& [column, second] : {std::pair{2, QStringLiteral("prog.")}, std::pair{3, QStringLiteral("eseg.")}}) {
        page.CurrentX = Center_Text_X(page, x[column], x[column + 1], sec);
        page.CurrentY = first_line;
        page.Print(sec, false);
        page.CurrentX = Center_Text_X(page, x[column], x[column + 1], second);
        page.CurrentY = first_line + h;
        page.Print(second, false);
    }

    const QString programmed = Get_Text(427.5), measured = Get_Text(428.5);
    for (int left : {4, 12}) {
        Centred(page, x[left], x[left + 4], y1, y2, programmed, height(programmed));
        Centred(page, x[left + 4], x[left + 8], y1, y2, measured, height(measured));
    }
    const double digit_height = height(QStringLiteral("1"));
    for (int group = 1; group <= 4; ++group)
        for (int digit = 1; digit <= 4; ++digit)
            Centred(page, x[4 * group + digit - 1], x[4 * group + digit], y2, y3, QString::number(digit), digit_height);
    page.Draw_Width = kThin;
}

// One row at the current position; returns the y where the next row starts.
double Draw_Row(Print_Surface& page, const std::vector<double>& x, const Consumption_Row& row, bool first) {
    const double top = page.CurrentY;
    for (int c = 0; c < kColumns; ++c) {
        const QString& text = row.Cells[size_t(c)];
        page.CurrentX = c == 0 ? x[0] + 1 : Center_Text_X(page, x[c], x[c + 1], text);
        page.CurrentY = top;
        page.Print(text, false);
    }
    page.CurrentY = top;
    page.Print(QString());
    const double b = page.CurrentY;
    for (int edge = 0; edge <= kColumns; ++edge) {
        const bool thick = edge == 0 || edge == 1 || edge % 4 == 0;
        Rule(page, thick ? kThick : kThin, x[edge], b - (first ? 5 : 4), x[edge], b + 1);
    }
    Rule(page, kThin, x[0], b + 1, x[20], b + 1);
    return b + 2;
}

}  // namespace

std::vector<double> Consumption_Column_Edges() {
    std::vector<double> x{kTable_Left, kTable_Left + kStep_Column};
    for (int step = 0; step < kColumns - 1; ++step) x.push_back(x.back() + kValue_Column);
    return x;
}

void Draw_Consumption_Table(Print_Surface& page, const Washing_Report& report, const QString& machine_cycle_number,
                            const std::vector<Consumption_Row>& rows) {
    Print_Washing_Header(page, report, machine_cycle_number, Strip_Ampersands(Get_Text(348.5)));
    const std::vector<double> x = Consumption_Column_Edges();
    const double y0 = page.CurrentY;
    Draw_Column_Header(page, x, y0);
    Step_Progress();

    page.CurrentY = y0 + 3 * kHeader_Row + 1.5;
    page.Set_Font_Name(QStringLiteral("Courier New"));
    page.Set_Font_Size(8);
    const size_t count = rows.size();
    for (size_t r = 0; r < count; ++r) {
        // The last row stays on its page whatever room is left.
        if (r + 1 < count && Check_Page_Break(page, 15, 10, 10)) {
            Rule(page, kThin, x[0], kContinuation_Rule, x[20], kContinuation_Rule);
            page.CurrentY = kContinuation_Rule + 1;
        }
        if (page.Failed()) return;
        page.CurrentY = Draw_Row(page, x, rows[r], r == 0);
    }
    const double y = page.CurrentY;
    Rule(page, kThick, x[0], y - 1, x[20], y - 1);
    page.CurrentY = y;
    Print_Page_Footer(page, 10, 10);
}

int Print_Consumption_Table(const Washing_Report& report, const QString& machine_cycle_number,
                            const std::vector<Consumption_Row>& rows, bool verbose) {
    Printout_Options options;
    options.Document_Name = report.Job_Code + u' ' + Strip_Ampersands(Get_Text(348.5));
    options.Steps = 4;
    options.Report_Done = verbose;
    options.Error_Text = [](const QString& description) {
        return Get_Text(232) + QStringLiteral(" '") + description + u'\'';
    };
    return Run_Printout(options, [&](Print_Surface& page) { Draw_Consumption_Table(page, report, machine_cycle_number, rows); });
}
