#pragma once
// AboutForm: the product picture. Modal for at most 3 s as the splash of the start-up; without a
// time limit from the About menu. Enter, Esc or a mouse click close it at once.

#include <QDialog>

class QTimer;

inline constexpr char kProgram_Version[] = "5.0.1";

class AboutForm : public QDialog {
    Q_OBJECT

public:
    // Loads the window: the close timer set to 3000 ms and running, the window placed in the middle
    // of the screen above the main window's toolbar, and every other loaded window but "Main"
    // minimised.
    explicit AboutForm(QWidget* parent = nullptr);

    QTimer* Timer1;  // the close timer

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The start-up splash: shows the about window modally and returns when it has closed (3 s at most).
void Show_Splash();

// The About menu: shows the about window without waiting and without its close timer; the window
// already open is brought to the front instead.
AboutForm* Show_About();
