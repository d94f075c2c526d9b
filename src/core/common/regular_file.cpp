#include "core/common/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/common/native_paths.h"
#include "core/common/texts.h"

namespace {

// What a file of unknown size (a kernel file says 0) is read in at first.
constexpr qint64 kFirst_Block = 64 * 1024;

QString Failure_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString Not_Regular_Text() { return Get_Text(645); }

bool On_Kernel_Interface(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return false;
    switch (system.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC: return true;
        default: return false;
    }
}

// Why what `at` (an O_PATH descriptor) names is not opened, or "" for a regular file.
QString Refusal(int at) {
    struct stat status {};
    if (::fstat(at, &status) != 0) return Failure_Text(errno);
    if (S_ISDIR(status.st_mode)) return Failure_Text(EISDIR);
    if (!S_ISREG(status.st_mode) || On_Kernel_Interface(at)) return Not_Regular_Text();
    return {};
}

// Whether two looks saw the very same file.
bool Same_File(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Without /proc (a chroot, a container) the very file looked at cannot be reopened: the name is
// opened without waiting and without taking a terminal, and what opened is kept only when it is the
// regular file looked at.
int Open_By_Name_Again(const QByteArray& name, int at, int access, bool follow, int& cause, QString& refused) {
    struct stat looked {};
    struct stat opened {};
    const int fd = ::open(name.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        cause = errno;
        refused = Failure_Text(cause);
        return -1;
    }
    if (::fstat(at, &looked) == 0 && ::fstat(fd, &opened) == 0 && Same_File(looked, opened) &&
        S_ISREG(opened.st_mode) && !On_Kernel_Interface(fd))
        return fd;
    ::close(fd);
    refused = Not_Regular_Text();
    return -1;
}

// Opens the existing regular file at `name` for `access`; -1 with `cause` (the system's error, or
// 0 for a refusal) and `error` set. Without `follow`, a link at the name is refused itself.
int Open_Existing(const QByteArray& name, int access, bool stay_nonblocking, bool follow, int& cause, QString& error) {
    const int at = ::open(name.constData(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (at < 0) {
        cause = errno;
        error = Failure_Text(cause);
        return -1;
    }
    cause = 0;
    QString refused = Refusal(at);
    int fd = -1;
    if (refused.isEmpty()) {
        // The very file looked at, even when the name has changed since; without waiting for a lease.
        char reopen[40];
        std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", at);
        fd = ::open(reopen, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            fd = Open_By_Name_Again(name, at, access, follow, cause, refused);
        else if (fd < 0) {
            cause = errno;
            refused = Failure_Text(cause);
        }
        if (fd >= 0 && !stay_nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    ::close(at);
    if (fd < 0) error = refused;
    return fd;
}

// How a file open for writing stands at its name. A file with other names too (hard links, as a
// de-duplicating tool makes of two equal files) would take the write under each of them: another
// work order's file, or one outside the plant. A name that meanwhile names another file (replaced
// by a rename) would take nothing the readers see.
enum class Naming { Alone, Other_Names, Gone };

Naming How_Named(const QByteArray& name, int fd) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(name.constData(), &named) != 0 || !Same_File(opened, named) ||
        opened.st_nlink == 0)
        return Naming::Gone;
    return opened.st_nlink > 1 ? Naming::Other_Names : Naming::Alone;
}

}  // namespace

QString Other_Names_Text() { return Get_Text(645.5); }

int Open_Regular(const QString& path, File_Use use, QString& error) {
    const QByteArray name = Native_Path(path);
    int cause = 0;
    if (use == File_Use::Read) return Open_Existing(name, O_RDONLY, true, true, cause, error);
    // A few times at most: a file made by someone else between the look and the making is then
    // opened, and a name replaced between the open and the look is opened again.
    // Never through a link: what a link names may be another work order's file, or outside.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = Open_Existing(name, O_WRONLY | O_APPEND, false, false, cause, error);
        if (fd < 0) {
            if (cause != ENOENT || use != File_Use::Append) return -1;
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = Failure_Text(errno);
                // A link to nothing stands there too.
                if (errno != EEXIST) return -1;
                continue;
            }
        }
        const Naming naming = How_Named(name, fd);
        if (naming == Naming::Alone) {
            // The missing file made here, or a name that changed before: no failure to tell.
            error.clear();
            return fd;
        }
        ::close(fd);
        if (naming == Naming::Other_Names) {
            error = Other_Names_Text();
            return -1;
        }
        error = Failure_Text(EAGAIN);
    }
    return -1;
}

bool Regular_File::Open(const QString& path) {
    Close();
    fd_ = Open_Regular(path, File_Use::Read, error_);
    if (fd_ < 0) return false;
    struct stat status {};
    if (::fstat(fd_, &status) == 0) {
        size_ = status.st_size;
        return true;
    }
    const int cause = errno;
    Close();
    error_ = Failure_Text(cause);
    return false;
}

void Regular_File::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    error_.clear();
}

qint64 Regular_File::Read(char* into, qint64 size) {
    if (fd_ < 0) {
        error_ = Failure_Text(EBADF);
        return -1;
    }
    ssize_t got;
    do {
        got = ::read(fd_, into, static_cast<size_t>(size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) error_ = errno == EAGAIN || errno == EWOULDBLOCK ? Not_Regular_Text() : Failure_Text(errno);
    return got;
}

bool Regular_File::Read_Next(QByteArray& bytes, qint64 most) {
    bytes.clear();
    qint64 held = 0;
    // Room for the whole file and one byte more, so that its end is seen without growing.
    qint64 room = std::min(most, size_ > 0 ? size_ + 1 : kFirst_Block);
    bytes.resize(room);
    while (held < most) {
        if (held == room) {
            room = std::min(most, room * 2);
            bytes.resize(room);
        }
        const qint64 got = Read(bytes.data() + held, room - held);
        if (got < 0) {
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        held += got;
    }
    bytes.truncate(held);
    return true;
}
