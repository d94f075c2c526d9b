#pragma once
// Names a test makes by their bytes (names that are not UTF-8, pipes, links), removed by those bytes
// when it ends, last made first: QTemporaryDir cannot remove a name that is not UTF-8.

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class Byte_Named_Files {
public:
    Byte_Named_Files() = default;
    Byte_Named_Files(const Byte_Named_Files&) = delete;
    Byte_Named_Files& operator=(const Byte_Named_Files&) = delete;
    ~Byte_Named_Files() {
        for (auto name = made_.crbegin(); name != made_.crend(); ++name) std::remove(name->constData());
    }

    bool File(const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        Made(path);
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    }
    bool Folder(const QByteArray& path) { return Made_If(::mkdir(path.constData(), 0755) == 0, path); }
    bool Fifo(const QByteArray& path) { return Made_If(::mkfifo(path.constData(), 0644) == 0, path); }
    // A device of the test's own, a twin of /dev/null: a test that points a write at a device must
    // never risk the system's (as root, a write through a link replaces what it names). Needs the
    // right to make devices; false without it.
    bool Null_Device(const QByteArray& path) {
        return Made_If(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0, path);
    }
    bool Link(const QByteArray& target, const QByteArray& path) {
        return Made_If(::symlink(target.constData(), path.constData()) == 0, path);
    }
    // Puts a pipe, or a link to `target`, in the place of `path` at one stroke (a rename), as
    // another program may do while a walk goes on.
    bool Swap_In_Fifo(const QByteArray& path) {
        return Swap_In(path, [](const QByteArray& at) { return ::mkfifo(at.constData(), 0644) == 0; });
    }
    bool Swap_In_Link(const QByteArray& target, const QByteArray& path) {
        return Swap_In(path, [&](const QByteArray& at) { return ::symlink(target.constData(), at.constData()) == 0; });
    }
    // A name made otherwise (a rename's target), removed with the others.
    void Made(const QByteArray& path) {
        if (!made_.contains(path)) made_.append(path);
    }

private:
    template <typename Make>
    bool Swap_In(const QByteArray& path, Make make) {
        const QByteArray beside = path + ".swap";
        if (!make(beside)) return false;
        Made(path);
        return ::rename(beside.constData(), path.constData()) == 0;
    }
    bool Made_If(bool made, const QByteArray& path) {
        if (made) Made(path);
        return made;
    }
    QList<QByteArray> made_;
};

// What may stand at a name the program writes whole, each made at `name` by its maker: links to a
// regular file `outside`, to nothing and to a private null device `device` (never /dev/null
// itself), that device, a FIFO and a folder. The device cases make nothing where no device can be made.
struct Blocking_Name_Case {
    const char* What;
    bool (*Make)(const QByteArray& name, const QByteArray& outside, const QByteArray& device, bool has_device);
};

inline const Blocking_Name_Case kBlocking_Name_Cases[] = {
    {"link to a file", [](const QByteArray& n, const QByteArray& o, const QByteArray&, bool) {
         return ::symlink(o.constData(), n.constData()) == 0;
     }},
    {"link to nothing", [](const QByteArray& n, const QByteArray& o, const QByteArray&, bool) {
         return ::symlink((o + ".gone").constData(), n.constData()) == 0;
     }},
    {"link to a device", [](const QByteArray& n, const QByteArray&, const QByteArray& d, bool has) {
         return has && ::symlink(d.constData(), n.constData()) == 0;
     }},
    {"device", [](const QByteArray& n, const QByteArray&, const QByteArray&, bool has) {
         return has && ::mknod(n.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     }},
    {"fifo", [](const QByteArray& n, const QByteArray&, const QByteArray&, bool) {
         return ::mkfifo(n.constData(), 0644) == 0;
     }},
    {"folder", [](const QByteArray& n, const QByteArray&, const QByteArray&, bool) {
         return ::mkdir(n.constData(), 0777) == 0;
     }},
};

// The private null device the blocking cases point at, made for one test and removed with it. Where
// no device can be made the device cases are skipped, and stderr says so once.
class Blocking_Name_Device {
public:
    explicit Blocking_Name_Device(const QByteArray& path) : path_(path), made_(files_.Null_Device(path)) {
        if (!made_) std::fprintf(stderr, "no device can be made here: the device cases are left out\n");
    }
    bool Skips(const Blocking_Name_Case& c) const {
        return !made_ && std::string(c.What).find("device") != std::string::npos;
    }
    bool Make(const Blocking_Name_Case& c, const QByteArray& name, const QByteArray& outside) const {
        return c.Make(name, outside, path_, made_);
    }
    // Still a device: nothing was written through a link in its place.
    bool Stays() const {
        struct stat status {};
        return !made_ || (::lstat(path_.constData(), &status) == 0 && S_ISCHR(status.st_mode));
    }

private:
    Byte_Named_Files files_;
    QByteArray path_;
    bool made_;
};
