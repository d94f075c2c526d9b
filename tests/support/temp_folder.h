#pragma once
// A temporary folder of a test that goes with everything in it, whatever the names' bytes:
// QTemporaryDir removes by names decoded as UTF-8, so a name that is not UTF-8 stays behind, and the
// folder with it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class Temp_Folder {
public:
    Temp_Folder();
    ~Temp_Folder();
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    bool Valid() const { return dir_.isValid(); }
    QString Path() const { return dir_.path(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Removes `path` and, when it is a folder, everything below it, by the names' bytes; links are
// removed, never followed. False when something could not be removed.
bool Remove_Tree(const QByteArray& path);
