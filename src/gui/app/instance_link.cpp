#include "gui/app/instance_link.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr int kReply_Timeout_Ms = 3000;

}  // namespace

QString Second_Instance_Notice(const QString& app_dir, qint64 running_pid, bool handed_over) {
    const QString running = running_pid > 0 ? QStringLiteral("another copy (process %1)").arg(running_pid)
                                            : QStringLiteral("another copy");
    return QStringLiteral("vorandel: %1 already runs on %2; this one ends and %3")
        .arg(running, app_dir,
             handed_over ? QStringLiteral("has handed its command line over to it")
                         : QStringLiteral("could not hand its command line over: that copy did not answer"));
}

Instance_Link::Instance_Link(const QString& key, QObject* parent, const QString& lock_folder) : QObject(parent) {
    QString folder = lock_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : lock_folder;
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    base_ = folder + QStringLiteral("/vorandel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(4);
    connect(&server_, &QLocalServer::newConnection, this, &Instance_Link::Accept);
}

Instance_Link::~Instance_Link() = default;

QString Instance_Link::Socket_Path() const { return base_ + QStringLiteral(".sock"); }

Instance_Role Instance_Link::Become_First() {
    const QString lock_path = base_ + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(lock_path);
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const QLockFile::LockError error = lock_->error();
        QString host, application;
        if (error == QLockFile::LockFailedError && !lock_->getLockInfo(&running_pid_, &host, &application))
            running_pid_ = 0;
        lock_.reset();
        if (error == QLockFile::LockFailedError) return Instance_Role::Second;
        const QFileInfo folder(QFileInfo(lock_path).absolutePath());
        const QString reason = !folder.isDir()        ? QStringLiteral("the folder does not exist")
                               : error == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                                      : QStringLiteral("the file cannot be created");
        failure_ = QStringLiteral("Cannot take the instance lock '") + lock_path + QStringLiteral("': ") + reason;
        return Instance_Role::Failed;
    }
    // The lock proves no other instance listens: a socket left by a crash can go.
    QLocalServer::removeServer(Socket_Path());
    server_.listen(Socket_Path());
    return Instance_Role::First;
}

bool Instance_Link::Hand_Over(const QStringList& arguments, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(Socket_Path());
    if (!socket.waitForConnected(timeout_ms)) return false;
    socket.write(Encode_Hand_Over(arguments));
    if (!socket.waitForBytesWritten(timeout_ms)) return false;
    if (!socket.waitForReadyRead(timeout_ms)) return false;
    return socket.readAll().startsWith("OK");
}

void Instance_Link::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Drop a sender that never finishes its message.
        QTimer::singleShot(kReply_Timeout_Ms, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMax_Hand_Over_Bytes + 8) {
                socket->abort();
                return;
            }
            QStringList arguments;
            const Hand_Over_Read read = Decode_Hand_Over(socket->peek(socket->bytesAvailable()), arguments);
            if (read == Hand_Over_Read::Incomplete) return;
            if (read == Hand_Over_Read::Refused) {
                socket->abort();
                return;
            }
            socket->readAll();
            socket->write("OK");
            socket->flush();
            socket->disconnectFromServer();
            emit Received(arguments);
        });
    }
}
