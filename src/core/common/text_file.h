#pragma once
// Line-oriented text files as the system keeps them: bytes in the ANSI code page, CR LF after every
// line. Reading also takes files edited elsewhere (LF or CR alone, a UTF-8 byte-order mark).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// Splits raw bytes into lines: CR LF, CR alone and LF alone each end a line; the end is not part of
// the line, and a last line without an end still counts. Bytes are returned unconverted.
QList<QByteArray> Split_Lines(const QByteArray& bytes);

// The same lines as views into `bytes`, handed to `take` in order, without copying them.
template <typename Take>
void For_Each_Line(QByteArrayView bytes, Take&& take) {
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        take(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) take(bytes.sliced(start));
}

// A line of a text file as read: its text, and whether the reader kept only its start and end.
struct Text_Line {
    QString Text;
    bool Cut = false;
};

// Reads a whole text file as lines, opened as Regular_File opens it, a block at a time, and hands
// each line to `take` in order. A leading UTF-8 byte-order mark is dropped and the rest is then
// decoded as UTF-8; any other file is decoded as Windows-1252. A line of more than `most` bytes
// keeps only its first and last `most` / 2, so that a line of any length costs little more than
// that. false with `error` set on failure.
bool Read_Text_Lines(const QString& path, qsizetype most, const std::function<void(Text_Line)>& take,
                     QString& error);

// The same, every line whole, into `lines`.
bool Read_Text_Lines(const QString& path, QStringList& lines, QString& error);

// Replaces the file at `path` with `bytes` so that a reader never sees it missing or half written:
// the bytes go to a temporary file in the same folder, are synced to disk and renamed over the old
// file, and the folder is synced so that the rename survives a power cut. On failure the old file
// is untouched (or already replaced, when only the folder's sync failed) and `error` says why.
// For the settings and the tools' own outputs: a link at `path` is followed and the file it names
// replaced. The archive's, UNSAVED's and the report copies' names go through Replace_File_Whole.
bool Write_File_Atomically(const QString& path, const QByteArray& bytes, QString& error);

// Why a file replaced whole may not be written at `path`: a link (dangling or not), a FIFO, a
// device or anything else that is not a regular file stands there ("Not a regular file"; a folder:
// the system's "Is a directory"). "" when a regular file or nothing does.
QString Whole_File_Refusal(const QString& path);

// Why an append may not write at `path`: what Whole_File_Refusal names, or a regular file that has
// other names too (hard links: Other_Names_Text()). "" when a regular file of its own or nothing
// stands there. A whole-file replace gives the name a file of its own: it needs no such check.
QString Append_Refusal(const QString& path);

// Replaces the regular file at `path` (or makes it) with `bytes`, as Write_File_Atomically does,
// but never through what stands at the name: anything Whole_File_Refusal names is refused. The
// temporary file is hidden in the same folder, under a name taken from nothing of `path`
// (kTemporary_Prefix and random letters), locked while it exists so that Remove_Leftover_Temporaries
// can tell it from one left by a stop. Once renamed into place the file is stored: true, with
// `error` naming the folder's failed sync when only that failed afterwards.
bool Replace_File_Whole(const QString& path, const QByteArray& bytes, QString& error);

// The start of the hidden temporary files' names.
inline constexpr char kTemporary_Prefix[] = ".vorandel-write-";

// Removes from `folder` the temporary files of Replace_File_Whole that a stop left (a kill, a
// power cut during the write): only names the program gives them, only regular files, and only
// those no writer holds. How many were removed.
int Remove_Leftover_Temporaries(const QString& folder);

// A failure told in the program's words where nothing else names the file: "'<path>': <reason>".
QString Failure_Naming(const QString& path, const QString& reason);

// The end of a file that an append drops first: its bytes from `From` on, taken only while the file
// is still `Size` bytes long (nobody has written to it since they were looked at).
struct Dropped_End {
    qint64 From = -1;
    qint64 Size = -1;
};

// Appends `bytes` to the regular file at `path` (made when missing, as Open_Regular makes it) and
// returns true only once they are on disk. A file ending inside a line (a torn write, a last line
// without its end) first gets CR LF, and one ending in a CR whose LF was torn off gets the LF, so
// that the append starts on a line of its own. `drop`, when given, is cut off the file first. A
// failed append cuts the file back to its length before the append (`drop` stays cut) while nobody
// else has written to it since; otherwise the file is left as it is and `error` says so, naming it.
// Anything else at the name, a link included, is refused as "Not a regular file", at once.
bool Append_To_File(const QString& path, const QByteArray& bytes, QString& error, Dropped_End drop = {});

// Whether the existing regular file at `path` opens for appending; nothing is written.
bool Opens_For_Append(const QString& path, QString& error);

// Puts the folder holding `path` (its entries: a file created or renamed there) on disk. A file
// system that cannot sync folders is taken as done; false with `error` set on a real failure.
bool Sync_Folder_Of(const QString& path, QString& error);

// Tests watch the syncs: `path` of each file synced, and of each folder with a trailing "/".
void Set_Sync_Observer(void (*observer)(const QString& path));

// Tests make every folder sync fail with the system's `error`, as a failing disk does; 0 ends it.
void Set_Folder_Sync_Failure(int error);

// The line end of every file the system writes.
inline constexpr char kCrLf[] = "\r\n";
