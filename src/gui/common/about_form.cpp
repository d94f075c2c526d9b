/*
 * Builds the frameless about window, which paints the program's title and version on a blue
 * gradient. The constructor starts a 3 s single-shot timer wired to close, sizes the window from
 * twips, centres it on the primary screen above the toolbar and minimises the other loaded
 * windows. Show_Splash runs it modally; Show_About raises one already open, or creates one that
 * deletes itself on close and has its timer stopped.
 */
#include "gui/common/about_form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "core/common/texts.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

namespace {

// Window size in twips, turned into pixels by To_Pixels.
constexpr int kWidth = 8925;
constexpr int kHeight = 6480;
constexpr int kClose_After_Ms = 3000;

void Minimise_Other_Windows() {
    for (QWidget* form : Loaded_Forms()) {
        const QString name = form->objectName();
        // The about window itself and the main window keep their state.
        if (name == QLatin1String("AboutForm") || name == QLatin1String("Main")) continue;
        QWidget* frame = Form_Frame(form);
        if (frame->isMinimized()) continue;
        // A hidden window only gets the minimised flag, so it comes up minimised when it is next
        // shown.
        if (frame->isVisible()) frame->showMinimized();
        else frame->setWindowState(frame->windowState() | Qt::WindowMinimized);
    }
}

}  // namespace

AboutForm::AboutForm(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("AboutForm"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kClose_After_Ms);
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
    Timer1->start();

    setFixedSize(To_Pixels(kWidth), To_Pixels(kHeight));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 x 768 area is assumed. The toolbar height is left out of the
    // vertical centring: a screen 768 high, a toolbar 40 high and a window 300 high give a top of
    // (768 - 40 - 300) / 2 = 214.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.left() + (area.width() - width()) / 2,
         area.top() + (area.height() - Main_Toolbar_Height() - height()) / 2);
    Minimise_Other_Windows();
}

void AboutForm::paintEvent(QPaintEvent*) {
    // The product picture: the program's title and version on the product's dark blue.
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x00, 0x00, 0xB5));
    background.setColorAt(1, QColor(0x00, 0x00, 0x40));
    painter.fillRect(rect(), background);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"));
    title.setPointSize(28);
    title.setBold(true);
    painter.setFont(title);
    // The title is centred in the upper four fifths and the version in the lower two thirds, which
    // keeps the two lines apart.
    painter.drawText(rect().adjusted(0, 0, 0, -height() / 5), Qt::AlignCenter, Get_Text(4));
    QFont version(QStringLiteral("Arial"));
    version.setPointSize(12);
    painter.setFont(version);
    painter.drawText(rect().adjusted(0, height() / 3, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Ver. ") + QLatin1String(kProgram_Version));
}

void AboutForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: close(); return;
        default: QDialog::keyPressEvent(event);
    }
}

void AboutForm::mousePressEvent(QMouseEvent*) { close(); }

void Show_Splash() {
    AboutForm splash;
    splash.exec();
}

AboutForm* Show_About() {
    for (QWidget* form : Loaded_Forms()) {
        if (auto* open = qobject_cast<AboutForm*>(form)) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* about = new AboutForm(Main_Window());
    about->setAttribute(Qt::WA_DeleteOnClose);
    // Stopping the timer removes the 3 s limit the constructor set.
    about->Timer1->stop();
    about->show();
    return about;
}
