#include "core/common/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/code_page.h"
#include "core/common/native_paths.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"

namespace {

void (*sync_observer)(const QString&) = nullptr;
int folder_sync_failure = 0;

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

void Set_Folder_Sync_Failure(int error) { folder_sync_failure = error; }

bool Sync_Folder_Of(const QString& path, QString& error) {
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // a folder that cannot be opened cannot be synced either: nothing more to do
    if (folder_sync_failure != 0) {
        ::close(fd);
        error = QString::fromLocal8Bit(std::strerror(folder_sync_failure));
        return false;
    }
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

namespace {

// The system's reason for a failure.
QString Reason(int cause) { return QString::fromLocal8Bit(std::strerror(cause)); }

// Writes all of `bytes` at the descriptor's end; `written` counts what went in, even on failure.
bool Write_All(int fd, const QByteArray& bytes, qint64& written, QString& error) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write cut short by a size limit says nothing itself: the next one gives the cause.
            error = Reason(n < 0 ? errno : ENOSPC);
            return false;
        }
        written += n;
    }
    return true;
}

// What must go before an append to the file at `path` (appended to through `fd`) so that the
// append starts on a line of its own: CR LF after a line without its end, LF after a CR whose LF was
// torn off (a lone CR there would stand before the next cycle), else nothing. An append descriptor
// cannot read, so the same file is opened for reading beside it; a file that does not let itself
// be read is taken as ending its line.
QByteArray Line_End_Missing(const QString& path, int fd, qint64 size) {
    if (size <= 0) return {};
    QString ignored;
    const int reader = Open_Regular(path, File_Use::Read, ignored);
    if (reader < 0) return {};
    struct stat appended {};
    struct stat read {};
    char last = '\n';
    const bool same = ::fstat(fd, &appended) == 0 && ::fstat(reader, &read) == 0 &&
                      appended.st_dev == read.st_dev && appended.st_ino == read.st_ino;
    if (!same || ::pread(reader, &last, 1, size - 1) != 1) last = '\n';
    ::close(reader);
    if (last == '\n') return {};
    return last == '\r' ? QByteArray("\n") : QByteArray(kCrLf);
}

