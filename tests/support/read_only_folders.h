#pragma once
// Makes folders read-only for the calling thread, as a write-protected share is, even when the tests
// run as root: each folder and every file directly in it lose their write permissions, and the
// thread gives up the capabilities that pass over permissions. Everything is put back at the end.

#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Read_Only_Folders {
public:
    explicit Read_Only_Folders(const QStringList& folders);
    ~Read_Only_Folders();
    Read_Only_Folders(const Read_Only_Folders&) = delete;
    Read_Only_Folders& operator=(const Read_Only_Folders&) = delete;

private:
    QList<QPair<QString, QFileDevice::Permissions>> saved_;  // restored in reverse order
    quint32 effective_capabilities_ = 0;
    bool capabilities_dropped_ = false;
};

// A file system of the test's own (a small tmpfs) mounted on an empty folder, filled while
// writable and then made read-only, as a viewing PC's copy of a plant's folder is; unmounted at the
// end. Mounting takes root: Mounted() is false, with Why_Not() set, elsewhere.
class Read_Only_Mount {
public:
    explicit Read_Only_Mount(const QString& folder);
    ~Read_Only_Mount();
    Read_Only_Mount(const Read_Only_Mount&) = delete;
    Read_Only_Mount& operator=(const Read_Only_Mount&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Why_Not() const { return why_not_; }
    // Remounts it read-only: nothing can be written there any more.
    bool Make_Read_Only();

private:
    QString folder_;
    QString why_not_;
    bool mounted_ = false;
};
