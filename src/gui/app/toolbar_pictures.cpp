#include "gui/app/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is drawn on a 32 x 32 grid and scaled to the size asked for.
constexpr double kGrid = 32;

const QColor kSteel(0x8c, 0x96, 0xa0);
const QColor kSteel_Dark(0x4a, 0x54, 0x5e);
const QColor kSteel_Light(0xd8, 0xde, 0xe4);
const QColor kSteam(0xe0, 0x6a, 0x1a);
const QColor kWater(0x1e, 0x7a, 0xd6);
const QColor kWater_Light(0x9c, 0xcf, 0xf5);

QPen Pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Wavy lines of steam rising from `bottom`, `count` of them `gap` apart.
void Steam(QPainter& p, double left, double bottom, double height, int count, double gap) {
    p.setPen(Pen(kSteam, 1.8));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const double x = left + i * gap;
        QPainterPath wave(QPointF(x, bottom));
        wave.cubicTo(x - 2.2, bottom - height / 3, x + 2.2, bottom - 2 * height / 3, x, bottom - height);
        p.drawPath(wave);
    }
}

void Drop(QPainter& p, double cx, double top, double radius) {
    QPainterPath drop(QPointF(cx, top));
    drop.cubicTo(cx + radius * 0.4, top + radius, cx + radius, top + radius * 1.5, cx + radius, top + radius * 2.1);
    drop.arcTo(QRectF(cx - radius, top + radius * 1.1, 2 * radius, 2 * radius), 0, -180);
    drop.cubicTo(cx - radius, top + radius * 1.5, cx - radius * 0.4, top + radius, cx, top);
    p.setPen(Pen(kWater.darker(130), 1));
    p.setBrush(kWater);
    p.drawPath(drop);
}

// A steam sterilizer seen from the front: a steel body with its round chamber door, steam above.
void Draw_Sterilizer(QPainter& p) {
    p.setPen(Pen(kSteel_Dark, 1.2));
    p.setBrush(kSteel);
    p.drawRoundedRect(QRectF(3.5, 11.5, 25, 19), 2.5, 2.5);
    p.setBrush(kSteel_Light);
    p.drawEllipse(QPointF(14, 21), 7, 7);
    p.setBrush(kSteel);
    p.drawEllipse(QPointF(14, 21), 4.2, 4.2);
    p.setPen(Pen(kSteel_Dark, 2));
    p.drawLine(QPointF(11.5, 21), QPointF(16.5, 21));  // the door's locking wheel
    // The control panel with its lamp.
    p.setPen(Pen(kSteel_Dark, 1));
    p.setBrush(QColor(0x2e, 0x3a, 0x46));
    p.drawRect(QRectF(23, 14.5, 3.5, 5));
    p.setBrush(QColor(0x3c, 0xc8, 0x3c));
    p.drawEllipse(QPointF(24.75, 24), 1.4, 1.4);
    Steam(p, 9, 9.5, 8, 3, 5);
}

// A washer-disinfector seen from the front: its glass door shows the water of the wash.
void Draw_Washer(QPainter& p) {
    p.setPen(Pen(kSteel_Dark, 1.2));
    p.setBrush(kSteel_Light);
    p.drawRoundedRect(QRectF(4.5, 2.5, 23, 28), 2, 2);
    p.setBrush(kSteel);
    p.drawRect(QRectF(4.5, 2.5, 23, 5));
    p.setBrush(QColor(0x3c, 0xc8, 0x3c));
    p.setPen(Pen(kSteel_Dark, 0.8));
    p.drawEllipse(QPointF(23.5, 5), 1.2, 1.2);
    // The glass door with the spray arm and the water.
    p.setPen(Pen(kSteel_Dark, 1.2));
    p.setBrush(kWater_Light);
    p.drawRoundedRect(QRectF(7.5, 10, 17, 17.5), 1.5, 1.5);
    p.setPen(Pen(kSteel_Dark, 1.6));
    p.drawLine(QPointF(10, 14), QPointF(22, 14));
    p.setPen(Pen(kWater, 1.4));
    for (const double x : {11.0, 16.0, 21.0}) p.drawLine(QPointF(x, 15.5), QPointF(x, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(kWater);
    QPainterPath water(QPointF(8.2, 23));
    water.cubicTo(11, 21, 13, 25, 16, 23);
    water.cubicTo(19, 21, 21, 25, 23.8, 23);
    water.lineTo(23.8, 26.8);
    water.lineTo(8.2, 26.8);
    water.closeSubpath();
    p.drawPath(water);
}

// A plain divider: the button has no command.
void Draw_Divider(QPainter& p) {
    p.setPen(Pen(QColor(0xa8, 0xb0, 0xb8), 1.5));
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
}

// A bar chart on its axes, the bars in `color`.
void Draw_Chart(QPainter& p, const QColor& color) {
    p.setPen(Pen(color.darker(140), 1));
    p.setBrush(color);
    const double heights[] = {9, 16, 12};
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(7 + i * 6.5, 28 - heights[i], 5, heights[i]));
    p.setPen(Pen(kSteel_Dark, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath axes(QPointF(4, 6));
    axes.lineTo(4, 28.5);
    axes.lineTo(28.5, 28.5);
    p.drawPath(axes);
}

void Draw_Sterilizer_Statistics(QPainter& p) {
    Draw_Chart(p, QColor(0xf0, 0x9a, 0x3e));
    Steam(p, 21, 11, 8.5, 2, 4.5);
}

void Draw_Washer_Statistics(QPainter& p) {
    Draw_Chart(p, kWater_Light.darker(110));
    Drop(p, 24, 2.5, 3.6);
}

}  // namespace

QPixmap Toolbar_Pixmap(int button, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    switch (button) {
        case 1: Draw_Sterilizer(p); break;
        case 2: Draw_Washer(p); break;
        case 3: Draw_Divider(p); break;
        case 4: Draw_Sterilizer_Statistics(p); break;
        case 5: Draw_Washer_Statistics(p); break;
        default: break;
    }
    return pixmap;
}

QIcon Toolbar_Picture(int button) {
    if (button < 1 || button > 5) return QIcon();
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(Toolbar_Pixmap(button, size));
    return icon;
}
