/*
 * Implements Print_Surface over a QPainter on a QPrinter, with every coordinate in millimetres
 * from the paper's top-left corner, turned into printer dots by the resolution that Measure_Page
 * finds. Setup_Printer_Page must come first: it measures the printer, resets the position and page
 * number and begins the painter. Drawing calls then move CurrentX and CurrentY and draw only while
 * the painter is active. The first failure is kept in error_ and aborts the document, so later
 * drawing does nothing and End_Document returns 1; a PDF file left by an aborted document is
 * removed.
 */
#include "gui/printing/print_surface.h"

#include "gui/common/twips.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QStringList>
#include <algorithm>
#include <cmath>


Device_Caps Read_Device_Caps(const QPrinter& printer) {
    Device_Caps caps;
    // paperRect and pageRect in device pixels give the paper and the printable area, so the
    // differences of their left and top edges are the physical offsets.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
    caps.Logical_Dpi_X = printer.logicalDpiX();
    caps.Horizontal_Size_Mm = printer.widthMM();
    caps.Horizontal_Res = printer.width();
    caps.Vertical_Res = printer.height();
    caps.Physical_Width = paper.width();
    caps.Physical_Height = paper.height();
    caps.Physical_Offset_X = printable.left() - paper.left();
    caps.Physical_Offset_Y = printable.top() - paper.top();
    caps.Print_Quality = printer.resolution();
    return caps;
}

Page_Geometry Measure_Page(const Device_Caps& caps) {
    double r = caps.Logical_Dpi_X;
    // Fallback when the logical DPI is missing: 4800 printable dots over 203 mm give 4800 × 25.4 /
    // 203 ≈ 600.6, rounded to 601.
    if (r <= 0 && caps.Horizontal_Size_Mm > 0) r = std::nearbyint(caps.Horizontal_Res * 25.4 / caps.Horizontal_Size_Mm);
    if (r <= 0) r = caps.Print_Quality;
    // A negative print quality code also ends here, at 300 dots per inch.
    if (r <= 0) r = 300;
    // At 600 dpi, 4960 dots are 4960 × 25.4 / 600 ≈ 209.97 mm.
    const auto mm = [r](double dots) { return dots * 25.4 / r; };

    Page_Geometry page;
    page.Resolution = r;
    page.Paper_Width = mm(caps.Physical_Width);
    page.Printable_Width = mm(caps.Horizontal_Res);
    page.Paper_Height = mm(caps.Physical_Height);
    page.Printable_Height = mm(caps.Vertical_Res);
    // Left_Offset is taken 0.5 mm smaller than measured, and Right_Margin grows by the same 0.5
    // mm.
    page.Left_Offset = mm(caps.Physical_Offset_X) - 0.5;
    page.Right_Margin = page.Paper_Width - page.Printable_Width - page.Left_Offset;
    page.Top_Offset = mm(caps.Physical_Offset_Y);
    page.Bottom_Margin = page.Paper_Height - page.Printable_Height - page.Top_Offset;
    return page;
}

Print_Surface::Print_Surface() : font_(QStringLiteral("Arial")) {
    font_.setPointSizeF(10);
    font_.setHintingPreference(QFont::PreferNoHinting);
}

Print_Surface::~Print_Surface() { Abort_Document(); }

namespace {

// How a failure names the printer: its queue, or the file it writes.
QString Printer_Label(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName();
    return printer.printerName();
}

}  // namespace

