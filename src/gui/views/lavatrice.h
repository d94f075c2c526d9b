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
#include "gui/app/view_notices.h"
#include "gui/views/view_controls.h"

class QPushButton;

class Lavatrice : public QWidget, public Live_Machine_View {
    Q_OBJECT
public:
    explicit Lavatrice(int16_t machine, QWidget* parent = nullptr);
    ~Lavatrice() override;

    const int16_t Numero_Macchina;
    int32_t Default_Back_Color = kColor_Light_Yellow;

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
    const Paint_Target& Controls() const { return target_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Load_Captions();
    void Set_Menu_Entry(bool enabled);
    void Slider_Change(int position);

    Paint_Target target_;
    bool entry_restored_ = false;
};
