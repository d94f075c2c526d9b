/*
 * Turns BGR colour values into QColor and applies them to a widget's palette.
 */
#include "gui/common/colors.h"

#include <QPalette>
#include <QWidget>

// For example, 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor Bgr_Color(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void Set_Text_Color(QWidget* control, std::uint32_t bgr) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Bgr_Color(bgr));
    palette.setColor(QPalette::ButtonText, Bgr_Color(bgr));
    control->setPalette(palette);
}

void Set_Fill_Color(QWidget* control, std::uint32_t bgr) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, Bgr_Color(bgr));
    // Without automatic fill, the palette's Window colour would not be painted behind the widget.
    control->setAutoFillBackground(true);
    control->setPalette(palette);
}
