#pragma once
// InputForm: the modal one-line value prompt with Ok and Cancel.

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr uint8_t kInput_Ok = 1;
inline constexpr uint8_t kInput_Cancel = 2;

// The result of the last prompt: the text confirmed with Ok, else the prompt's default, and 1 Ok or
// 2 Cancel.
extern QString Input_Text;
extern uint8_t Input_Result;

class InputForm : public QDialog {
    Q_OBJECT

public:
    // Loads the window: buttons captioned Text 150 and Text 151, the value box holding `Default`
    // all selected, Input_Text = `Default` and Input_Result = 2.
    InputForm(const QString& caption, const QString& prompt, const QString& Default, QWidget* parent = nullptr);

    QLabel* Testo_Label;
    QLineEdit* Valore_Text;
    QPushButton* Ok_Command;
    QPushButton* Cancel_Command;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Confirm();
    void Lay_Out();
};

// Asks for one line of text; returns Input_Result (1 Ok, 2 Cancel), the text is then in Input_Text.
// Enter in the value box is Ok; Esc and closing the window are Cancel.
uint8_t Input_Value(const QString& caption, const QString& prompt, const QString& Default);

void Reset_Input_Value();
