#include "core/common/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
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

bool Read_Text_Lines(const QString& path, qsizetype most, const std::function<void(Text_Line)>& take,
                     QString& error) {
    Regular_File file;
    if (!file.Open(path)) {
        error = file.Error();
        return false;
    }
    constexpr qint64 kBlock = 1 << 16;
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray kept;  // the open line's first bytes
    QByteArray tail;  // of a line too long, its last bytes
    bool cut = false;
    bool open_line = false;
    bool utf8 = false;
    bool first = true;
    bool after_cr = false;  // the last block ended in CR: an LF opening this one ends the same line
    const qsizetype head_most = most - most / 2;
    const qsizetype tail_most = most / 2;
    const auto add = [&](QByteArrayView bytes) {
        open_line = true;
        if (kept.size() + bytes.size() <= most && !cut) {
            kept.append(bytes);
            return;
        }
        // Too long: its start and its end are kept, where a line's fields begin and end.
        if (!cut) {
            cut = true;
            if (kept.size() > head_most) {
                tail = kept.sliced(head_most);
                kept.truncate(head_most);
            } else {
                const qsizetype head = std::min(head_most - kept.size(), bytes.size());
                kept.append(bytes.first(head));
                bytes = bytes.sliced(head);
            }
        }
        tail.append(bytes.last(std::min(tail_most, bytes.size())));
        if (tail.size() > tail_most) tail.remove(0, tail.size() - tail_most);
    };
    const auto finish = [&] {
        if (cut) kept += tail;
        take({utf8 ? QString::fromUtf8(kept) : From_Ansi(kept), cut});
        kept.clear();
        tail.clear();
        cut = open_line = false;
    };
    qint64 got = 0;
    while ((got = file.Read(block.data(), kBlock)) > 0) {
        QByteArrayView view(block.constData(), got);
        if (first) {
            first = false;
            utf8 = view.startsWith("\xEF\xBB\xBF");
            if (utf8) view = view.sliced(3);
        }
        if (after_cr && !view.empty() && view[0] == '\n') view = view.sliced(1);
        after_cr = false;
        qsizetype start = 0;
        const qsizetype n = view.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = view[i];
            if (c != '\r' && c != '\n') continue;
            add(view.sliced(start, i - start));
            finish();
            if (c == '\r') {
                if (i + 1 < n && view[i + 1] == '\n')
                    ++i;
                else if (i + 1 == n)
                    after_cr = true;
            }
            start = i + 1;
        }
        if (start < n) add(view.sliced(start));
    }
    if (got < 0) {
        error = file.Error();
        return false;
    }
    if (open_line) finish();
    return true;
}

bool Read_Text_Lines(const QString& path, QStringList& lines, QString& error) {
    lines.clear();
    return Read_Text_Lines(
        path, std::numeric_limits<qsizetype>::max(), [&](Text_Line line) { lines.append(std::move(line.Text)); },
        error);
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
