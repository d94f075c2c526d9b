#pragma once
// Paths as the file system holds them (bytes) and as the program shows and keeps them (text),
// without loss: a share written by other software may hold names that are not valid UTF-8, and
// such a file must still be opened by the path the program kept. Valid UTF-8 reads as itself; each
// byte of an invalid sequence becomes one of the code points U+DC80 to U+DCFF (which valid UTF-8
// never gives) and goes back to that byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QString Path_Text(QByteArrayView native);
QByteArray Native_Path(const QString& text);

// True when the bytes are valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
bool Is_Valid_Utf8(QByteArrayView bytes);
