#pragma once
// The drawing surface of one printout: a chosen printer (a print queue or a PDF file) measured and
// scaled in millimetres from the paper's top-left corner, with a current position, a current font,
// a line width and a fill, as the printouts that the program lays out itself expect.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

class QPrinter;

// The device capabilities the page set-up reads from a printer (dots unless said otherwise).
struct Device_Caps {
    int Logical_Dpi_X = 0;       // dots per logical inch
    int Horizontal_Size_Mm = 0;  // printable width in millimetres
    int Horizontal_Res = 0;      // printable width
    int Vertical_Res = 0;        // printable height
    int Physical_Width = 0;      // paper width
    int Physical_Height = 0;     // paper height
    int Physical_Offset_X = 0;   // paper's left edge to the printable area
    int Physical_Offset_Y = 0;   // paper's top edge to the printable area
    int Print_Quality = 0;       // dots per inch, or a negative quality code
};

Device_Caps Read_Device_Caps(const QPrinter& printer);

// The page in millimetres, and the resolution it was measured with.
struct Page_Geometry {
    double Resolution = 0;  // dots per inch
    double Paper_Width = 0;
    double Paper_Height = 0;
    double Printable_Width = 0;
    double Printable_Height = 0;
    double Left_Offset = 0;  // paper's left edge to the printable area, minus 0.5
    double Right_Margin = 0;
    double Top_Offset = 0;
    double Bottom_Margin = 0;
};

// The resolution is LOGPIXELSX, else printable dots x 25.4 / printable millimetres, else the print
// quality, else 300 dots per inch.
Page_Geometry Measure_Page(const Device_Caps& caps);

enum class Fill_Style { Solid = 0, Transparent = 1 };

class Print_Surface {
public:
    Print_Surface();
    // An unfinished document is abandoned.
    ~Print_Surface();
    Print_Surface(const Print_Surface&) = delete;
    Print_Surface& operator=(const Print_Surface&) = delete;

    // The entry point of every printout, once the printer is chosen and before anything is drawn:
    // measures the printer, sets the geometry and the millimetre scale, and opens the document on
    // page 1. 0 done, 1 the printer could not be opened (nothing was started; see Error()).
    int Setup_Printer_Page(QPrinter& printer);
    // Ends the document and hands it to the printer: 0 done, 1 failed (see Error()).
    int End_Document();
    // Abandons the document; harmless when none was started.
    void Abort_Document();
    bool Is_Open() const { return painter_.isActive(); }

    // The first failure of this document, "" while there is none. A failure abandons the document:
    // what follows draws nothing and End_Document fails, so no half-printed document goes out as
    // if it were whole.
    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }
    // Records a failure of the printout's own (only the first one is kept) and abandons the document.
    void Fail(const QString& description);

    // Geometry of the printer, in millimetres (see Page_Geometry).
    double Paper_Width = 0;
    double Paper_Height = 0;
    double Printable_Width = 0;
    double Printable_Height = 0;
    double Left_Offset = 0;
    double Right_Margin = 0;
    double Top_Offset = 0;
    double Bottom_Margin = 0;
    double Resolution = 0;
    // The bottom of the printable area on the page scale.
    double Bottom() const { return Top_Offset + Printable_Height; }

    // The current position in millimetres: the top-left corner of the next text.
    double CurrentX = 0;
    double CurrentY = 0;

    // The current font ("Arial" 10 points at the start).
    QString Font_Name() const { return font_.family(); }
    double Font_Size() const { return font_.pointSizeF(); }
    bool Font_Bold() const { return font_.bold(); }
    bool Font_Italic() const { return font_.italic(); }
    bool Font_Underline() const { return font_.underline(); }
    void Set_Font_Name(const QString& name);
    void Set_Font_Size(double points);
    void Set_Font_Bold(bool on) { font_.setBold(on); }
    void Set_Font_Italic(bool on) { font_.setItalic(on); }
    void Set_Font_Underline(bool on) { font_.setUnderline(on); }
    const QFont& Font() const { return font_; }

    // Width of lines and box outlines in dots of a 600-dpi printer, the printers these widths were
    // chosen on; drawn as wide on any other resolution (at least one device dot).
    int Draw_Width = 1;
    QColor Draw_Color = Qt::black;
    Fill_Style Fill = Fill_Style::Transparent;
    QColor Fill_Color = Qt::black;

    // Size of a text in the current font, in millimetres (several lines: the widest, all lines high).
    double Text_Width(const QString& text) const;
    double Text_Height(const QString& text) const;

    // Prints at the current position. With a line end the position moves to the left edge of the
    // printable area, one line lower; without, it stays on the line after the text.
    void Print(const QString& text, bool line_end = true);
    // A line; the current position becomes its end point.
    void Line(double x1, double y1, double x2, double y2);
    void Line_To(double x, double y);
    // A box outlined in the drawing colour and filled by the fill style and colour; the current
    // position becomes (x2, y2).
    void Box(double x1, double y1, double x2, double y2);

    // The current page, counted from 1.
    int Page() const { return page_; }
    // Starts a new page; the position goes to the printable area's top-left corner. false when the
    // printer refused (a failure) or the document had already failed.
    bool New_Page();

    // For drawing what the surface does not offer (pictures, plots): the painter in printer dots,
    // and the conversion of page millimetres to those dots.
    QPainter& Painter() { return painter_; }
    QPointF To_Device(double x, double y) const;
    double To_Dots(double millimetres) const { return millimetres * Resolution / 25.4; }

private:
    QFont Device_Font() const;
    QPen Draw_Pen() const;
    // Records a failure when the printer reports one.
    bool Printer_Failed(const QString& step);

    QPrinter* printer_ = nullptr;
    QPainter painter_;
    QFont font_;
    int page_ = 1;
    QString error_;
};
