#pragma once
// Icons and pictures are installation files in App_Dir; a missing or unreadable file gives an
// empty picture and is never reported.

#include <QPixmap>
#include <QString>

class QWidget;

// File name of the icon of a notice or progress window ("Icon_Critical.ico" for 1 ... "Icon_Printer.ico"
// for 5); "" for 0 and every other code.
QString Icon_File_Name(int code);

// The picture App_Dir & file_name, or an empty pixmap.
QPixmap Load_Picture(const QString& file_name);

// The picture of an icon code, or an empty pixmap.
QPixmap Icon_Picture(int code);

// Gives the window the program's icon "Icon_Quenvar.ico"; without the file the icon stays as it was.
void Set_Program_Icon(QWidget* window);
