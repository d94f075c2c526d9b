#include "gui/stats/statistics_report.h"

#include <algorithm>
#include <cmath>

#include "core/common/numbers.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/texts.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"

namespace {

constexpr double kLabel_X = 15;
constexpr double kValue_X = 85;

QString Grid_Name(Statistics_Grid_Kind kind) {
    switch (kind) {
        case Statistics_Grid_Kind::Cycles: return QStringLiteral("Cicli_Grid");
        case Statistics_Grid_Kind::Alarms: return QStringLiteral("Allarmi_Grid");
        case Statistics_Grid_Kind::Results: return QStringLiteral("Risultati_Grid");
        case Statistics_Grid_Kind::Consumptions: return QStringLiteral("Consumi_Grid");
    }
    return {};
}

QString Or_Dashes(const QString& text) { return text.isEmpty() ? QStringLiteral("- - -") : text; }

// A date box's text as printed: nothing while no digit was typed into it, when the box shows only
// its mask ("__-__-____").
QString Chosen_Date(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) ? text : QString();
}

void Criteria_Line(Print_Surface& page, const QString& label, const QString& value, bool last) {
    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(12);
    page.Set_Font_Bold(true);
    page.CurrentX = kLabel_X;
    page.Print(label + QStringLiteral(": "), false);
    page.Set_Font_Bold(false);
    page.CurrentX = kValue_X;
    page.Print(value);
    if (!last) page.CurrentY += 3;
}

void Draw_Report(Print_Surface& page, const Statistics_Report& report) {
    const bool washers = report.Family == Statistics_Family::Washers;
    const double width = page.Paper_Width;
    Print_Page_Header(page);

    const QString title = Strip_Ampersands(Get_Text(washers ? 179.5 : 178.5));
    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(24);
    page.Set_Font_Bold(true);
    page.CurrentX = Center_Text_X(page, 10, width - 10, title);
    page.CurrentY = 30;
    page.Print(title);

    const double y = page.CurrentY + 15;
    page.Set_Font_Name(QStringLiteral("Verdana"));
    page.Set_Font_Size(14);
    page.Set_Font_Bold(true);
    page.Fill = Fill_Style::Transparent;
    page.Draw_Width = 15;
    page.Box(10, y, width - 10, y + (washers ? 60 : 52));

    // The caption stands in a gap of the box's top edge.
    const double y0 = std::nearbyint(y);
    const QString caption = Get_Text(220.5);
    const QColor white(Qt::white);
    const QColor ink = page.Draw_Color;
    page.Draw_Color = white;
    page.Fill_Color = white;
    page.Fill = Fill_Style::Solid;
    page.Box(15, y0 - 10, 20 + page.Text_Width(caption), y0 + 10);
    page.Fill = Fill_Style::Transparent;
    page.Draw_Color = ink;
    page.CurrentX = 17;
    page.CurrentY = y0 - 3;
    page.Print(caption, false);

    page.Draw_Width = 10;
    page.CurrentY = y0 + 9;
    Criteria_Line(page, Get_Text(washers ? 402.5 : 323), Or_Dashes(report.Machine), false);
    Criteria_Line(page, Get_Text(135), Or_Dashes(report.Cycle), false);
    Criteria_Line(page, Get_Text(washers ? 507 : 330), Or_Dashes(report.Result), false);
    Criteria_Line(page, Get_Text(525), Or_Dashes(report.Operator), false);
    Criteria_Line(page, Get_Text(washers ? 349 : 329),
                  Get_Text(179) + QStringLiteral(": ") + Or_Dashes(Chosen_Date(report.Start_Date)) +
                      QStringLiteral("   ") + Get_Text(180) + QStringLiteral(": ") +
                      Or_Dashes(Chosen_Date(report.End_Date)),
                  !washers);
    if (washers)
        Criteria_Line(page, Get_Text(413.5),
                      report.Temperature.isEmpty() ? QStringLiteral("- - -") : report.Temperature + QStringLiteral(" °C"),
                      true);
    Step_Progress();

    page.Set_Font_Name(QStringLiteral("Arial"));
    page.Set_Font_Size(14);
    page.Set_Font_Bold(true);
    page.CurrentX = 10;
    page.CurrentY += 15;
    page.Print(Get_Text(540) + QStringLiteral(": ") + report.Results_Count);
    page.Line(10, page.CurrentY, width - 10, page.CurrentY);
    Step_Progress();

    if (Text_Value(report.Results_Count) > 0) {
        for (const Statistics_Grid& grid : report.Grids) {
            QString grid_title;
            switch (grid.Kind) {
                case Statistics_Grid_Kind::Cycles: grid_title = Get_Text(135); break;
                case Statistics_Grid_Kind::Results: grid_title = Get_Text(washers ? 507 : 330); break;
                case Statistics_Grid_Kind::Alarms: grid_title = Get_Text(411.5); break;
                case Statistics_Grid_Kind::Consumptions: grid_title = Strip_Ampersands(Get_Text(348.5)); break;
            }
            page.CurrentY += 10;
            if (Print_Grid(page, Grid_Print_Source(grid), grid_title, 10, 10) != 0 || page.Failed()) return;
            Step_Progress();
        }
    }
    Print_Page_Footer(page, 10, 10);
}

}  // namespace

Print_Grid_Source Grid_Print_Source(const Statistics_Grid& grid) {
    Print_Grid_Source source;
    source.Name = Grid_Name(grid.Kind);
    QStringList header;
    for (const Grid_Column& column : grid.Columns) {
        source.Column_Widths.push_back(column.Width);
        source.Column_Alignments.push_back(column.Header_Right ? kAlign_Right : 0);
        header << column.Header;
    }
    source.Rows.push_back(header);
    source.Total_Rows.push_back(false);
    for (const Grid_Row& row : grid.Rows) {
        source.Rows.push_back(row.Cells);
        source.Total_Rows.push_back(row.Kind == Grid_Row_Kind::Total);
    }
    return source;
}

int Print_Statistics_Report(const Statistics_Report& report) {
    Printout_Options options;
    // The statistics of which machines over which dates.
    options.Document_Name = Strip_Ampersands(Get_Text(report.Family == Statistics_Family::Washers ? 179.5 : 178.5));
    const QString from = Chosen_Date(report.Start_Date), to = Chosen_Date(report.End_Date);
    if (!from.isEmpty() || !to.isEmpty())
        options.Document_Name += u' ' + Or_Dashes(from) + QStringLiteral(" - ") + Or_Dashes(to);
    options.Steps = report.Family == Statistics_Family::Washers ? 6 : 5;
    options.Report_Done = false;
    options.Error_Text = [](const QString& description) {
        return Get_Text(232) + QStringLiteral(" '") + description + u'\'';
    };
    return Run_Printout(options, [&report](Print_Surface& page) { Draw_Report(page, report); });
}
