#include "core/common/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

#include "core/common/code_page.h"
#include "core/common/regular_file.h"

namespace {

void (*sync_observer)(const QString&) = nullptr;

// Writes, flushes and syncs the file at `path`; on failure `error` names the step's system error.
bool Write_Synced(QFileDevice& file, const QString& path, const QByteArray& bytes, QString& error) {
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // A write cut short by a full disk or a size limit leaves Qt without an error of its own
        // ("Unknown error"); the system's is the cause.
        const int cause = errno;
        error = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (sync_observer) sync_observer(path);
    return true;
}

}  // namespace

void Set_Sync_Observer(void (*observer)(const QString& path)) { sync_observer = observer; }

bool Sync_Folder_Of(const QString& path, QString& error) {
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // a folder that cannot be opened cannot be synced either: nothing more to do
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!synced) error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    if (synced && sync_observer) sync_observer(folder + u'/');
    return synced;
}

QList<QByteArray> Split_Lines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    For_Each_Line(bytes, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

bool Read_Text_Lines(const QString& path, QStringList& lines, QString& error) {
    lines.clear();
    Regular_File file;
    QByteArray bytes;
    if (!file.Open(path) || !file.Read_Next(bytes, std::numeric_limits<qint64>::max())) {
        error = file.Error();
        return false;
    }
    bool utf8 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        utf8 = true;
    }
    for (const QByteArray& line : Split_Lines(bytes))
        lines.append(utf8 ? QString::fromUtf8(line) : From_Ansi(line));
    return true;
}

bool Write_File_Atomically(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (!Write_Synced(file, path, bytes, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return Sync_Folder_Of(path, error);
}

bool Opens_For_Append(const QString& path, QString& error) {
    const int fd = Open_Regular(path, File_Use::Append_Existing, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool Append_To_File(const QString& path, const QByteArray& bytes, QString& error) {
    const int fd = Open_Regular(path, File_Use::Append, error);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    const qint64 old_size = file.size();
    if (!Write_Synced(file, path, bytes, error)) {
        // Never leave a partial block behind: readers would take it for a cycle.
        if (::ftruncate(file.handle(), old_size) != 0) error += QStringLiteral(" (file left longer)");
        return false;
    }
    file.close();
    return true;
}
