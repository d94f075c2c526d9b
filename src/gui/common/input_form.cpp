/*
 * Shows a modal one-line prompt and leaves its outcome in the two globals Input_Text and
 * Input_Result. The constructor builds the label, the value box and the two buttons, and lays them
 * out in twips. It then centres the window and resets the globals to the default text and Cancel.
 * Only Confirm, reached by Ok or by Enter in the box, writes the box's text and Ok into the
 * globals; Cancel, Esc and closing the window reject the dialog and leave the default in place.
 * Input_Value runs the dialog modally over the main window and returns the result code.
 */
#include "gui/common/input_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/common/texts.h"
#include "gui/common/main_window_link.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"

// Every prompt shares these, and each new InputForm overwrites both, so one prompt's values last
// only until the next form is built.
QString Input_Text;
uint8_t Input_Result = kInput_Cancel;

namespace {

// Sizes in twips; kSide is the margin kept to the right of the Cancel button and counted on both
// sides when the window width is derived from the prompt.
constexpr int kLeft = 240;
constexpr int kLabel_Top = 240;
constexpr int kSide = 300;
constexpr int kBox_Height = 285;
constexpr int kButton_Width = 855;
constexpr int kButton_Height = 375;

}  // namespace

InputForm::InputForm(const QString& caption, const QString& prompt, const QString& Default, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Testo_Label(new QLabel(prompt, this)),
      Valore_Text(new QLineEdit(Default, this)),
      Ok_Command(new QPushButton(Get_Text(150), this)),
      Cancel_Command(new QPushButton(Get_Text(151), this)) {
    setObjectName(QStringLiteral("InputForm"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(caption);
    Testo_Label->setObjectName(QStringLiteral("Testo_Label"));
    Testo_Label->setTextFormat(Qt::PlainText);
    Valore_Text->setObjectName(QStringLiteral("Valore_Text"));
    Ok_Command->setObjectName(QStringLiteral("Ok_Command"));
    Cancel_Command->setObjectName(QStringLiteral("Cancel_Command"));
    // Enter belongs to the value box alone; the dialog must not press a button of its own for it.
    Ok_Command->setAutoDefault(false);
    Cancel_Command->setAutoDefault(false);
    setTabOrder(Valore_Text, Ok_Command);
    setTabOrder(Ok_Command, Cancel_Command);

    connect(Ok_Command, &QPushButton::clicked, this, &InputForm::Confirm);
    // Neither button is auto-default, so Enter in the box reaches Confirm only through this
    // connection.
    connect(Valore_Text, &QLineEdit::returnPressed, this, &InputForm::Confirm);
    connect(Cancel_Command, &QPushButton::clicked, this, &QDialog::reject);

    Lay_Out();
    Center_Form(this);
    Select_All_Text(Valore_Text);
    Input_Text = Default;
    Input_Result = kInput_Cancel;
}

void InputForm::Confirm() {
    Input_Text = Valore_Text->text();
    Input_Result = kInput_Ok;
    // The globals are written before accept, so Input_Value reads the Ok values once exec returns.
    accept();
}

void InputForm::Lay_Out() {
    const QFont& form_font = font();
    const QString prompt = Testo_Label->text();
    const int prompt_width = Text_Width(form_font, prompt);
    const int prompt_height = Text_Height(form_font, prompt);
    const int caption_width = Text_Width(form_font, windowTitle());
    // The window is as wide as the larger of caption plus 1500 twips and prompt plus both margins:
    // for a caption 2000 wide and a prompt 4000 wide, that is 3500 against 4600, so 4600.
    const int width = caption_width + 1500 >= prompt_width + 2 * kSide ? caption_width + 1500 : prompt_width + 2 * kSide;

    Set_Twips_Geometry(Testo_Label, kLeft, kLabel_Top, prompt_width, prompt_height);
    const int box_top = kLabel_Top + prompt_height + 150;
    // With width 4600 the box runs from 240 to 4260 twips.
    Set_Twips_Geometry(Valore_Text, kLeft, box_top, width - 2 * kSide + 20, kBox_Height);
    // Cancel's right edge stays kSide inside the window, and Ok sits 100 twips to its left: with
    // width 4600, Cancel starts at 3445 and Ok at 2490.
    const int cancel_left = width - kSide - kButton_Width;
    const int button_top = box_top + kBox_Height + 150;
    Set_Twips_Geometry(Cancel_Command, cancel_left, button_top, kButton_Width, kButton_Height);
    Set_Twips_Geometry(Ok_Command, cancel_left - 100 - kButton_Width, button_top, kButton_Width, kButton_Height);
    // The outer height is the three control heights plus a fixed 1100 twips. That covers the top
    // margin, the two 150-twip gaps and the space below the buttons and in the frame.
    Set_Outer_Size(this, width, kBox_Height + prompt_height + kButton_Height + 1100);
}

void InputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Made again when the window becomes active: the window system now knows its frame.
    Lay_Out();
    // Centred again because Lay_Out may have changed the outer size once the frame margins are
    // known.
    Center_Form(this);
}

uint8_t Input_Value(const QString& caption, const QString& prompt, const QString& Default) {
    // The form lives on the stack and is destroyed before the return, so the result leaves only
    // through the globals.
    InputForm form(caption, prompt, Default, Main_Window());
    form.exec();
    return Input_Result;
}

// Back to empty text and Cancel, as before any prompt.
void Reset_Input_Value() {
    Input_Text.clear();
    Input_Result = kInput_Cancel;
}
