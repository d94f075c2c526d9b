/*
 * Lays out and shows the progress window. Lay_Out_Progress_Window computes the twip rectangles of
 * the icon, message and bar and the window size from the text sizes, the step count and the icon
 * choice. Open measures the title and message in the window's font, applies that layout, shows the
 * window and paints it at once. The step methods advance the bar, and Paint_Now repaints while
 * only window-system events are taken in.
 */
#include "gui/common/fast_messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QWindow>
#include <algorithm>

#include "gui/common/main_window_link.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

namespace {

constexpr int kImage_Left = 360;
constexpr int kImage_Size = 480;
constexpr int kMargin = 360;
constexpr int kBar_Height = 255;

}  // namespace

Progress_Window_Layout Lay_Out_Progress_Window(int title_width, int message_width, int message_height, int steps,
                                               bool with_icon, int min_width) {
    Progress_Window_Layout layout;
    // One step or more shows the bar. A count of zero or below gives a window without it, 900
    // twips taller than the message.
    layout.Bar_Visible = steps >= 1;
    const int bar_top = 255 + message_height + 100;
    int height = message_height + 900;
    if (steps > 0) height += kBar_Height + 80 + 80 + 200;

    // The width is the larger of the title plus 1500 and the message plus its margins, then raised
    // to min_width. Without an icon, a title of 2000 and a message of 4000 give max(3500, 4720) =
    // 4720.
    int width = with_icon ? std::max(title_width + 1500, message_width + kImage_Size + 3 * kMargin)
                          : std::max(title_width + 1500, message_width + 2 * kMargin);
    const int text_left = with_icon ? kImage_Left + kImage_Size + kMargin : kMargin;
    if (width < min_width) width = min_width;
    // The bar spans the text column: the window width less the margins and, with an icon, the
    // icon's 480.
    const int bar_width = with_icon ? width - kImage_Size - 3 * kMargin : width - 2 * kMargin;

    layout.Label = QRect(text_left, 240, message_width, message_height);
    layout.Bar = QRect(text_left, bar_top, bar_width, kBar_Height);
    // The icon is centred on (height - 440) / 2: a height of 1400 puts its top at 480 - 240 = 240.
    layout.Image = QRect(kImage_Left, (height - 440) / 2 - kImage_Size / 2, kImage_Size, kImage_Size);
    layout.Window = QSize(width, height);
    return layout;
}

FastMessages::FastMessages()
    : QWidget(Main_Window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Image1(new QLabel(this)),
      Message_Label(new QLabel(this)),
      ProgressBar(new QProgressBar(this)) {
    setObjectName(QStringLiteral("FastMessages"));
    // Closing hides the window instead of deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Image1->setObjectName(QStringLiteral("Image1"));
    Message_Label->setObjectName(QStringLiteral("Message_Label"));
    Message_Label->setTextFormat(Qt::PlainText);
    Message_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    Set_Outer_Size(this, 3750, 1095);
}

void FastMessages::Open() {
    setWindowTitle(Title);
    QString shown = Message;
    // Only the label gets the single line breaks; the width and height below are measured on the
    // Message as given.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Message_Label->setText(shown);
    const bool with_icon = Picture_Code != 0;
    const QFont& window_font = font();
    const int message_width = Text_Width(window_font, Message);
    layout_ = Lay_Out_Progress_Window(Text_Width(window_font, Title), message_width,
                                      Text_Height(window_font, Message), Max_Progress_Value, with_icon, Min_Width);

    ProgressBar->setVisible(layout_.Bar_Visible);
    if (layout_.Bar_Visible) {
        ProgressBar->setRange(0, Max_Progress_Value);
        ProgressBar->setValue(0);
    }
    const QPixmap picture = with_icon ? Icon_Picture(Picture_Code) : QPixmap();
    Image1->setVisible(with_icon);
    Image1->setPixmap(picture.isNull() ? QPixmap()
                                       : picture.scaled(To_Pixels(kImage_Size), To_Pixels(kImage_Size),
                                                        Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const QRect& image = layout_.Image;
    const QRect& label = layout_.Label;
    const QRect& bar = layout_.Bar;
    Set_Twips_Geometry(Image1, image.x(), image.y(), image.width(), image.height());
    Set_Twips_Geometry(Message_Label, label.x(), label.y(), label.width(), label.height());
    Set_Twips_Geometry(ProgressBar, bar.x(), bar.y(), bar.width(), bar.height());
    Set_Outer_Size(this, layout_.Window.width(), layout_.Window.height());
    show();
    // Shown, the window knows its frame, which the outer size includes.
    Set_Outer_Size(this, layout_.Window.width(), layout_.Window.height());
    Center_Form(this);
    Paint_Now(this);
}

void FastMessages::Step_Progress() {
    if (Advance_Progress()) Paint_Now(this);
}

bool FastMessages::Advance_Progress() {
    // The bar stays unchanged when it is hidden or already at its maximum, so extra steps never
    // pass the maximum.
    if (!layout_.Bar_Visible || ProgressBar->value() >= ProgressBar->maximum()) return false;
    ProgressBar->setValue(ProgressBar->value() + 1);
    return true;
}

void Paint_Now(QWidget* window) {
    if (!window || !window->isVisible()) return;
    constexpr QEventLoop::ProcessEventsFlags kWindow_System_Only =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    // A new window reaches the screen only once the window system has exposed it; wait briefly.
    QElapsedTimer waited;
    waited.start();
    // User input, socket notifiers and, on X11, timers are held back, so the operator cannot act
    // and no timer code runs in the middle of the work.
    QCoreApplication::processEvents(kWindow_System_Only);
    const QWindow* handle = window->window()->windowHandle();
    // The wait ends when the window is exposed, after about 300 ms, or at once when the window has
    // no native handle.
    while (handle && !handle->isExposed() && waited.elapsed() < 300) {
        QThread::msleep(5);
        QCoreApplication::processEvents(kWindow_System_Only);
    }
    // repaint paints at once, whereas update would wait for the event loop.
    window->repaint();
}
