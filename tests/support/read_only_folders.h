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
