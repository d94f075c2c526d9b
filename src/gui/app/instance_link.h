#pragma once
// One running copy per installation folder, whatever the environment it was started in. The copy
// that runs holds a lock on a file in the installation folder itself (kInstance_Lock_File), so that
// copies started with different runtime folders (from cron or without a login session, and from a
// desktop autostart entry) still meet; the system lets the lock go when the process ends, even by
// a kill. The lock file says which copy holds it (its process, user, computer and the desktop
// session its window shows in), but every account that runs the program may write that file: its
// lines are what the holder says of itself, never where a command line goes. A later copy hands its
// whole command line over (the running copy comes to the front and opens the named files) only
// to a socket that a process of this user that holds the folder's lock listens on (found through
// the system's view of that process, wherever its runtime folder is), checked again on the
// connection at every hand-over, and only when that copy shows its window in the same desktop
// session; otherwise it refuses to start and says why. A message larger than
// kMax_Hand_Over_Bytes is dropped unread. An installation folder on a
// read-only file system takes no lock: such a copy writes and polls nothing.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <optional>

#include "core/common/hand_over_message.h"

// The lock file's name in the installation folder.
inline constexpr char kInstance_Lock_File[] = ".vorandel.lock";

enum class Instance_Role {
    First,      // this process holds the lock and listens for later copies
    Second,     // another copy runs on the folder: hand the command line over, or refuse, and end
    Failed,     // the lock could not be taken at all, or the folder cannot be written (see Failure())
    Read_Only,  // the folder is on a read-only file system: no lock; nothing is written or polled
};

// What a later copy did with its command line.
enum class Hand_Over_Result {
    Handed_Over,    // the running copy took it
    Other_User,     // the running copy is another user's
    Other_Session,  // it shows its window in another desktop session, on another computer, or nowhere
    No_Display,     // this copy shows no window in a desktop session (no display, offscreen)
    Not_Reachable,  // it did not answer on its socket
    No_Copy_Named,  // the lock is held by a process that names no running copy of the program
};

// The desktop session this process shows its windows in: computer, window system and display; ""
// when it shows them in none (no display, the offscreen platform).
QString Desktop_Session();

// What a later copy says on ending: the folder it would have run on, what holds its lock (the
// running copy `running_pid`; for No_Copy_Named the process the system shows holding it) by its
// process id, user and command line as far as the system shows them, and what became of its
// command line.
QString Second_Instance_Notice(const QString& app_dir, qint64 running_pid, Hand_Over_Result result);

// What a copy on a read-only installation folder says on starting: nothing is polled.
QString Read_Only_Notice(const QString& app_dir);

// What an installation folder must allow every account that runs the program.
QString Installation_Folder_Remedy();

class Instance_Link : public QObject {
    Q_OBJECT
public:
    // `app_dir` is the installation folder, which holds the lock. `session` is this copy's desktop
    // session (Desktop_Session() by default).
    explicit Instance_Link(const QString& app_dir, QObject* parent = nullptr,
                           const std::optional<QString>& session = std::nullopt);
    ~Instance_Link() override;

    Instance_Role Become_First();
    // Why the lock could not be taken or the folder cannot be written, with what to do, for the
    // operator (after Instance_Role::Failed).
    QString Failure() const { return failure_; }
    // The process id of the running copy (after Instance_Role::Second): the one that answered on
    // this user's socket once Hand_Over_Or_Refuse found it, else as its lock names it; 0 when
    // neither said.
    qint64 Running_Pid() const { return running_pid_; }
    // Whether this copy shows its windows in a desktop session.
    bool Has_Desktop_Session() const { return !session_.isEmpty(); }

    // After Instance_Role::Second: hands the arguments to the running copy when it runs in this
    // copy's desktop session, waiting at most `timeout_ms` for each step; otherwise says why not.
    Hand_Over_Result Hand_Over_Or_Refuse(const QStringList& arguments, int timeout_ms = 3000);

    // Sends the arguments to this user's copy that holds the lock, on its socket in this user's
    // own folders; waits at most `timeout_ms` for its receipt. False when no such copy answered.
    bool Hand_Over(const QStringList& arguments, int timeout_ms = 3000);

    // Where this copy listens: the socket's name in Own_Socket_Folder() ("" when there is none).
    QString Socket_Path() const;
    QString Lock_Path() const { return lock_path_; }

signals:
    // The arguments a later copy handed over.
    void Received(const QStringList& arguments);

private:
    // What the lock file says of the copy that holds it.
    struct Holder {
        qint64 Pid = 0;
        qint64 User = -1;
        QString Session;
    };
    void Accept();
    bool Read_Holder();
    // The process id of this user's copy that holds the lock, with `socket` connected to it; 0
    // when no process of this user holds it or answers on the socket it listens on.
    qint64 Connect_To_Running_Copy(class QLocalSocket& socket, int timeout_ms) const;
    // Why no copy of this user answered, from what the lock's lines say and the system confirms.
    Hand_Over_Result Unreached_Holder() const;
    // Whether process `pid` holds the lock on the file now at the lock's name.
    bool Holds_The_Lock(qint64 pid) const;

    QString socket_name_;
    QString lock_path_;
    QString session_;
    QString failure_;
    Holder claimed_;          // what the lock's lines say
    qint64 running_pid_ = 0;  // the running copy's process: claimed, then the one that answered
    int lock_fd_ = -1;
    QLocalServer server_;
};