// Makes a new hidden file in the folder of `path`, named by the program alone (never after the
// cycle's code), with the permissions a new file gets; its name goes to `made`. It is locked for as
// long as its descriptor is open: a file of this name that nobody holds was left by a stop.
int Make_Temporary_Beside(const QString& path, QByteArray& made) {
    const QByteArray folder = Native_Path(QFileInfo(path).path());
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + '/' + kTemporary_Prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Whether a name is one Make_Temporary_Beside gives: the prefix and 1 to 13 digits or small letters
// (a 64-bit number in base 36).
bool Is_Temporary_Name(QByteArrayView name) {
    const QByteArrayView prefix(kTemporary_Prefix);
    if (!name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 13) return false;
    for (const char c : name.sliced(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

}  // namespace

QString Whole_File_Refusal(const QString& path) {
    struct stat status {};
    if (::lstat(Native_Path(path).constData(), &status) != 0) return errno == ENOENT ? QString() : Reason(errno);
    if (S_ISREG(status.st_mode)) return {};
    return S_ISDIR(status.st_mode) ? Reason(EISDIR) : Get_Text(645);
}

QString Append_Refusal(const QString& path) {
    const QString refused = Whole_File_Refusal(path);
    if (!refused.isEmpty()) return refused;
    struct stat status {};
    const bool other_names = ::lstat(Native_Path(path).constData(), &status) == 0 && status.st_nlink > 1;
    return other_names ? Other_Names_Text() : QString();
}

bool Replace_File_Whole(const QString& path, const QByteArray& bytes, QString& error) {
    error = Whole_File_Refusal(path);
    if (!error.isEmpty()) return false;
    const QByteArray name = Native_Path(path);
    // Hidden, so that no listing of the archive takes it for a cycle.
    QByteArray temporary;
    const int fd = Make_Temporary_Beside(path, temporary);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat status {};
    bool done = ::lstat(name.constData(), &status) != 0 || ::fchmod(fd, status.st_mode & 07777) == 0 || errno == EPERM;
    if (!done) error = Reason(errno);
    qint64 written = 0;
    done = done && Write_All(fd, bytes, written, error);
    if (done && ::fsync(fd) != 0) {
        error = Reason(errno);
        done = false;
    }
    if (done && sync_observer) sync_observer(path);
    // Looked at again just before: what appeared at the name meanwhile is refused as well.
    if (done) {
        error = Whole_File_Refusal(path);
        done = error.isEmpty();
    }
    if (done && ::rename(temporary.constData(), name.constData()) != 0) {
        error = Reason(errno);
        done = false;
    }
    // Held until it is gone from its temporary name: a start meanwhile must not take it for a leftover.
    if (!done) ::unlink(temporary.constData());
    ::close(fd);
    if (!done) return false;
    // Renamed into place, the file is what every reader sees: it is stored. A failed sync of the
    // folder after that is told, not taken for a failed store (the earlier file is gone already).
    QString unsynced;
    if (!Sync_Folder_Of(path, unsynced)) error = Failure_Naming(QFileInfo(path).absolutePath(), unsynced);
    return true;
}

int Remove_Leftover_Temporaries(const QString& folder) {
    const QByteArray native = Native_Path(folder);
    DIR* listing = ::opendir(native.constData());
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (!Is_Temporary_Name(name)) continue;
        const QByteArray path = native + '/' + name.toByteArray();
        // Never through a link, never a pipe or a device: only a regular file of that name.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        const bool leftover = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        struct stat named {};
        // Still the file that was looked at: a writer's new file under the same name is not removed.
        if (leftover && ::lstat(path.constData(), &named) == 0 && named.st_dev == status.st_dev &&
            named.st_ino == status.st_ino && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    if (removed > 0) {
        QString ignored;
        Sync_Folder_Of(folder + QStringLiteral("/."), ignored);
    }
    return removed;
}

QString Failure_Naming(const QString& path, const QString& reason) { return QStringLiteral("'%1': %2").arg(path, reason); }

bool Opens_For_Append(const QString& path, QString& error) {
    const int fd = Open_Regular(path, File_Use::Append_Existing, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool Append_To_File(const QString& path, const QByteArray& bytes, QString& error, Dropped_End drop) {
    const int fd = Open_Regular(path, File_Use::Append, error);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = Reason(errno);
        ::close(fd);
        return false;
    }
    qint64 old_size = status.st_size;
    // Only while nobody wrote to the file since its end was looked at: their lines stay.
    if (drop.From >= 0 && drop.From < old_size && old_size == drop.Size && ::ftruncate(fd, drop.From) == 0)
        old_size = drop.From;
    // A line cut short (a write torn by a crash, a file edited elsewhere) must not swallow the
    // first line of this append: readers would take both for one damaged line.
    const QByteArray appended = Line_End_Missing(path, fd, old_size) + bytes;
    qint64 written = 0;
    bool done = Write_All(fd, appended, written, error);
    if (done && ::fsync(fd) != 0) {
        error = Reason(errno);
        done = false;
    }
    if (done) {
        ::close(fd);
        if (sync_observer) sync_observer(path);
        return true;
    }
    // Never leave a partial block behind: readers would take it for a cycle. Only when nobody else
    // wrote to the file meanwhile (other software appends to these files too): their lines stay.
    if (::fstat(fd, &status) == 0 && status.st_size == old_size + written) {
        if (::ftruncate(fd, old_size) != 0)
            error += QStringLiteral(" ('%1' left %2 bytes longer)").arg(path).arg(written);
    } else if (written > 0) {
        error += QStringLiteral(" ('%1' was written by other software meanwhile: left as it is)").arg(path);
    }
    ::close(fd);
    return false;
}