int Print_Surface::Setup_Printer_Page(QPrinter& printer) {
    // Any open document is abandoned and the previous error cleared, so the same surface can be
    // set up again for a new printout.
    Abort_Document();
    error_.clear();
    const Page_Geometry page = Measure_Page(Read_Device_Caps(printer));
    // A printer with no printable area fails before the painter starts, and the previous geometry
    // stays in place.
    if (page.Printable_Width <= 0 || page.Printable_Height <= 0) {
        Fail(QStringLiteral("The printer '%1' has no printable page").arg(Printer_Label(printer)));
        return 1;
    }
    Resolution = page.Resolution;
    Paper_Width = page.Paper_Width;
    Paper_Height = page.Paper_Height;
    Printable_Width = page.Printable_Width;
    Printable_Height = page.Printable_Height;
    Left_Offset = page.Left_Offset;
    Right_Margin = page.Right_Margin;
    Top_Offset = page.Top_Offset;
    Bottom_Margin = page.Bottom_Margin;
    // The position starts at the printable area's top-left corner, in page millimetres.
    page_ = 1;
    CurrentX = Left_Offset;
    CurrentY = Top_Offset;
    // printer_ is set only after begin succeeds, so Abort_Document and New_Page never see a
    // printer whose painter did not start.
    if (!painter_.begin(&printer)) {
        Fail(QStringLiteral("Cannot start printing on '%1'").arg(Printer_Label(printer)));
        return 1;
    }
    printer_ = &printer;
    // A printer already in its error state right after begin also fails the set-up.
    return Printer_Failed(QStringLiteral("start printing")) ? 1 : 0;
}

int Print_Surface::End_Document() {
    // A failed document was already abandoned by Fail, so there is nothing to end.
    if (Failed()) return 1;
    if (!painter_.isActive()) {
        Fail(QStringLiteral("No document was started"));
        return 1;
    }
    QPrinter* printer = printer_;
    // printer_ is cleared right after the painter ends; a failure here is written to error_
    // directly, because the painter is no longer active for Fail to abort.
    const bool ended = painter_.end();
    printer_ = nullptr;
    if (!ended || (printer && printer->printerState() == QPrinter::Error)) {
        error_ = QStringLiteral("Cannot finish printing on '%1'").arg(printer ? Printer_Label(*printer) : QString());
        return 1;
    }
    return 0;
}

void Print_Surface::Fail(const QString& description) {
    // Only the first failure is kept; an empty description still marks the surface failed, with a
    // general text.
    if (error_.isEmpty()) error_ = description.isEmpty() ? QStringLiteral("Printing failed") : description;
    Abort_Document();
}

bool Print_Surface::Printer_Failed(const QString& step) {
    // With no printer, or one not in its error state, nothing is recorded and the result is false.
    if (!printer_ || printer_->printerState() != QPrinter::Error) return false;
    Fail(QStringLiteral("The printer '%1' failed to %2").arg(Printer_Label(*printer_), step));
    return true;
}

