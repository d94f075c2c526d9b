#pragma once
// A temporary App_Dir for one test, with every module reset to its start-up state before and after.

#include <QByteArray>
#include <QString>

#include "support/temp_folder.h"

class Temp_App_Dir {
public:
    Temp_App_Dir();
    ~Temp_App_Dir();

    // Path of a file inside the folder.
    QString Path(const QString& name) const;
    // Writes raw bytes into a file of the folder (sub-folders are created).
    void Write(const QString& name, const QByteArray& bytes) const;
    // Writes lines joined by CR LF, each ended by CR LF, in the ANSI code page.
    void Write_Lines(const QString& name, const QStringList& lines) const;
    QByteArray Read(const QString& name) const;

private:
    Temp_Folder dir_;
};

// Resets every module's state (settings, tables, texts) to the start-up values.
void Reset_All_Modules();
