#include "gui/settings/select_printers.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/settings/ini_table.h"
#include "core/settings/settings.h"
#include "gui/common/pictures.h"
#include "gui/common/twips.h"
#include "gui/common/window_helpers.h"
#include "gui/printing/text_printer.h"

namespace {

constexpr int kStyle_Critical = 16;

const QString kText_Section = QStringLiteral("Text Printer");
const QString kSmall_Section = QStringLiteral("Small BarCode Printer");
const QString kLarge_Section = QStringLiteral("Large BarCode Printer");

void Select_Entry(QComboBox* list, const QString& name) {
    int chosen = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == name) {
            chosen = i;
            break;
        }
    }
    list->setCurrentIndex(chosen);
}

QString Chosen_Printer(const QComboBox* list) { return list->currentIndex() > 0 ? list->currentText() : QString(); }

Ini_Section Printer_Section(const QString& name, const QString& printer) {
    Ini_Section section;
    section.Name = name;
    if (!printer.isEmpty()) section.Lines.append(printer);
    return section;
}

}  // namespace

SelectPrinters::SelectPrinters(QWidget* parent)
    : QWidget(parent),
      Text_Printer_Frame(new QGroupBox(this)),
      Text_Printer_Combo(new QComboBox(Text_Printer_Frame)),
      Small_BarCode_Printer_Frame(new QGroupBox(this)),
      Small_BarCode_Printer_Combo(new QComboBox(Small_BarCode_Printer_Frame)),
      Large_BarCode_Printer_Frame(new QGroupBox(this)),
      Large_BarCode_Printer_Combo(new QComboBox(Large_BarCode_Printer_Frame)),
      Image1(new QLabel(this)),
      Image2(new QLabel(this)),
      Image3(new QLabel(this)),
      Ok_Command(new QPushButton(this)),
      Exit_Command(new QPushButton(this)) {
    setObjectName(QStringLiteral("SelectPrinters"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Name_Controls({{Text_Printer_Frame, "Text_Printer_Frame"},
                 {Text_Printer_Combo, "Text_Printer_Combo"},
                 {Small_BarCode_Printer_Frame, "Small_BarCode_Printer_Frame"},
                 {Small_BarCode_Printer_Combo, "Small_BarCode_Printer_Combo"},
                 {Large_BarCode_Printer_Frame, "Large_BarCode_Printer_Frame"},
                 {Large_BarCode_Printer_Combo, "Large_BarCode_Printer_Combo"},
                 {Image1, "Image1"},
                 {Image2, "Image2"},
                 {Image3, "Image3"},
                 {Ok_Command, "Ok_Command"},
                 {Exit_Command, "Exit_Command"}});

    Set_Twips_Geometry(Text_Printer_Frame, 1080, 240, 3375, 975);
    Set_Twips_Geometry(Small_BarCode_Printer_Frame, 1080, 1440, 3375, 975);
    Set_Twips_Geometry(Large_BarCode_Printer_Frame, 1080, 2640, 3375, 975);
    for (QComboBox* list : {Text_Printer_Combo, Small_BarCode_Printer_Combo, Large_BarCode_Printer_Combo})
        Set_Twips_Geometry(list, 240, 360, 2895, 315);
    Set_Twips_Geometry(Image1, 240, 480, 480, 480);
    Set_Twips_Geometry(Image2, 240, 1680, 495, 495);
    Set_Twips_Geometry(Image3, 240, 2880, 495, 495);
    Set_Twips_Geometry(Ok_Command, 2160, 3840, 1095, 495);
    Set_Twips_Geometry(Exit_Command, 3360, 3840, 1095, 495);
    Set_Outer_Size(this, 4695, 4500);

    Small_BarCode_Printer_Frame->setEnabled(false);
    Large_BarCode_Printer_Frame->setEnabled(false);
    Image2->setEnabled(false);
    Image3->setEnabled(false);

    connect(Ok_Command, &QPushButton::clicked, this, [this] { Ok_Command_Click(); });
    connect(Exit_Command, &QPushButton::clicked, this, [this] { Unload_Form(this); });
    Install_Form_Key_Preview(this, kKeys_Esc_Only);

    Center_Form(this);
    Load_Captions();
    Fill_Printer_Lists();
    const struct {
        QLabel* image;
        const char* file;
    } pictures[] = {{Image1, "Icon_Text.ico"}, {Image2, "Icon_S_Labels.ico"}, {Image3, "Icon_L_Labels.ico"}};
    for (const auto& entry : pictures) {
        const QPixmap picture = Load_Picture(QLatin1String(entry.file));
        if (!picture.isNull())
            entry.image->setPixmap(picture.scaled(entry.image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void SelectPrinters::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown on its own, the window now knows its frame, which the outer size includes.
    if (isWindow()) {
        Set_Outer_Size(this, 4695, 4500);
        Center_Form(this);
    }
}

void SelectPrinters::Load_Captions() {
    setWindowTitle(Get_Text(184));
    Text_Printer_Frame->setTitle(Get_Text(185));
    Small_BarCode_Printer_Frame->setTitle(Get_Text(186));
    Large_BarCode_Printer_Frame->setTitle(Get_Text(190));
    Ok_Command->setText(Get_Text(150));
    Exit_Command->setText(Get_Text(151));
}

void SelectPrinters::Fill_Printer_Lists() {
    const QStringList printers = Installed_Printers();
    for (QComboBox* list : {Text_Printer_Combo, Small_BarCode_Printer_Combo, Large_BarCode_Printer_Combo}) {
        list->clear();
        list->addItem(Get_Text(188));
        list->addItems(printers);
    }
    Select_Entry(Text_Printer_Combo, Text_Printer);
    Select_Entry(Small_BarCode_Printer_Combo, Small_BarCode_Printer);
    Select_Entry(Large_BarCode_Printer_Combo, Large_BarCode_Printer);
}

int SelectPrinters::Ok_Command_Click() {
    // The label printers cannot be changed here, so a stored one that is not installed right now
    // keeps its name instead of becoming "no printer".
    Text_Printer = Chosen_Printer(Text_Printer_Combo);

    const QString path = App_Dir + QLatin1String(kPreferences_File);
    if (Load_Ini_File(path) != 0) {
        Show_Message(Get_Text(211) + u' ' + path, kStyle_Critical);
        // A file that exists but could not be read whole would lose what was not read: keep it.
        if (QFileInfo::exists(path)) return 1;
        Clear_Ini_Table();
    }

    Ini_Section stored;
    stored.Name = kSmall_Section;
    const bool small_stored = Get_Ini_Section(stored) == 0;
    stored.Name = kLarge_Section;
    const bool large_stored = Get_Ini_Section(stored) == 0;

    int full = Put_Ini_Section(Printer_Section(kText_Section, Text_Printer));
    if (full == 0 && !small_stored) full = Put_Ini_Section(Printer_Section(kSmall_Section, Small_BarCode_Printer));
    if (full == 0 && !large_stored) full = Put_Ini_Section(Printer_Section(kLarge_Section, Large_BarCode_Printer));
    if (full != 0) {
        Show_Message(QStringLiteral("No room for the printer sections in ") + path, kStyle_Critical);
        return 1;
    }

    QString error;
    if (Save_Ini_File(path, error) != 0) {
        Show_Message(error, kStyle_Critical);
        return 1;
    }
    Unload_Form(this);
    return 0;
}

SelectPrinters* Show_Select_Printers() {
    for (QWidget* form : Loaded_Forms()) {
        if (auto* open = qobject_cast<SelectPrinters*>(form)) {
            Form_Frame(open)->show();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new SelectPrinters();
    Show_In_Main_Area(window);
    return window;
}
