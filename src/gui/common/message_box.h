#pragma once
// MyMsgBoxF: the program's notice box, one message with an icon and an Ok button, sized to its texts.

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;

// Places and sizes of the box in twips; the window size is the outer size.
struct Message_Box_Layout {
    QRect Image;
    QRect Label;
    QRect Button;
    QSize Window;
};

inline constexpr int kMessage_Max_Label_Width = 6000;

// The box for a label of `label_width` (already limited to kMessage_Max_Label_Width) whose wrapped
// text is `label_height` high, under a caption `title_width` wide; `with_icon` when the icon code
// is not 0 (the image's place counts for the height even without an icon).
Message_Box_Layout Lay_Out_Message_Box(int label_width, int label_height, int title_width, bool with_icon);

class MyMsgBoxF : public QDialog {
    Q_OBJECT

public:
    explicit MyMsgBoxF(QWidget* parent = nullptr);

    QString Titolo;       // caption
    QString Testo;        // message
    int Picture_Code = 0;  // icon code

    // Lays the box out for Titolo, Testo and Picture_Code, loads the icon and places the box; done
    // once, when the box is first shown.
    void Load();
    const Message_Box_Layout& Layout() const { return layout_; }

    QLabel* Image1;
    QLabel* Testo_Label;
    QPushButton* Ok_Command;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Place_On_Screen();

    Message_Box_Layout layout_;
    bool loaded_ = false;
};

// Shows `text` in a new modal box captioned Text 4 and waits for Ok; timers and other events go on
// meanwhile. `icon` is an icon code (0 to 5).
void Show_Message_Box(const QString& text, int icon);
