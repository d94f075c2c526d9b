/*
 * Keeps a use count and an unload-pending flag as dynamic properties on each child window.
 * Window_Use_Guard raises the count for its lifetime; Unload_Window hides a window in use and
 * marks it; the guard that brings the count to zero destroys a marked window; Find_Window skips
 * marked windows.
 */
#include "gui/app/window_use.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

constexpr char kUsers[] = "vorandel_users";
constexpr char kUnloadPending[] = "vorandel_unload_pending";

QWidget* Frame_Of(QWidget* window) {
    // A child window of the main window lives in a frame of the child-window area.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return frame;
    return window;
}

void Destroy(QWidget* window) {
    QWidget* frame = Frame_Of(window);
    frame->hide();
    frame->deleteLater();
}

}  // namespace

// The guard holds a QPointer, so a window destroyed some other way leaves window_ null and the
// destructor does nothing.
Window_Use_Guard::Window_Use_Guard(QWidget* window) : window_(window) {
    if (window_) window_->setProperty(kUsers, window_->property(kUsers).toInt() + 1);
}

Window_Use_Guard::~Window_Use_Guard() {
    if (!window_) return;
    const int users = window_->property(kUsers).toInt() - 1;
    window_->setProperty(kUsers, users);
    if (users <= 0 && window_->property(kUnloadPending).toBool()) Destroy(window_);
}

QWidget* Find_Window(const QString& name) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name && !widget->property(kUnloadPending).toBool()) return widget;
    return nullptr;
}

void Unload_Window(QWidget* window) {
    if (!window) return;
    if (window->property(kUsers).toInt() > 0) {
        window->setProperty(kUnloadPending, true);
        Frame_Of(window)->hide();
        return;
    }
    Destroy(window);
}
