#pragma once
// FastMessages: the progress window. It shows a title, a message, an optional icon and an optional
// bar while a long operation runs on the user-interface thread, and is painted at once without
// letting the operator's input in.

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

// Places and sizes of the window in twips; the window size is the outer size.
struct Progress_Window_Layout {
    QRect Image;
    QRect Label;
    QRect Bar;
    bool Bar_Visible = false;
    QSize Window;
};

Progress_Window_Layout Lay_Out_Progress_Window(int title_width, int message_width, int message_height, int steps,
                                               bool with_icon, int min_width);

class FastMessages : public QWidget {
    Q_OBJECT

public:
    // Owned by the main window when one is registered.
    FastMessages();

    QString Title;
    QString Message;
    int Max_Progress_Value = 0;  // steps; below 1 no bar
    int Picture_Code = 0;
    int Min_Width = 0;  // twips, 0 = none

    // Lays the window out for the five values, shows it without waiting and paints it at once.
    void Open();
    // One step of the bar; a step beyond the maximum changes nothing. Painted at once.
    void Step_Progress();
    // One step of the bar, painted with the next paint; false when the bar was full or hidden.
    bool Advance_Progress();

    const Progress_Window_Layout& Layout() const { return layout_; }

    QLabel* Image1;
    QLabel* Message_Label;
    QProgressBar* ProgressBar;

private:
    Progress_Window_Layout layout_;
};

// Paints a window now, from inside work that runs on the user-interface thread: window-system
// events (such as the first exposure) are taken in, but no input and no timer tick.
void Paint_Now(QWidget* window);
