#include "gui/views/live_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>

#include "core/common/texts.h"
#include "gui/app/main_polling_window.h"
#include "gui/common/window_helpers.h"

Live_Window::Live_Window(const QString& form_name, QChar family, int16_t machine, QWidget* parent)
    : QWidget(parent), Numero_Macchina(machine), family_(family) {
    setObjectName(form_name);
    setAttribute(Qt::WA_DeleteOnClose);
}

Live_Window::~Live_Window() {
    if (!entry_restored_) Set_Menu_Entry(true);
}

void Live_Window::Set_Captions(std::initializer_list<Caption> captions) {
    for (const Caption& c : captions) {
        QWidget* control = target_.Control(QLatin1String(c.control));
        const QString text = (c.text > 0 ? Get_Text(c.text) : QString()) + QString::fromUtf8(c.suffix);
        if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(text);
        if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    }
}

QString Live_Window::Label_Text(const char* label) const {
    const auto* control = qobject_cast<const QLabel*>(target_.Control(QLatin1String(label)));
    return control ? control->text() : QString();
}

void Live_Window::Set_Menu_Entry(bool enabled) {
    if (QAction* entry = Find_Machine_Menu_Entry(family_ + QString::number(Numero_Macchina))) entry->setEnabled(enabled);
}

void Live_Window::Switch_Polling(bool enabled, QWidget* name_label) {
    Set_Machine_Enabled(enabled);
    Set_Back_Color(name_label, enabled ? kColor_Green : kColor_Button_Face);
    if (!enabled) Refresh_Data();
    const QString grid = family_ == u'S' ? QStringLiteral("Sterilizzatori_Form") : QStringLiteral("Lavatrici_Form");
    if (auto* overview = dynamic_cast<Machine_Overview*>(Find_Form(grid))) overview->Update_Machine(Numero_Macchina);
}

void Live_Window::Apply(const View_Paint& paint, QLabel* alarm_image) {
    target_.Apply(paint, [alarm_image](const QString& file) { Show_Tagged_Picture(alarm_image, file); });
}

void Live_Window::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Set_Menu_Entry(true);
        entry_restored_ = true;
    }
}
