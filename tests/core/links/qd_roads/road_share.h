#pragma once
// The machines' shares as the program reaches them: each "\\<address>\Data" is a folder of the
// test, a share can be made not to answer, and every connection and file opened is counted per
// poll. A stop of the program can be set to fall on the n-th file read.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/archive/qd_sources.h"

class Road_Share final : public Network_Share {
public:
    // The folder holding what the share of the machine at `address` holds.
    void Add(const QString& address, const QString& folder) { folders_[address] = folder; }
    void Set_Down(const QString& address, bool down) {
        if (down) down_.insert(address);
        else down_.remove(address);
    }
    bool Is_Down(const QString& address) const { return down_.contains(address); }

    int Connect(const QString& unc_path, const QString& user, const QString& password) override;
    bool Read_File(const QString& unc_path, QByteArray& bytes, QString& error) override;

    // What one poll did through the share.
    struct Poll_Use {
        int Connections = 0;
        QStringList Reports, Samples;  // file names opened, in order
    };
    void Begin_Poll() { use_ = {}; }
    const Poll_Use& Use() const { return use_; }
    // Called at each file read with the file's name, before it is served: a test stops the program there.
    std::function<void(const QString& name)> Read_Hook;

private:
    QString Address_Of(const QString& unc_path) const;
    QMap<QString, QString> folders_;
    QSet<QString> down_;
    Poll_Use use_;
};
