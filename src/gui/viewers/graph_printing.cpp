#include "gui/viewers/graph_printing.h"

#include "gui/printing/print_surface.h"
#include "gui/viewers/plot_canvas.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kUnits_Per_Mm = 96 / 25.4;  // the plot is laid out at 96 units per inch
constexpr double kMargin = 10;              // mm around everything, or the printer's own margin when larger
constexpr double kGap = 3;                  // mm between the text block and the plot
constexpr double kColumn_Gap = 8;           // mm between two columns of the text block
constexpr double kSignature_Line = 50;      // mm to sign on

QFont Page_Font(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(static_cast<int>(std::lround(points * 96 / 72)));
    font.setBold(bold);
    return font;
}

double Width_Mm(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text) / kUnits_Per_Mm;
}

double Line_Mm(const QFont& font) { return QFontMetricsF(font).height() / kUnits_Per_Mm; }

// The paper in millimetres from its top-left corner, the room the page's content may use, and the
// painter that puts millimetres there (nullptr while a layout is only measured).
struct Graph_Page {
    Page_Geometry Paper;
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    QCPPainter* Painter = nullptr;

    explicit Graph_Page(const Page_Geometry& paper) : Paper(paper) {
        Left = std::max(kMargin, paper.Left_Offset + 0.5);
        Right = paper.Paper_Width - std::max(kMargin, paper.Right_Margin - 0.5);
        Top = std::max(kMargin, paper.Top_Offset);
        Bottom = paper.Paper_Height - std::max(kMargin, paper.Bottom_Margin);
    }
    // Painter units (96 per inch from the printable area's corner) of a point on the paper.
    QPointF At(double x, double y) const {
        return QPointF((x - Paper.Left_Offset - 0.5) * kUnits_Per_Mm, (y - Paper.Top_Offset) * kUnits_Per_Mm);
    }
    // A text whose top-left corner is at (x, y) mm.
    void Text(double x, double y, const QFont& font, const QString& text) const {
        if (!Painter || text.isEmpty()) return;
        Painter->setFont(font);
        Painter->setPen(Qt::black);
        const QPointF corner = At(x, y);
        Painter->drawText(QPointF(corner.x(), corner.y() + QFontMetricsF(font).ascent()), text);
    }
    void Line(double x1, double y1, double x2, double y2, double width_mm = 0.3) const {
        if (!Painter) return;
        Painter->setPen(QPen(Qt::black, width_mm * kUnits_Per_Mm));
        Painter->drawLine(At(x1, y1), At(x2, y2));
    }
    void Frame(double x1, double y1, double x2, double y2) const {
        if (!Painter) return;
        Painter->setPen(QPen(Qt::black, 0.4 * kUnits_Per_Mm));
        Painter->setBrush(Qt::NoBrush);
        Painter->drawRect(QRectF(At(x1, y1), At(x2, y2)));
    }
};

// Page 1's texts: the header line, then a frame with the title and the signature line in a band and
// the columns of rows under it. Returns the y under the block (where the plot may begin).
double Draw_Texts(const Graph_Page& page, const Graph_Page_Texts& texts) {
    double y = page.Top;
    const QFont header = Page_Font(11, true), title = Page_Font(14, true);
    const QFont caption = Page_Font(9, true), value = Page_Font(9, false);
    if (!texts.Header.isEmpty()) {
        const double width = Width_Mm(header, texts.Header);
        page.Text(page.Left + (page.Right - page.Left - width) / 2, y, header, texts.Header);
        y += Line_Mm(header) + 1;
    }
    const bool has_rows = std::ranges::any_of(texts.Columns, [](const auto& rows) { return !rows.empty(); });
    if (texts.Title.isEmpty() && texts.Signature_Caption.isEmpty() && !has_rows) return y;

    const double y0 = y;
    const double band = Line_Mm(title) + 3;
    page.Text(page.Left + 3, y0 + 1.5, title, texts.Title);
    if (!texts.Signature_Caption.isEmpty()) {
        const QString text = texts.Signature_Caption + QStringLiteral(":");
        const double line_end = page.Right - 3;
        const double line_start = line_end - kSignature_Line;
        const double baseline = y0 + band - 2;
        page.Text(line_start - 2 - Width_Mm(caption, text), baseline - Line_Mm(caption), caption, text);
        page.Line(line_start, baseline, line_end, baseline, 0.2);
    }
    double bottom = y0 + band;
    if (has_rows) {
        page.Line(page.Left, y0 + band, page.Right, y0 + band, 0.3);
        const double row_height = Line_Mm(value) + 0.4;
        double x = page.Left + 3;
        size_t most_rows = 0;
        for (const std::vector<Graph_Page_Row>& rows : texts.Columns) {
            double widest = 0;
            double row_y = y0 + band + 1.5;
            for (const Graph_Page_Row& row : rows) {
                double width = 0;
                if (!row.Caption.isEmpty()) {
                    const QString label = row.Caption + QStringLiteral(": ");
                    page.Text(x, row_y, caption, label);
                    width = Width_Mm(caption, label);
                }
                page.Text(x + width, row_y, value, row.Value);
                widest = std::max(widest, width + Width_Mm(value, row.Value));
                row_y += row_height;
            }
            most_rows = std::max(most_rows, rows.size());
            x += widest + kColumn_Gap;
        }
        bottom = y0 + band + 1.5 + static_cast<double>(most_rows) * row_height + 1;
    }
    page.Frame(page.Left, y0, page.Right, bottom);
    return bottom;
}

