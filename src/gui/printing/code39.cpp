/*
 * Turns a code into Code 39 bar positions with libzint and draws them centred on a Print_Surface.
 * Code39_Bars encodes the text, renders zint's vector output and rescales each rectangle to
 * narrow-module units; Print_Code39 turns those units into millimetres and fills each bar through
 * the surface's painter.
 */
#include "gui/printing/code39.h"

#include <zint.h>

#include <QByteArray>
#include <QPainter>
#include <memory>

#include "gui/printing/print_surface.h"

namespace {

// Lets unique_ptr free the zint symbol on every return path.
struct Symbol_Deleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

Code39_Symbol Code39_Bars(const QString& code) {
    Code39_Symbol result;
    // Only the characters of Code 39 are ASCII; anything else is refused by the encoder anyway.
    const QByteArray data = code.toLatin1();
    // Empty codes and codes holding '*' give no bars, because the encoder adds the start and stop
    // asterisks itself.
    if (data.isEmpty() || code.contains(u'*')) return result;

    std::unique_ptr<zint_symbol, Symbol_Deleter> symbol(ZBarcode_Create());
    if (!symbol) return result;
    symbol->symbology = BARCODE_CODE39;
    // No human-readable text, quiet zone or border, so the vector holds only the bars.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    if (encoded >= ZINT_ERROR) return result;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) return result;

    // The vector is drawn in units of the module times the scale; bring it back to modules.
    const double unit = symbol->vector->width / symbol->width;
    // unit is the vector width over the module count: 200 units for 100 modules gives 2, so a
    // rectangle at x 40, width 2 becomes Left 20, Width 1.
    if (unit <= 0) return result;
    result.Modules = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
        result.Bars.push_back({rect->x / unit, rect->width / unit});
    return result;
}

bool Print_Code39(Print_Surface& page, const QString& code, double x1, double x2, double y, double module,
                  double height) {
    const Code39_Symbol symbol = Code39_Bars(code);
    if (symbol.Empty()) return false;
    // Centring example: x1 10, x2 110 and 50 modules at 0.5 mm make a 25 mm symbol starting at 10
    // + (100 - 25) / 2 = 47.5.
    const double left = x1 + ((x2 - x1) - symbol.Modules * module) / 2;
    // On a surface that is not open nothing is drawn, yet true is still returned when there are
    // bars.
    if (page.Is_Open()) {
        QPainter& painter = page.Painter();
        for (const Code39_Bar& bar : symbol.Bars) {
            const double x = left + bar.Left * module;
            painter.fillRect(QRectF(page.To_Device(x, y), page.To_Device(x + bar.Width * module, y + height)),
                             page.Draw_Color);
        }
    }
    return true;
}
