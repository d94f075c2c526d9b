#include "gui/views/view_controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVariant>
#include <cmath>

#include "gui/common/pictures.h"
#include "gui/common/twips.h"
#include "gui/views/bar_gauge.h"

namespace {
const char* kBack_Color = "back_color";
const char* kTag = "Tag";
}  // namespace

QColor Bgr_Color(int32_t bgr) {
    if (bgr == kColor_Button_Face) return QPalette().color(QPalette::Button);
    const auto value = static_cast<uint32_t>(bgr);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void Set_Back_Color(QWidget* control, int32_t bgr) {
    const QVariant known = control->property(kBack_Color);
    if (known.isValid() && known.toInt() == bgr) return;
    control->setProperty(kBack_Color, bgr);
    QPalette palette = control->palette();
    const QColor colour = Bgr_Color(bgr);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

int32_t Back_Color_Of(const QWidget* control, int32_t fallback) {
    const QVariant known = control->property(kBack_Color);
    return known.isValid() ? known.toInt() : fallback;
}

Enhanced_Button::Enhanced_Button(QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void Enhanced_Button::Set_Pressed(int pressed) {
    if (Pressed() != (pressed != 0 ? 1 : 0)) setChecked(pressed != 0);
}

void Paint_Target::Add(QWidget* control) { controls_.insert(control->objectName(), control); }

void Paint_Target::Apply(const View_Paint& paint, const std::function<void(const QString&)>& picture) const {
    for (const auto& [name, p] : paint.Controls()) {
        QWidget* control = controls_.value(name);
        if (!control) continue;
        if (p.Caption) {
            if (auto* label = qobject_cast<QLabel*>(control)) {
                if (label->text() != *p.Caption) label->setText(*p.Caption);
            } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                if (button->text() != *p.Caption) button->setText(*p.Caption);
            } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
                if (box->text() != *p.Caption) box->setText(*p.Caption);
            }
        }
        if (p.Back_Color) Set_Back_Color(control, *p.Back_Color);
        if (p.Pressed)
            if (auto* button = qobject_cast<Enhanced_Button*>(control)) button->Set_Pressed(*p.Pressed);
        if (p.Value) {
            if (auto* gauge = qobject_cast<BarGauge*>(control))
                gauge->set_current_value(*p.Value);
            else if (auto* slider = qobject_cast<QSlider*>(control))
                slider->setValue(static_cast<int>(*p.Value));
        }
        if (p.Left) {
            // A mark line is centred on its place; a label starts there.
            const int x = To_Pixels(*p.Left) - (qobject_cast<QLabel*>(control) ? 0 : control->width() / 2);
            if (control->x() != x) control->move(x, control->y());
        }
        if (p.Width) {
            const int width = To_Pixels(*p.Width);
            if (control->width() != width) control->resize(width, control->height());
        }
        if (p.Visible && control->isHidden() == *p.Visible) control->setVisible(*p.Visible);
        if (p.Picture && picture) picture(*p.Picture);
    }
}

void Show_Tagged_Picture(QLabel* image, const QString& file) {
    image->setProperty(kTag, file);
    if (file.isEmpty()) {
        image->clear();
        return;
    }
    const QPixmap picture = Load_Picture(file);
    if (!picture.isNull()) image->setPixmap(picture);
}

QString Picture_Tag(const QLabel* image) { return image->property(kTag).toString(); }

void Place_Control(QWidget* control, const char* name, int left, int top, int width, int height, Paint_Target& target) {
    control->setObjectName(QLatin1String(name));
    Set_Twips_Geometry(control, left, top, width, height);
    target.Add(control);
}

QLabel* Place_Label(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& target,
                    Qt::Alignment alignment, double points, bool bold) {
    auto* label = Place<QLabel>(parent, name, left, top, width, height, target);
    label->setAlignment(alignment);
    if (points > 0 || bold) {
        QFont font = label->font();
        if (points > 0) font.setPointSizeF(points);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}
