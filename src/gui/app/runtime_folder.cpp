/*
 * Finds a folder private to the effective user, first for Qt's runtime files and then for the
 * instance socket. Each candidate must pass Is_Private_Folder, tried in order: XDG_RUNTIME_DIR,
 * /run/user/<uid>, then a folder of the program's own.
 */
#include "gui/app/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

bool Is_Private_Folder(const QByteArray& path) {
    struct stat status {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR; the 0077 mask requires no
    // group or other bits, so 0700 passes and 0750 fails.
    return !path.isEmpty() && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 0077) == 0;
}

void Use_Own_Runtime_Folder() {
    if (Is_Private_Folder(qgetenv("XDG_RUNTIME_DIR"))) return;
    const QByteArray login_folder = "/run/user/" + QByteArray::number(::geteuid());
    if (Is_Private_Folder(login_folder)) {
        qputenv("XDG_RUNTIME_DIR", login_folder);
        return;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return;
    const QString folder = QDir(cache).filePath(QStringLiteral("vorandel/runtime"));
    const QByteArray path = QFile::encodeName(folder);
    // mkpath also succeeds on an existing folder; chmod narrows the mode, and the final check
    // still refuses a link or another user's folder, leaving the variable untouched.
    if (!QDir().mkpath(folder) || ::chmod(path.constData(), 0700) != 0 || !Is_Private_Folder(path)) return;
    qputenv("XDG_RUNTIME_DIR", path);
}

QString Own_Socket_Folder() {
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); Is_Private_Folder(runtime)) return QFile::decodeName(runtime);
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray login_folder = "/run/user/" + uid;
    if (Is_Private_Folder(login_folder)) return QFile::decodeName(login_folder);
    // Made by this user alone (mkdir never follows a link at the name); one made by anyone else
    // is not private to this user and is passed over.
    const QByteArray own = "/tmp/vorandel-" + uid;
    ::mkdir(own.constData(), 0700);
    // The mkdir result is ignored: an existing folder is accepted only when it passes the check.
    return Is_Private_Folder(own) ? QFile::decodeName(own) : QString();
}
