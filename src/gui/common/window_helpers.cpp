/*
 * Common window handling over Qt widgets. Windows are found among QApplication's top-level widgets
 * and the child windows of any QMdiArea inside them. Dynamic properties mark unloaded windows
 * (kUnloaded) and count users (kUsers). Unload_Form and Window_Use_Guard work through these, so a
 * window still in use is hidden and marked first, then closed when its last guard is destroyed.
 * Form_Key_Preview, an application-wide event filter owned by the form, routes Esc and Enter to
 * Handle_Form_KeyPress. Center_Form places a window, or its child-window frame, relative to the
 * registered main window.
 */
#include "gui/common/window_helpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "gui/common/main_window_link.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"

namespace {

// Only real window types count; popups, tool tips and similar top-level widgets are skipped.
bool Is_Form_Window(const QWidget* widget) {
    switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Tool:
        case Qt::SplashScreen: return true;
        default: return false;
    }
}

// Dynamic property names, set on both the form and its frame.
constexpr char kUnloaded[] = "vorandel_unloaded";
constexpr char kUsers[] = "vorandel_users";

// A window closed by Unload_Form is gone at once for the loaded test, even though a window that
// deletes itself on close lives until the event loop's next turn.
bool Is_Unloaded(const QWidget* form) { return form->isHidden() && form->property(kUnloaded).toBool(); }

QRect Screen_Area(const QWidget* window) {
    // Falls back on the primary screen, then on a 1024 by 768 area.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// A text box of the key handling: a one-line box without an input mask (a masked date box is not one).
bool Is_Text_Box(const QWidget* widget) {
    const auto* box = qobject_cast<const QLineEdit*>(widget);
    return box && box->inputMask().isEmpty();
}

// Only push buttons count as command buttons; check boxes and option buttons do not.
bool Is_Command_Button(const QWidget* widget) { return qobject_cast<const QPushButton*>(widget) != nullptr; }

bool Is_Multi_Line_Box(const QWidget* widget) {
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// The control after `control` in the window's tab order, or nullptr.
QWidget* Next_In_Tab_Order(QWidget* form, QWidget* control) {
    // Walks the focus chain until it comes back to `control`, skipping widgets outside the form
    // and those without tab focus; the caller checks enabled and visible.
    for (QWidget* next = control->nextInFocusChain(); next && next != control; next = next->nextInFocusChain()) {
        if (!form->isAncestorOf(next)) continue;
        if (next->focusPolicy() & Qt::TabFocus) return next;
    }
    return nullptr;
}

void Move_To_Next_Control(QWidget* form) {
    QWidget* active = QApplication::focusWidget();
    if (!active || !form->isAncestorOf(active)) return;
    if (Is_Multi_Line_Box(active)) return;
    if (auto* box = qobject_cast<QLineEdit*>(active)) {
        // Leaves the old box with its cursor at the end and no selection before the focus moves.
        box->deselect();
        box->end(false);
    }
    QWidget* next = Next_In_Tab_Order(form, active);
    // A control in a hidden container cannot take the focus: the focus then stays.
    if (!next || !next->isEnabled() || !next->isVisibleTo(form)) return;
    // Check boxes, combo boxes and any other control stop the move, and the focus stays.
    if (!Is_Text_Box(next) && !Is_Command_Button(next)) return;
    next->setFocus(Qt::TabFocusReason);
    if (Is_Text_Box(next)) Select_All_Text(next);
}

class Form_Key_Preview final : public QObject {
public:
    // The form owns the filter, so the filter is deleted with the form; installed on qApp, it sees
    // key events of every widget.
    Form_Key_Preview(QWidget* form, int option) : QObject(form), form_(form), option_(option) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !form_ || !receiver->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(receiver);
        // Key events climb from the focused control to its parents; the window sees each key once.
        QWidget* focus = QApplication::focusWidget();
        // With no focus widget, only the form itself counts as the first receiver.
        const bool first_receiver = focus ? widget == focus : widget == form_;
        if (!first_receiver || (widget != form_ && !form_->isAncestorOf(widget))) return false;
        const auto* key_event = static_cast<QKeyEvent*>(event);
        int key = 0;
        if (key_event->key() == Qt::Key_Escape) key = kKey_Esc;
        else if (key_event->key() == Qt::Key_Return || key_event->key() == Qt::Key_Enter) key = kKey_Enter;
        if (key == 0) return false;
        // True consumes the key; otherwise the key goes on to the widget it was sent to.
        return Handle_Form_KeyPress(key, form_, option_);
    }

private:
    QPointer<QWidget> form_;
    int option_;
};

}  // namespace

QWidget* Form_Frame(QWidget* form) {
    if (!form) return nullptr;
    // A form inside the main window's area has its QMdiSubWindow as parent widget.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return frame;
    return form;
}

