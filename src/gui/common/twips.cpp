#include "gui/common/twips.h"

#include <QFontMetrics>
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

int To_Pixels(double twips) { return static_cast<int>(std::lround(twips * Screen_Dpi() / kTwips_Per_Inch)); }

int To_Pixels_Up(double twips) {
    return static_cast<int>(std::ceil(twips * Screen_Dpi() / kTwips_Per_Inch - 1e-9));
}

int To_Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwips_Per_Inch / Screen_Dpi())); }

int Text_Width(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : Lines_Of(text)) widest = std::max(widest, metrics.horizontalAdvance(line));
    return To_Twips(widest);
}

int Text_Height(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    return To_Twips(static_cast<double>(metrics.height()) * Lines_Of(text).size());
}

void Set_Twips_Geometry(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(To_Pixels(left), To_Pixels(top), To_Pixels_Up(width), To_Pixels_Up(height));
}

void Set_Outer_Size(QWidget* window, int width, int height) {
    QMargins frame;
    if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
    window->setFixedSize(std::max(1, To_Pixels(width) - frame.left() - frame.right()),
                         std::max(1, To_Pixels(height) - frame.top() - frame.bottom()));
}
