/*
 * Delivers a polled machine's repaint notices to its open windows. Deliver_View_Notices picks the
 * live-window and grid object names for the family, takes a snapshot of the loaded windows, and
 * calls Refresh_Data on a live window whose caption equals the machine's name, or Update_Machine
 * on the family's grid; Machine_Caption supplies that caption.
 */
#include "gui/app/view_notices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/links/live_values.h"
#include "gui/common/window_helpers.h"

QString Machine_Caption(const QWidget* window) {
    if (!window) return QString();
    // The name is looked up among all the window's descendants; a widget of that name that is
    // neither a label nor a button gives an empty string.
    const auto* caption = window->findChild<QWidget*>(QStringLiteral("Nome_Macchina_Label"));
    if (const auto* label = qobject_cast<const QLabel*>(caption)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(caption)) return button->text();
    return QString();
}

void Deliver_View_Notices(Machine_Family family, int machine, const QString& name) {
    const bool sterilizers = family == Machine_Family::Sterilizers;
    const QString live = sterilizers ? QStringLiteral("Sterilizzatore") : QStringLiteral("Lavatrice");
    const QString grid = sterilizers ? QStringLiteral("Sterilizzatori_Form") : QStringLiteral("Lavatrici_Form");
    // A repaint may close a window; the others are still visited.
    QList<QPointer<QWidget>> forms;
    for (QWidget* form : Loaded_Forms())
        forms.append(form);
    for (const QPointer<QWidget>& form : forms) {
        if (!form) continue;
        if (form->objectName() == live && Machine_Caption(form) == name) {
            if (auto* view = dynamic_cast<Live_Machine_View*>(form.data())) view->Refresh_Data();
        } else if (form->objectName() == grid) {
            if (auto* overview = dynamic_cast<Machine_Overview*>(form.data()))
                overview->Update_Machine(Clamp_To<int16_t>(machine));
        }
    }
}
