/*
 * Implements the core's prompts with Qt windows whose parent is the main window. Yes/No questions
 * run a modal QMessageBox and return the button pressed, while notices and machine questions open
 * non-modal boxes so the call returns at once. Notices told while a notice window is open collect
 * in later_notices, keeping the more urgent icon, and that window's finished signal opens them
 * together in a new window. Machine question boxes stay in machine_questions by id until a click
 * answers them through Answer_Machine_Question or Close_Machine_Question removes them. Progress
 * windows are FastMessages wrapped in a Progress_Window that deletes the window when it is
 * destroyed.
 */
#include "gui/common/window_prompts.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

#include <utility>

#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/texts.h"
#include "gui/common/fast_messages.h"
#include "gui/common/main_window_link.h"
#include "gui/common/message_box.h"

namespace {

// Forwards progress calls to the FastMessages window it was given; the QPointer makes each call do
// nothing once that window has been destroyed.
class Window_Progress final : public Progress_Window {
public:
    explicit Window_Progress(FastMessages* window) : window_(window) {}
    ~Window_Progress() override {
        // data() of a QPointer whose window is gone is null, and deleting null does nothing, so
        // the window is never deleted twice; after that the active MDI child, if there is an area
        // and a child, is repainted at once.
        delete window_.data();
        if (const QMdiArea* area = Main_Mdi_Area())
            if (QMdiSubWindow* child = area->activeSubWindow()) child->repaint();
    }
    void Step() override {
        if (window_) window_->Step_Progress();
    }
    void Set_Percent(int percent) override {
        if (window_) window_->Set_Progress_Percent(percent);
    }
    void Advance() override {
        if (window_) window_->Advance_Progress();
    }
    void Repaint() override {
        if (window_) Paint_Now(window_);
    }

private:
    QPointer<FastMessages> window_;
};

// Any code without a case, Icon_None included, gives a box with no icon.
QMessageBox::Icon Question_Icon(int icon) {
    switch (icon) {
        case Icon_Critical: return QMessageBox::Critical;
        case Icon_Exclamation: return QMessageBox::Warning;
        case Icon_Information: return QMessageBox::Information;
        case Icon_Question: return QMessageBox::Question;
        default: return QMessageBox::NoIcon;
    }
}

// The window of notices now open, and what was told since it opened.
QPointer<MyMsgBoxF> open_notices;
// Texts held back while open_notices is open; later_icon means something only while this list has
// texts.
QStringList later_notices;
int later_icon = Icon_None;

// The texts are joined with a blank line between them. The finished handler opens a new window
// only when something was queued meanwhile.
void Open_Notice_Window(const QStringList& texts, int icon) {
    // Owned by the main window only so that the window system keeps it in front of it.
    auto* box = new MyMsgBoxF(Main_Window());
    box->setObjectName(QStringLiteral("Operator_Notices"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->Titolo = Get_Text(4);
    box->Testo = texts.join(QStringLiteral("\r\n\r\n"));
    box->Picture_Code = icon;
    box->Load();
    QObject::connect(box, &QDialog::finished, [] {
        if (later_notices.isEmpty()) return;
        // std::exchange empties the queue and resets the icon before the new window opens, so a
        // Show_Notices reached during that opening starts a fresh queue.
        const QStringList texts = std::exchange(later_notices, {});
        Open_Notice_Window(texts, std::exchange(later_icon, Icon_None));
    });
    // From here on Show_Notices sees a window as open and queues instead of opening another.
    open_notices = box;
    box->show();
}

// The boxes of the questions about one machine now open, by question.
std::map<int, QPointer<QMessageBox>> machine_questions;

}  // namespace

// Buttons are added in the order of question.Choices, so a button's index in `buttons` is the
// choice number sent back.
void Window_Prompts::Open_Machine_Question(int id, const Machine_Question& question) {
    auto* box = new QMessageBox(Question_Icon(question.Icon), Get_Text(4), question.Text, QMessageBox::NoButton,
                                Main_Window());
    box->setObjectName(QStringLiteral("Machine_Question"));
    box->setWindowModality(Qt::NonModal);
    // Plain text, so the question's text is shown as it is and never read as markup.
    box->setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    for (const QString& label : question.Choices) buttons << box->addButton(label, QMessageBox::ActionRole);
    // Only a choice closes it: Escape and the window's close button leave it standing.
    box->setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    // A Default_Choice outside the buttons, such as -1, leaves the box with no default button.
    if (question.Default_Choice >= 0 && question.Default_Choice < buttons.size())
        box->setDefaultButton(buttons[question.Default_Choice]);
    // The connection belongs to the box and ends with it. The map entry is erased before the
    // answer is sent, so a Close_Machine_Question for this id made during Answer_Machine_Question
    // finds nothing and returns.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [id, buttons, box](QAbstractButton* clicked) {
        const int choice = static_cast<int>(buttons.indexOf(static_cast<QPushButton*>(clicked)));
        machine_questions.erase(id);
        Answer_Machine_Question(id, choice);
        box->deleteLater();  // the box hides itself once the click is handled
    });
    // Keyed by id so that Close_Machine_Question can find the box.
    machine_questions[id] = box;
    box->show();
}

// Closes a question without an answer: Answer_Machine_Question is not called. Unknown ids and
// boxes already deleted are ignored, and the entry is erased in either case.
void Window_Prompts::Close_Machine_Question(int id) {
    const auto found = machine_questions.find(id);
    if (found == machine_questions.end()) return;
    const QPointer<QMessageBox> box = found->second;
    machine_questions.erase(found);
    if (!box) return;
    box->hide();
    box->deleteLater();
}

void Window_Prompts::Show_Message(const QString& text, int icon) { Show_Message_Box(text, icon); }

// While a window is open the texts are queued: the first batch sets later_icon to its own icon,
// and later batches keep the more urgent of the queued icon and the new one.
void Window_Prompts::Show_Notices(const QStringList& texts, int icon) {
    if (!open_notices) {
        Open_Notice_Window(texts, icon);
        return;
    }
    later_icon = later_notices.isEmpty() ? icon : More_Urgent_Icon(later_icon, icon);
    later_notices << texts;
}

// Modal: exec blocks until the box closes, and any answer but Yes, closing the box included, gives
// false.
bool Window_Prompts::Ask_Yes_No(const QString& text, int icon, bool default_no) {
    QMessageBox box(Question_Icon(icon), Get_Text(4), text, QMessageBox::Yes | QMessageBox::No, Main_Window());
    box.setObjectName(QStringLiteral("Yes_No_Question"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_no ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// The window is opened before it is wrapped; the returned object then owns it and deletes it when
// destroyed.
std::unique_ptr<Progress_Window> Window_Prompts::Open_Progress(const QString& title, const QString& message,
                                                               int steps, int icon, int min_width) {
    auto* window = new FastMessages();
    window->Title = title;
    window->Message = message;
    window->Max_Progress_Value = steps;
    window->Picture_Code = icon;
    window->Min_Width = min_width;
    window->Open();
    return std::make_unique<Window_Progress>(window);
}

// The static instance lives for the whole run, so the pointer given to Set_Prompts stays valid; a
// second call hands over the same object.
void Install_Window_Prompts() {
    static Window_Prompts prompts;
    Set_Prompts(&prompts);
}
