#pragma once
// SelectPrinters: the choice of the printer for every printout, stored in "PREFERENCES.INI". The two
// label printers are shown but cannot be changed here; their stored values are kept as they are.

#include <QStringList>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class SelectPrinters : public QWidget {
    Q_OBJECT

public:
    explicit SelectPrinters(QWidget* parent = nullptr);

    QGroupBox* Text_Printer_Frame;
    QComboBox* Text_Printer_Combo;
    QGroupBox* Small_BarCode_Printer_Frame;
    QComboBox* Small_BarCode_Printer_Combo;
    QGroupBox* Large_BarCode_Printer_Frame;
    QComboBox* Large_BarCode_Printer_Combo;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QPushButton* Ok_Command;
    QPushButton* Exit_Command;

    // Stores the choice; closes the window when "PREFERENCES.INI" was written. 0 written, 1 not.
    int Ok_Command_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Load_Captions();
    void Fill_Printer_Lists();
};

// The printers menu: shows the open selection window, or opens a new one (as a child of the main
// window when there is one).
SelectPrinters* Show_Select_Printers();
