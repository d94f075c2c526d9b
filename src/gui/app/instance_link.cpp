#include "gui/app/instance_link.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr char kMagic[] = "VRDL";
constexpr int kReply_Timeout_Ms = 3000;

QByteArray Encode(const QStringList& arguments) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << arguments;
    QByteArray message(kMagic);
    QDataStream header(&message, QIODevice::Append);
    header << static_cast<quint32>(body.size());
    return message + body;
}

}  // namespace

Instance_Link::Instance_Link(const QString& key, QObject* parent) : QObject(parent) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    base_ = folder + QStringLiteral("/vorandel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(4);
    connect(&server_, &QLocalServer::newConnection, this, &Instance_Link::Accept);
}

Instance_Link::~Instance_Link() = default;

QString Instance_Link::Socket_Path() const { return base_ + QStringLiteral(".sock"); }

bool Instance_Link::Become_First() {
    lock_ = std::make_unique<QLockFile>(base_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // The lock proves no other instance listens: a socket left by a crash can go.
    QLocalServer::removeServer(Socket_Path());
    server_.listen(Socket_Path());
    return true;
}

bool Instance_Link::Hand_Over(const QStringList& arguments, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(Socket_Path());
    if (!socket.waitForConnected(timeout_ms)) return false;
    socket.write(Encode(arguments));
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
            const QByteArray data = socket->peek(socket->bytesAvailable());
            if (data.size() < 8) return;
            if (!data.startsWith(kMagic)) {
                socket->abort();
                return;
            }
            QDataStream header(data.mid(4, 4));
            quint32 size = 0;
            header >> size;
            if (size > kMax_Hand_Over_Bytes) {
                socket->abort();
                return;
            }
            if (data.size() < 8 + static_cast<qsizetype>(size)) return;
            QDataStream body(data.mid(8, size));
            QStringList arguments;
            body >> arguments;
            socket->readAll();
            if (body.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            socket->write("OK");
            socket->flush();
            socket->disconnectFromServer();
            emit Received(arguments);
        });
    }
}