QList<QWidget*> Loaded_Forms() {
    QList<QWidget*> forms;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Hidden windows still count unless Unload_Form marked them.
        if (!Is_Form_Window(top) || Is_Unloaded(top)) continue;
        forms.append(top);
        for (QMdiArea* area : top->findChildren<QMdiArea*>()) {
            for (QMdiSubWindow* frame : area->subWindowList(QMdiArea::CreationOrder)) {
                // A child window counts as unloaded when either its frame or its form carries the
                // mark.
                if (frame->widget() && !Is_Unloaded(frame) && !Is_Unloaded(frame->widget()))
                    forms.append(frame->widget());
            }
        }
    }
    return forms;
}

QWidget* Find_Form(const QString& name) {
    for (QWidget* form : Loaded_Forms())
        if (form->objectName() == name) return form;
    return nullptr;
}

bool Is_Form_Loaded(const QString& name) { return Find_Form(name) != nullptr; }

void Center_Form(QWidget* form) {
    if (!form) return;
    Set_Program_Icon(form);
    QWidget* frame = Form_Frame(form);
    const QWidget* main = Main_Window();
    // A form in a child-window frame, or any non-window widget, is placed relative to its parent
    // instead of the screen.
    const bool child = frame != form || !frame->isWindow();
    const QSize size = frame->frameGeometry().size();

    if (!main || main->isMinimized()) {
        const QRect screen = Screen_Area(frame);
        frame->move(screen.left() + (screen.width() - size.width()) / 2,
                    screen.top() + (screen.height() - size.height()) / 2);
        return;
    }
    const QRect outer = main->frameGeometry();
    // A child window is placed in the main window's inner area, any other window on the screen.
    const QPoint origin = child ? QPoint(0, 0) : outer.topLeft();
    // The place starts at the current position, so a side that does not fit keeps its edge.
    QPoint place = child ? frame->pos() : frame->frameGeometry().topLeft();
    // For an outer width of 1000 and a box of 400 pixels, x = origin + 300.
    if (outer.width() - size.width() > 0) place.setX(origin.x() + (outer.width() - size.width()) / 2);
    // The vertical room leaves out the toolbar and 1080 twips (72 pixels at 96 dpi): outer 800,
    // toolbar 40 and box 400 give room 288, so y = origin + 144.
    const int room = outer.height() - Main_Toolbar_Height() - size.height() - To_Pixels(1080);
    if (room > 0) place.setY(origin.y() + room / 2);
    frame->move(place);
}

void Select_All_Text(QWidget* control) {
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setSelection(0, box->text().size());
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->selectAll();
    } else {
        return;
    }
    // Reached only when something was selected; a disabled control gets no focus.
    if (control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
}

void Name_Controls(std::initializer_list<Control_Name> names) {
    for (const Control_Name& entry : names) entry.control->setObjectName(QLatin1String(entry.name));
}

void Add_To_Main_Area(QWidget* form, bool fixed_size) {
    QMdiArea* area = Main_Mdi_Area();
    if (!area) return;
    // The window-type bits are masked out, so the child window keeps only the hint flags, such as
    // the title-bar buttons.
    QMdiSubWindow* frame = area->addSubWindow(form, form->windowFlags() & ~Qt::WindowType_Mask);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // Fixed at the frame's size hint, taken after the form is inside it.
    if (fixed_size) frame->setFixedSize(frame->sizeHint());
}

void Show_In_Main_Area(QWidget* form, bool fixed_size) {
    Add_To_Main_Area(form, fixed_size);
    Center_Form(form);
    Form_Frame(form)->show();
}

void Unload_Form(QWidget* form) {
    if (!form) return;
    QWidget* frame = Form_Frame(form);
    // While guards hold the form, it is only hidden and marked; the closing waits for the last
    // guard's destructor.
    if (form->property(kUsers).toInt() > 0) {
        frame->hide();
        form->setProperty(kUnloaded, true);
        frame->setProperty(kUnloaded, true);
        return;
    }
    // A child-window frame asks its form first, so closing the frame closes both.
    if (!frame->close()) return;
    // Marked only when the close was accepted; a refused close leaves the window loaded.
    form->setProperty(kUnloaded, true);
    frame->setProperty(kUnloaded, true);
}

Window_Use_Guard::Window_Use_Guard(QWidget* form) : form_(form) {
    // Guards nest: two live guards leave the count at 2.
    if (form_) form_->setProperty(kUsers, form_->property(kUsers).toInt() + 1);
}

Window_Use_Guard::~Window_Use_Guard() {
    if (!form_) return;
    const int users = form_->property(kUsers).toInt() - 1;
    form_->setProperty(kUsers, users);
    // The last guard closes a form whose unload came in meanwhile; if the form is already gone,
    // the QPointer is null and nothing happens.
    if (users <= 0 && form_->property(kUnloaded).toBool()) Unload_Form(form_);
}

bool Handle_Form_KeyPress(int key, QWidget* form, int option) {
    if (!form) return false;
    if (key == kKey_Esc) {
        Unload_Form(form);
        return true;
    }
    if (option == kKeys_Esc_Only) return false;
    // Enter always returns false, so the key still reaches its control after the focus has moved.
    if (key == kKey_Enter) Move_To_Next_Control(form);
    return false;
}

void Install_Form_Key_Preview(QWidget* form, int option) {
    if (form) new Form_Key_Preview(form, option);
}
