/*
 * Converts between twips and pixels at the primary screen's logical dpi, and measures text in
 * twips. Screen_Dpi is asked again on every conversion, so sizes follow the current screen
 * setting.
 */
#include "gui/common/twips.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cmath>

QStringList Lines_Of(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(u'\r', u'\n');
    return plain.split(u'\n');
}

double Screen_Dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 0;
    return dpi > 0 ? dpi : 96.0;
}

// At 96 dpi, 1440 twips are 96 pixels and 240 twips are 16.
int To_Pixels(double twips) { return static_cast<int>(std::lround(twips * Screen_Dpi() / kTwips_Per_Inch)); }

int To_Pixels_Up(double twips) {
    // The 1e-9 keeps a value that is whole apart from float error from rounding up: 240 twips at
    // 96 dpi stay 16 pixels even if the product lands a hair above 16.
    return static_cast<int>(std::ceil(twips * Screen_Dpi() / kTwips_Per_Inch - 1e-9));
}

int To_Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwips_Per_Inch / Screen_Dpi())); }

int Text_Width(const QFont& font, const QString& text) {
    // Fractional advances, rounded up, and the overhang of a last glyph that reaches past its
    // advance: the line breaking of a label counts both, so a box any narrower wraps its last word.
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : Lines_Of(text)) {
        qreal width = metrics.horizontalAdvance(line);
        if (!line.isEmpty()) width -= std::min<qreal>(0, metrics.rightBearing(line.back()));
        widest = std::max(widest, width);
    }
    return static_cast<int>(std::ceil(widest * kTwips_Per_Inch / Screen_Dpi() - 1e-9));
}

int Text_Height(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // An empty text still counts as one line, since splitting it yields one empty string.
    return To_Twips(static_cast<double>(metrics.height()) * Lines_Of(text).size());
}

void Set_Twips_Geometry(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(To_Pixels(left), To_Pixels(top), To_Pixels_Up(width), To_Pixels_Up(height));
}

void Set_Outer_Size(QWidget* window, int width, int height) {
    QMargins frame;
    if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
    // Subtracts the frame margins so the outer size matches; before the window has a native
    // handle, the margins are zero. Each side is kept at least 1 pixel.
    window->setFixedSize(std::max(1, To_Pixels(width) - frame.left() - frame.right()),
                         std::max(1, To_Pixels(height) - frame.top() - frame.bottom()));
}
