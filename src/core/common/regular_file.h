#pragma once
// Archive files opened for reading, by every reader of them. A walk lists a name and opens it later,
// and the name may meanwhile have become a pipe, a device or a link to one (a share changed under
// the program, a link retargeted); a blocking open or read of such a thing would hold the program's
// only thread for good. So a file is opened by its path's bytes (Native_Path) without waiting,
// refused unless the opened descriptor is a regular file, and read without waiting too: a read that
// would wait (a kernel log that passes for a file) fails like any other read.

#include <QByteArray>
#include <QString>

class Regular_File {
public:
    Regular_File() = default;
    Regular_File(const Regular_File&) = delete;
    Regular_File& operator=(const Regular_File&) = delete;
    ~Regular_File() { Close(); }

    // false with Error() set when the path cannot be opened or names no regular file.
    bool Open(const QString& path);
    void Close();
    bool Is_Open() const { return fd_ >= 0; }
    // The file's size when it was opened.
    qint64 Size() const { return size_; }

    // Up to `size` bytes into `into`: how many were read, 0 at the end, -1 with Error() set.
    qint64 Read(char* into, qint64 size);
    // The next `most` bytes, fewer only at the end of the file; false with Error() set when a read
    // failed. A file that is read whole takes little more memory than itself.
    bool Read_Next(QByteArray& bytes, qint64 most);

    const QString& Error() const { return error_; }

private:
    int fd_ = -1;
    qint64 size_ = 0;
    QString error_;
};
