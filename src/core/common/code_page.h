#pragma once
// Archive and settings files hold bytes in the workstation's ANSI code page (Windows-1252).
// Inside the program text is a QString; these two convert at the file edge.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Every byte maps to one character; the five bytes 1252 leaves undefined keep their own code point,
// so any file reads back byte for byte.
QString From_Ansi(QByteArrayView bytes);

// A character the code page cannot hold is written as its letter without the accent when the code
// page holds that letter ("ő" becomes "o", as Windows writes it), otherwise as "?".
QByteArray To_Ansi(const QString& text);

// Windows-1252 character of one byte.
char16_t Ansi_Char(unsigned char byte);
