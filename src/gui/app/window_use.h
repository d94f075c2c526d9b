#pragma once
// A child window may still be in use further down the stack while a modal box of that use keeps the
// event loop turning (an automatic print, a hand-over from another instance). Such a window is
// never destroyed under its user: an unload hides it and lets the last user's guard destroy it.

#include <QPointer>
#include <QString>
#include <QWidget>

class Window_Use_Guard {
public:
    explicit Window_Use_Guard(QWidget* window);
    ~Window_Use_Guard();
    Window_Use_Guard(const Window_Use_Guard&) = delete;
    Window_Use_Guard& operator=(const Window_Use_Guard&) = delete;

private:
    QPointer<QWidget> window_;
};

// The loaded child window of that name (object name, case-sensitive), or nullptr. Windows whose
// unload is pending do not count.
QWidget* Find_Window(const QString& name);

// Closes and destroys the window now, or, while it is in use, hides it at once and destroys it when
// its last user lets go.
void Unload_Window(QWidget* window);
