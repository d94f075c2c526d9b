#pragma once
// The one way the program opens a file it did not just make itself: archive files read and appended,
// UNSAVED, the settings, the network-attached machines' report files and their local copies. A walk
// lists a name and opens it later, and the name may meanwhile have become a pipe, a device or a
// link to one (a share changed under the program, a link retargeted); a blocking open of such a
// thing would hold the program's only thread for good, and opening a device can act on it (a
// terminal raises its modem lines). So the name is first looked at without opening what it names,
// and only a regular file is then opened, by reopening that very file without waiting (without
// /proc, by opening the name again without waiting or taking a terminal, and keeping what opened
// only when it is that very regular file). A file of a
// kernel interface (/proc, /sys and the like) is no regular file here either: its reads may wait
// or take what they read from someone else (/proc/kmsg). Paths are opened by their bytes
// (Native_Path).

#include <QByteArray>
#include <QString>

enum class File_Use {
    Read,             // read only; reads never wait
    Append,           // written at its end; made when missing
    Append_Existing,  // written at its end; never made
};

// The descriptor of the regular file at `path` (close-on-exec, blocking except for Read; the caller
// closes it) with `error` left empty, or -1 with `error` set: "Not a regular file", or the system's reason. A read follows
// links to what they name; a write never does: a link at the name (even one to a regular file, even
// one to nothing) is "Not a regular file", and a file that has other names too (hard links) is
// refused with Other_Names_Text(), as what is written to it would be written under each of them.
// Append makes a missing file exclusively, never through a link, so that nothing else can stand at
// the name it writes.
int Open_Regular(const QString& path, File_Use use, QString& error);

// Why a write refuses a file with other names too (hard links).
QString Other_Names_Text();

// Archive files opened for reading, by every reader of them, through Open_Regular.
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
    // The open descriptor (for a read at a given place), -1 when closed.
    int Handle() const { return fd_; }

    // Up to `size` bytes into `into`: how many were read, 0 at the end, -1 with Error() set. A read
    // that would wait fails as "Not a regular file".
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
