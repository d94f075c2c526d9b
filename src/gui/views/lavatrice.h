#pragma once
// Lavatrice: the live window of one washer. It paints what Washer_Live_Paint makes of the washer's
// record on its two gauge pages, switches the washer's polling with its slider, and carries the
// hidden download of the last cycle (a double-click on Hidden_Label).

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QWidget>

#include "core/views/washer_live_paint.h"
#include "gui/views/live_window.h"

class QPushButton;

class Lavatrice : public Live_Window {
    Q_OBJECT
public:
    explicit Lavatrice(int16_t machine, QWidget* parent = nullptr);

    void Refresh_Data() override;
    void Hidden_Label_DblClick();
    // The page of tab 1 or 2.
    void Show_Page(int tab);

    QLabel* Nome_Macchina_Label;
    QSlider* ON_OFF_Slider;
    QLineEdit* Indirizzo_Text;
    QLabel* Hidden_Label;
    QLabel* Alarm_Image;
    QTabBar* TabStrip1;
    QPushButton* Exit_Command;

    Washer_Window_State Window_State_Now() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Set_Machine_Enabled(bool enabled) override;

private:
    void Build();
    void Load_Captions();
};
