#pragma once
// The controls of the live views and how a repaint is put on them: the enhanced push-button (a
// button or a coloured read-only box with a caption, a back colour and a pressed state), colours
// given as BGR values, and the application of a View_Paint to a window's controls by name.

#include <QColor>
#include <QHash>
#include <QPushButton>
#include <functional>

#include "core/views/view_paint.h"

class QLabel;

// A BGR value as a colour; the system colour &H8000000F is the palette's button face.
QColor Bgr_Color(int32_t bgr);
// Sets the back colour of a control (a no-op when it already has it).
void Set_Back_Color(QWidget* control, int32_t bgr);
// The back colour last set with Set_Back_Color, or `fallback`.
int32_t Back_Color_Of(const QWidget* control, int32_t fallback);

class Enhanced_Button : public QPushButton {
    Q_OBJECT
public:
    explicit Enhanced_Button(QWidget* parent = nullptr);
    // 1 pressed, 0 released; a click never changes it.
    void Set_Pressed(int pressed);
    int Pressed() const { return isChecked() ? 1 : 0; }

protected:
    void nextCheckState() override {}
};

// A window's controls by object name, and the application of a repaint to them.
class Paint_Target {
public:
    void Add(QWidget* control);
    QWidget* Control(const QString& name) const { return controls_.value(name); }
    // Applies every property the paint writes. Pictures go to `picture` (the window keeps their tag).
    void Apply(const View_Paint& paint, const std::function<void(const QString&)>& picture) const;

private:
    QHash<QString, QWidget*> controls_;
};

// Shows the traffic-light picture `file` of App_Dir in `image` and keeps its name as the image's
// tag; "" clears the picture. A file that cannot be read leaves the picture shown before.
void Show_Tagged_Picture(QLabel* image, const QString& file);
QString Picture_Tag(const QLabel* image);

// Makes a control of type T named `name` in `parent` at a place in twips and registers it.
void Place_Control(QWidget* control, const char* name, int left, int top, int width, int height, Paint_Target& target);
template <typename T>
T* Place(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& target) {
    auto* control = new T(parent);
    Place_Control(control, name, left, top, width, height, target);
    return control;
}

// A label of the live windows: centred text; `points` 0 keeps the window's font size.
QLabel* Place_Label(QWidget* parent, const char* name, int left, int top, int width, int height, Paint_Target& target,
                    Qt::Alignment alignment = Qt::AlignCenter, double points = 0, bool bold = false);
