/*
 * Builds the notice box. Lay_Out_Message_Box computes every place in twips from measured text
 * sizes. MyMsgBoxF::Load measures the caption and the message, applies that layout, loads the icon
 * and centres the box. Load does its work only once, whether Show_Message_Box calls it before exec
 * or showEvent calls it, so Titolo, Testo and Picture_Code must be set before that first call.
 */
#include "gui/common/message_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "core/common/texts.h"
#include "gui/common/main_window_link.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"

namespace {

constexpr int kImage_Left = 240;
constexpr int kImage_Top = 240;
constexpr int kImage_Size = 480;
constexpr int kGap = 240;
constexpr int kButton_Width = 735;
constexpr int kButton_Height = 375;

// CR LF and lone CR become LF, so the label breaks lines at the same places as Lines_Of, which
// Text_Width measures with.
QString Display_Text(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

}  // namespace

Message_Box_Layout Lay_Out_Message_Box(int label_width, int label_height, int title_width, bool with_icon) {
    Message_Box_Layout layout;
    layout.Image = QRect(kImage_Left, kImage_Top, kImage_Size, kImage_Size);
    int label_left = kGap;
    // Without an icon the label starts at kGap; with one it moves past the image and a second gap.
    // Both cases add 280 twips on the right.
    int width = label_width + kGap + 280;
    if (with_icon) {
        label_left = kImage_Size + kGap + kGap;
        width = kImage_Size + kGap + kGap + label_width + 280;
    }
    int label_top = kImage_Top;
    // A label shorter than the image is centred on it: a height of 240 gives a top of 240 + 120 =
    // 360.
    if (label_height < kImage_Size) label_top = kImage_Top + (kImage_Size - label_height) / 2;
    layout.Label = QRect(label_left, label_top, label_width, label_height);

    // The button goes kGap below whichever ends lower, the label or the image's place; the image's
    // place counts even when there is no icon.
    const int button_top = std::max(label_top + label_height, kImage_Top + kImage_Size) + kGap;
    const int height = button_top + kButton_Height + 540 + 200;
    // Widens for a long caption: with a title 5000 wide and a width of 4000, 2500 < 5000, so the
    // width becomes 6500. The button is then centred in the final width.
    if (width - 1500 < title_width) width = title_width + 1500;
    layout.Button = QRect((width - kButton_Width) / 2, button_top, kButton_Width, kButton_Height);
    layout.Window = QSize(width, height);
    return layout;
}

MyMsgBoxF::MyMsgBoxF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Image1(new QLabel(this)),
      Testo_Label(new QLabel(this)),
      Ok_Command(new QPushButton(QStringLiteral("&Ok"), this)) {
    setObjectName(QStringLiteral("MyMsgBoxF"));
    setWindowModality(Qt::ApplicationModal);
    Image1->setObjectName(QStringLiteral("Image1"));
    Testo_Label->setObjectName(QStringLiteral("Testo_Label"));
    Ok_Command->setObjectName(QStringLiteral("Ok_Command"));
    Testo_Label->setTextFormat(Qt::PlainText);
    Testo_Label->setWordWrap(true);
    Testo_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Ok_Command->setDefault(true);
    connect(Ok_Command, &QPushButton::clicked, this, &QDialog::accept);
}

void MyMsgBoxF::Load() {
    if (loaded_) return;
    loaded_ = true;
    setWindowTitle(Titolo);
    const QFont& box_font = font();
    // Longer text wraps at this width, and heightForWidth then gives the wrapped height in pixels.
    const int label_width = std::min(Text_Width(box_font, Testo), kMessage_Max_Label_Width);
    Testo_Label->setText(Display_Text(Testo));
    const int label_pixels = To_Pixels_Up(label_width);
    int height_pixels = Testo_Label->heightForWidth(label_pixels);
    // heightForWidth returns a negative value when the label reports no height-for-width; the size
    // hint is used instead.
    if (height_pixels < 0) height_pixels = Testo_Label->sizeHint().height();
    // An empty message gets no height, so the button sits just below the image's place.
    const int label_height = Testo.isEmpty() ? 0 : To_Twips(height_pixels);

    layout_ = Lay_Out_Message_Box(label_width, label_height, Text_Width(box_font, Titolo), Picture_Code != 0);
    const QRect& image = layout_.Image;
    const QRect& label = layout_.Label;
    const QRect& button = layout_.Button;
    Set_Twips_Geometry(Image1, image.x(), image.y(), image.width(), image.height());
    // The label is placed in pixels with its measured pixel height instead of through
    // Set_Twips_Geometry. This keeps a twips round trip from shrinking it below its wrapped text.
    Testo_Label->setGeometry(To_Pixels(label.x()), To_Pixels(label.y()), label_pixels, height_pixels);
    Set_Twips_Geometry(Ok_Command, button.x(), button.y(), button.width(), button.height());
    Set_Outer_Size(this, layout_.Window.width(), layout_.Window.height());

    const QPixmap picture = Icon_Picture(Picture_Code);
    // An unknown code or a missing file gives an empty pixmap and a blank image area; otherwise
    // the icon is scaled to the area keeping its aspect ratio.
    Image1->setPixmap(picture.isNull() ? QPixmap()
                                       : picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Place_On_Screen();
    Set_Program_Icon(this);
    Ok_Command->setFocus();
}

void MyMsgBoxF::Place_On_Screen() {
    const QWidget* main = Main_Window();
    const QSize size = frameGeometry().size();
    if (!main || main->isMinimized()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen, a 1024 by 768 area is assumed.
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
        return;
    }
    const QRect outer = main->frameGeometry();
    move(outer.left() + (outer.width() - size.width()) / 2,
         outer.top() + (Main_Toolbar_Height() + outer.height() - size.height()) / 2);
}

void MyMsgBoxF::showEvent(QShowEvent* event) {
    // Load runs before the base showEvent so the size and place are set at the first show; loaded_
    // makes later calls do nothing.
    Load();
    QDialog::showEvent(event);
}

void Show_Message_Box(const QString& text, int icon) {
    // Owned by the main window only so that the window system keeps it in front of it.
    MyMsgBoxF box(Main_Window());
    box.Titolo = Get_Text(4);
    box.Testo = text;
    box.Picture_Code = icon;
    box.Load();
    box.exec();
}
