#pragma once
// What the two live windows (Sterilizzatore, Lavatrice) share: the machine they show, their
// neutral colour, the drop-down entry of their machine that stays disabled while they are open,
// the polling switch, captions from the text table and the application of a repaint.

#include <QChar>
#include <QLabel>
#include <QWidget>
#include <initializer_list>

#include "core/views/view_paint.h"
#include "gui/app/view_notices.h"
#include "gui/views/view_controls.h"

class Live_Window : public QWidget, public Live_Machine_View {
    Q_OBJECT
public:
    ~Live_Window() override;

    const int16_t Numero_Macchina;
    int32_t Default_Back_Color = kColor_Light_Yellow;
    const Paint_Target& Controls() const { return target_; }

protected:
    // `form_name` is the window's name; `family` 'S' or 'L' keys its machine's drop-down entry.
    Live_Window(const QString& form_name, QChar family, int16_t machine, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

    struct Caption {
        const char* control;
        double text;  // 0: no text, only the suffix
        const char* suffix;
    };
    // A frame's title or a label's text: the text's number in the current language and a suffix.
    void Set_Captions(std::initializer_list<Caption> captions);
    // The text of a label of the window ("" without one).
    QString Label_Text(const char* label) const;
    // The drop-down entry of the machine: disabled at load, enabled again when the window closes.
    void Set_Menu_Entry(bool enabled);
    // The polling switch: the machine's Enabled, the name's colour, the disabled view at once, and
    // the family's grid row.
    void Switch_Polling(bool enabled, QWidget* name_label);
    virtual void Set_Machine_Enabled(bool enabled) = 0;
    // Applies a repaint; the traffic light goes to `alarm_image`.
    void Apply(const View_Paint& paint, QLabel* alarm_image);

    Paint_Target target_;

private:
    const QChar family_;
    bool entry_restored_ = false;
};
