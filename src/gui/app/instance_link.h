#pragma once
// One running instance per installation folder and user. A later start hands its whole command line
// to the running instance and ends; the running one comes to the front and opens the named files.
// The hand-over goes through a local socket in the user's private runtime folder, so no other user
// can reach it, and a message larger than kMax_Hand_Over_Bytes is dropped unread.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

#include "core/common/hand_over_message.h"


enum class Instance_Role {
    First,   // this process holds the lock and listens for later instances
    Second,  // another instance runs: hand the command line over and end
    Failed,  // the lock could not be taken at all (see Failure())
};

// What a later instance says on ending: the folder it would have run on, the running instance by
// its process id, and whether that one took the command line.
QString Second_Instance_Notice(const QString& app_dir, qint64 running_pid, bool handed_over);

class Instance_Link : public QObject {
    Q_OBJECT
public:
    // `key` names the installation (its App_Dir). The lock and the socket live in `folder`, by
    // default the user's private runtime folder.
    explicit Instance_Link(const QString& key, QObject* parent = nullptr, const QString& folder = QString());
    ~Instance_Link() override;

    Instance_Role Become_First();
    // Why the lock could not be taken, for the operator (after Instance_Role::Failed).
    QString Failure() const { return failure_; }
    // The process id of the running instance as its lock names it (after Instance_Role::Second);
    // 0 when the lock did not say.
    qint64 Running_Pid() const { return running_pid_; }

    // Sends the arguments to the running instance; waits at most `timeout_ms` for its receipt.
    // False when it did not answer (the caller ends all the same).
    bool Hand_Over(const QStringList& arguments, int timeout_ms = 3000);

    QString Socket_Path() const;

signals:
    // The arguments a later instance handed over.
    void Received(const QStringList& arguments);

private:
    void Accept();

    QString base_;
    QString failure_;
    qint64 running_pid_ = 0;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};
