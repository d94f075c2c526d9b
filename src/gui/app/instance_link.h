#pragma once
// One running copy per installation folder, whatever the environment it was started in. The copy
// that runs holds a lock on a file in the installation folder itself (kInstance_Lock_File), so that
// copies started with different runtime folders (from cron or without a login session, and from a
// desktop autostart entry) still meet; the system lets the lock go when the process ends, even by
// a kill. The lock file names the running copy: its process, user, computer, the desktop session
// its window shows in, and its hand-over socket. A later copy hands its whole command line to the
// running one (which comes to the front and opens the named files) only when that copy shows its
// window in the same desktop session of the same user and answers; otherwise it refuses to start,
// naming the folder and the running process. The socket lives in the user's private runtime folder,
// so no other user can reach it, and a message larger than kMax_Hand_Over_Bytes is dropped unread.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <optional>

#include "core/common/hand_over_message.h"

// The lock file's name in the installation folder.
inline constexpr char kInstance_Lock_File[] = ".vorandel.lock";

enum class Instance_Role {
    First,   // this process holds the lock and listens for later copies
    Second,  // another copy runs on the folder: hand the command line over, or refuse, and end
    Failed,  // the lock could not be taken at all (see Failure())
};

// What a later copy did with its command line.
enum class Hand_Over_Result {
    Handed_Over,    // the running copy took it
    Other_User,     // the running copy is another user's
    Other_Session,  // it shows its window in another desktop session, on another computer, or nowhere
    No_Display,     // this copy shows no window in a desktop session (no display, offscreen)
    Not_Reachable,  // it did not answer on its socket
};

// The desktop session this process shows its windows in: computer, window system and display; ""
// when it shows them in none (no display, the offscreen platform).
QString Desktop_Session();

// What a later copy says on ending: the folder it would have run on, the running copy by its
// process id, and what became of its command line.
QString Second_Instance_Notice(const QString& app_dir, qint64 running_pid, Hand_Over_Result result);

class Instance_Link : public QObject {
    Q_OBJECT
public:
    // `app_dir` is the installation folder, which holds the lock. The socket lives in
    // `socket_folder`, by default the user's private runtime folder. `session` is this copy's
    // desktop session (Desktop_Session() by default).
    explicit Instance_Link(const QString& app_dir, QObject* parent = nullptr, const QString& socket_folder = QString(),
                           const std::optional<QString>& session = std::nullopt);
    ~Instance_Link() override;

    Instance_Role Become_First();
    // Why the lock could not be taken, for the operator (after Instance_Role::Failed).
    QString Failure() const { return failure_; }
    // The process id of the running copy as its lock names it (after Instance_Role::Second); 0 when
    // the lock did not say.
    qint64 Running_Pid() const { return running_.Pid; }
    // Whether this copy shows its windows in a desktop session.
    bool Has_Desktop_Session() const { return !session_.isEmpty(); }

    // After Instance_Role::Second: hands the arguments to the running copy when it runs in this
    // copy's desktop session, waiting at most `timeout_ms` for each step; otherwise says why not.
    Hand_Over_Result Hand_Over_Or_Refuse(const QStringList& arguments, int timeout_ms = 3000);

    // Sends the arguments to the running copy's socket (the one its lock names, else this copy's
    // own Socket_Path()); waits at most `timeout_ms` for its receipt. False when it did not answer.
    bool Hand_Over(const QStringList& arguments, int timeout_ms = 3000);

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
        QString Socket;
    };
    void Accept();
    bool Read_Holder();
    bool Connected_To_Holder(class QLocalSocket& socket, int timeout_ms) const;

    QString socket_base_;
    QString lock_path_;
    QString session_;
    QString failure_;
    Holder running_;
    int lock_fd_ = -1;
    QLocalServer server_;
};