void Print_Surface::Abort_Document() {
    if (!painter_.isActive()) return;
    QPrinter* printer = printer_;
    // The printer's abort is asked for first; whether it worked decides whether the PDF file is
    // removed.
    const bool aborted = printer && printer->abort();
    // The painter is ended only if it is still active after the abort.
    if (painter_.isActive()) painter_.end();
    printer_ = nullptr;
    // Qt's PDF engine cannot abandon a document and writes it whole at the end: what it wrote must
    // not stand as a printout.
    if (printer && !aborted && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        QFile::remove(printer->outputFileName());
}

void Print_Surface::Set_Font_Name(const QString& name) {
    font_.setFamily(name);
    // Sets both the single family and the family list, so an earlier family list cannot take
    // precedence over the new name.
    font_.setFamilies({name});
}

void Print_Surface::Set_Font_Size(double points) {
    // Zero and negative sizes are ignored, and the current size stays.
    if (points > 0) font_.setPointSizeF(points);
}

QFont Print_Surface::Device_Font() const {
    // Sizes in points are resolved for the printer's dots, not the screen's pixels.
    return painter_.isActive() ? QFont(font_, painter_.device()) : font_;
}

QPointF Print_Surface::To_Device(double x, double y) const {
    // The painter's origin is the printable area's corner while page millimetres start at the
    // paper's edge, hence the offsets subtracted: at 600 dpi with Left_Offset 4, x 29.4 mm maps to
    // 25.4 × 600 / 25.4 = 600 dots.
    return QPointF(To_Dots(x - Left_Offset), To_Dots(y - Top_Offset));
}

double Print_Surface::Text_Width(const QString& text) const {
    // Measured against the printer's device while a document is open, so widths match what is
    // drawn; otherwise the font is measured without a device.
    const QFontMetricsF metrics(Device_Font(), painter_.isActive() ? painter_.device() : nullptr);
    double widest = 0;
    for (const QString& line : Lines_Of(text)) widest = std::max(widest, metrics.horizontalAdvance(line));
    // The widest line's advance, in device units, is turned into millimetres through the metrics'
    // DPI.
    return widest * 25.4 / metrics.fontDpi();
}

double Print_Surface::Text_Height(const QString& text) const {
    const QFontMetricsF metrics(Device_Font(), painter_.isActive() ? painter_.device() : nullptr);
    // Every line counts one font height, so a two-line text is twice as high as "I".
    const double height = metrics.height() * Lines_Of(text).size();
    return height * 25.4 / metrics.fontDpi();
}

void Print_Surface::Print(const QString& text, bool line_end) {
    const QStringList lines = Lines_Of(text);
    const QFont font = Device_Font();
    const QFontMetricsF metrics(font, painter_.isActive() ? painter_.device() : nullptr);
    // One line of the current font, used both between the lines of a multi-line text and for the
    // line end.
    const double line_height = Text_Height(QStringLiteral("I"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line after the first restarts at Left_Offset, not at the caller's x.
        if (i > 0) {
            CurrentX = Left_Offset;
            CurrentY += line_height;
        }
        // Text is drawn from its baseline, so the ascent is added to put the line's top at
        // CurrentY; empty lines, or a closed painter, only move the position.
        if (painter_.isActive() && !lines[i].isEmpty()) {
            painter_.setFont(font);
            painter_.setPen(Draw_Color);
            const QPointF top_left = To_Device(CurrentX, CurrentY);
            painter_.drawText(QPointF(top_left.x(), top_left.y() + metrics.ascent()), lines[i]);
        }
        CurrentX += Text_Width(lines[i]);
    }
    if (line_end) {
        CurrentX = Left_Offset;
        CurrentY += line_height;
    }
}

QPen Print_Surface::Draw_Pen() const {
    constexpr double kWidth_Dpi = 600;
    // Draw_Width is in 600-dpi dots: width 2 at 300 dpi gives 2 × 300 / 600 = 1 dot and at 1200
    // dpi gives 4 dots; widths below 1 count as 1, and the pen is never thinner than 1 dot.
    return QPen(Draw_Color, std::max(1.0, std::max(1, Draw_Width) * Resolution / kWidth_Dpi));
}

void Print_Surface::Line(double x1, double y1, double x2, double y2) {
    if (painter_.isActive()) {
        painter_.setPen(Draw_Pen());
        painter_.drawLine(To_Device(x1, y1), To_Device(x2, y2));
    }
    CurrentX = x2;
    CurrentY = y2;
}

void Print_Surface::Line_To(double x, double y) { Line(CurrentX, CurrentY, x, y); }

void Print_Surface::Box(double x1, double y1, double x2, double y2) {
    if (painter_.isActive()) {
        painter_.setPen(Draw_Pen());
        painter_.setBrush(Fill == Fill_Style::Solid ? QBrush(Fill_Color) : QBrush(Qt::NoBrush));
        // normalized, so boxes given right-to-left or bottom-up still draw; the brush is reset
        // afterwards so later drawing is not filled.
        painter_.drawRect(QRectF(To_Device(x1, y1), To_Device(x2, y2)).normalized());
        painter_.setBrush(Qt::NoBrush);
    }
    CurrentX = x2;
    CurrentY = y2;
}

bool Print_Surface::New_Page() {
    // A failed or never-started document starts no page.
    if (Failed() || !printer_) return false;
    if (!printer_->newPage()) {
        Fail(QStringLiteral("The printer '%1' refused a new page").arg(Printer_Label(*printer_)));
        return false;
    }
    if (Printer_Failed(QStringLiteral("start a new page"))) return false;
    // page_ counts only the pages the printer accepted.
    ++page_;
    CurrentX = Left_Offset;
    CurrentY = Top_Offset;
    return true;
}