// The plot of page `index` (from 0) over `time`; with `mm_per_hour` set the time axis is made that
// long per hour of cycle, from time.Minimum, and `time` is given back as the page then holds it.
void Draw_Plot_Page(const Graph_Page& page, const Plot_Model& model, const Graph_Page_Texts& texts, int index,
                    Plot_Range& time, double mm_per_hour = 0) {
    const QFont scale_font = Page_Font(9, true);
    const double plot_top = index == 0 ? Draw_Texts(page, texts) + kGap : page.Top;
    const double plot_bottom = page.Bottom - (texts.Time_Scale.isEmpty() ? 0 : Line_Mm(scale_font) + 1);
    const QPointF corner = page.At(page.Left, plot_top);
    const QPointF far_corner = page.At(page.Right, plot_bottom);
    const QSize size(static_cast<int>(far_corner.x() - corner.x()), static_cast<int>(far_corner.y() - corner.y()));

    if (size.width() <= 0 || size.height() <= 0) {  // the texts left no room for a plot
        time.Maximum = time.Minimum;
        return;
    }
    Plot_Canvas canvas(Plot_Look{true, 8, 1.3});
    canvas.Draw(model, time);
    canvas.Settle(size);
    if (mm_per_hour > 0) {
        const double axis_mm = canvas.axisRect()->width() / kUnits_Per_Mm;
        time.Maximum = time.Minimum + axis_mm * 3600 / mm_per_hour;
        canvas.Time_Axis()->setRange(time.Minimum, time.Maximum);
        canvas.Settle(size);
    }
    if (page.Painter) {
        page.Painter->save();
        page.Painter->translate(corner);
        canvas.toPainter(page.Painter, size.width(), size.height());
        page.Painter->restore();
    }
    page.Text(page.Left, plot_bottom + 1, scale_font, texts.Time_Scale);
}

// The time each 240 mm/h page holds, from the cycle's first second to past its last.
std::vector<Plot_Range> Pages_240(const Graph_Page& page, const Plot_Model& model, const Graph_Page_Texts& texts) {
    const Plot_Range extent = model.Time_Extent();
    const double end = extent.Maximum + 1;  // the last value stands for its whole second
    std::vector<Plot_Range> pages;
    double start = extent.Minimum;
    do {
        Plot_Range time{start, start + 1};
        Draw_Plot_Page(page, model, texts, static_cast<int>(pages.size()), time, 3600 / kSeconds_Per_Mm_240);
        if (!(time.Maximum > start)) break;  // no room for a time axis at all
        pages.push_back(time);
        start = time.Maximum;
    } while (start < end - 1e-6 && pages.size() < 10000);
    return pages;
}

Page_Geometry Landscape_Geometry(QPrinter& printer) {
    const QPageLayout::Orientation before = printer.pageLayout().orientation();
    printer.setPageOrientation(QPageLayout::Landscape);
    const Page_Geometry geometry = Measure_Page(Read_Device_Caps(printer));
    printer.setPageOrientation(before);
    return geometry;
}

QString Printer_Name(const QPrinter& printer) {
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

// Prints one page per entry of `times` (the 240 mm/h scale when mm_per_hour is set).
Print_Outcome Print_Pages(const Plot_Model& model, QPrinter& printer, const Graph_Page_Texts& texts,
                          std::vector<Plot_Range> times, double mm_per_hour) {
    const QPageLayout::Orientation before = printer.pageLayout().orientation();
    printer.setPageOrientation(QPageLayout::Landscape);
    Graph_Page page(Measure_Page(Read_Device_Caps(printer)));
    Print_Outcome outcome;
    QCPPainter painter;
    if (page.Paper.Printable_Width <= 0 || !painter.begin(&printer)) {
        printer.setPageOrientation(before);
        return {1, QStringLiteral("Cannot print on %1").arg(Printer_Name(printer))};
    }
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.setRenderHint(QPainter::Antialiasing);
    // Printer dots to the plot's 96 units per inch, so that its pixel-sized fonts scale once.
    painter.scale(page.Paper.Resolution / 96, page.Paper.Resolution / 96);
    page.Painter = &painter;
    for (size_t i = 0; i < times.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            outcome = {1, QStringLiteral("The printer refused page %1").arg(i + 1)};
            break;
        }
        Draw_Plot_Page(page, model, texts, static_cast<int>(i), times[i], mm_per_hour);
    }
    if (outcome.Code != 0) printer.abort();
    const bool ended = painter.end();
    if (outcome.Code == 0 && !ended) outcome = {1, QStringLiteral("The printer did not take the document")};
    printer.setPageOrientation(before);
    return outcome;
}

}  // namespace

Print_Outcome Print_Graph_Page(const Plot_Model& model, Plot_Range time, QPrinter& printer,
                               const Graph_Page_Texts& texts) {
    return Print_Pages(model, printer, texts, {time}, 0);
}

Print_Outcome Print_Graph_240mmh_Pages(const Plot_Model& model, QPrinter& printer, const Graph_Page_Texts& texts) {
    const std::vector<Plot_Range> times = Pages_240(Graph_Page(Landscape_Geometry(printer)), model, texts);
    if (times.empty()) return {1, QStringLiteral("The paper leaves no room for the graph")};
    return Print_Pages(model, printer, texts, times, 3600 / kSeconds_Per_Mm_240);
}

double Time_Axis_Mm_Per_Page(const Plot_Model& model, QPrinter& printer) {
    const std::vector<Plot_Range> times = Pages_240(Graph_Page(Landscape_Geometry(printer)), model, {});
    return times.empty() ? 0 : (times.front().Maximum - times.front().Minimum) / kSeconds_Per_Mm_240;
}

int Pages_At_240mmh(const Plot_Model& model, QPrinter& printer, const Graph_Page_Texts& texts) {
    return static_cast<int>(Pages_240(Graph_Page(Landscape_Geometry(printer)), model, texts).size());
}
