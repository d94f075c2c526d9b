#include "core/common/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/native_paths.h"
#include "core/common/texts.h"

namespace {

// What a file of unknown size (a kernel file says 0) is read in at first.
constexpr qint64 kFirst_Block = 64 * 1024;

QString Failure_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why an opened descriptor is not read, or "" when it names a regular file.
QString Not_Regular(int fd, qint64& size) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Failure_Text(errno);
    if (S_ISDIR(status.st_mode)) return Failure_Text(EISDIR);
    if (!S_ISREG(status.st_mode)) return Get_Text(645);
    size = status.st_size;
    return {};
}

}  // namespace

bool Regular_File::Open(const QString& path) {
    Close();
    // Without waiting, so neither a pipe without a writer nor a device holds the open; a terminal
    // never becomes the program's. The descriptor stays non-blocking for its reads.
    fd_ = ::open(Native_Path(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = Failure_Text(errno);
        return false;
    }
    const QString refused = Not_Regular(fd_, size_);
    if (refused.isEmpty()) return true;
    Close();
    error_ = refused;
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
    if (got < 0) error_ = Failure_Text(errno);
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
