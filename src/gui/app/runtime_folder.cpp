#include "gui/app/runtime_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's own test: a folder of this user's that nobody else may enter.
bool Private_Folder(const QByteArray& path) {
    struct stat status {};
    return !path.isEmpty() && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 0077) == 0;
}

}  // namespace

void Use_Own_Runtime_Folder() {
    if (Private_Folder(qgetenv("XDG_RUNTIME_DIR"))) return;
    const QByteArray login_folder = "/run/user/" + QByteArray::number(::geteuid());
    if (Private_Folder(login_folder)) {
        qputenv("XDG_RUNTIME_DIR", login_folder);
        return;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return;
    const QString folder = QDir(cache).filePath(QStringLiteral("vorandel/runtime"));
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkpath(folder) || ::chmod(path.constData(), 0700) != 0 || !Private_Folder(path)) return;
    qputenv("XDG_RUNTIME_DIR", path);
}
