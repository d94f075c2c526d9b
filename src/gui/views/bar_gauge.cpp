#include "gui/views/bar_gauge.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>

BarGauge::BarGauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void BarGauge::set_min_value(double value) {
    min_ = value;
    update();
}

void BarGauge::set_max_value(double value) {
    max_ = value;
    update();
}

void BarGauge::set_current_value(double value) {
    if (value == current_) return;
    current_ = value;
    update();
}

void BarGauge::set_fill_picture_filename(const QString& path) {
    picture_file_ = path;
    QImageReader reader(path);
    const QImage image = reader.read();
    picture_ = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    update();
}

double BarGauge::Fill_Fraction() const {
    if (max_ == min_) return 0;
    const double fraction = (current_ - min_) / (max_ - min_);
    if (!(fraction > 0)) return 0;
    return std::min(fraction, 1.0);
}

void BarGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    const int filled = static_cast<int>(std::lround(Fill_Fraction() * width()));
    if (filled > 0) {
        const QRect fill(0, 0, filled, height());
        if (picture_.isNull())
            painter.fillRect(fill, QColor(0x00, 0x00, 0x80));
        else
            painter.drawPixmap(fill, picture_);
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
