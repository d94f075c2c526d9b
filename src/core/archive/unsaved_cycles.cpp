#include "core/archive/unsaved_cycles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/qd_cycle_store.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

Refused_Download_Keeper* active_keeper = nullptr;

constexpr char kLine_End[] = "\r\n";
// Hidden, so that no listing of the archive takes it for a cycle file.
constexpr char kScratch_File[] = ".write-test";

// Makes the folder when it is missing, and puts its entry on disk with it.
bool Make_Folder(const QString& folder, QString& error) {
    if (QFileInfo(folder).isDir()) return true;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    return Sync_Folder_Of(folder, error);
}

// Writes and syncs `bytes` zero bytes into a scratch file of `folder`, then removes it.
bool Test_Write(const QString& folder, qint64 bytes) {
    const auto scratch = Path_In_Folder(folder, QLatin1String(kScratch_File));
    if (!scratch) return false;
    QFile::remove(*scratch);
    QString error;
    const bool written = Append_To_File(*scratch, QByteArray(bytes, '\0'), error);
    QFile::remove(*scratch);
    return written;
}

// Whether the store's write at `path` would be taken, found without writing to what is there: an
// existing file is opened for appending; where nothing is, a file of `bytes` zero bytes is created
// (never over anything that appears meanwhile), synced and removed.
bool File_Takes(const QString& path, qint64 bytes) {
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        QString ignored;
        return Opens_For_Append(path, ignored);  // opened, not written; never a pipe or a device
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const QByteArray zeros(static_cast<qsizetype>(std::min<qint64>(bytes, 1 << 20)), '\0');
    bool written = true;
    for (qint64 left = bytes; written && left > 0;) {
        const ssize_t n = ::write(fd, zeros.constData(), static_cast<size_t>(std::min<qint64>(left, zeros.size())));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        left -= n;
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    ::unlink(native.constData());
    return written;
}

bool Archive_Takes(const Unstored_Download& download) {
    const auto path = Archive_File_Path(download.Kind, download.Code);
    if (!path) return false;
    // A network-attached cycle's file, and an existing file of a code without a work order, are
    // written whole through a new file in the folder; the archive keeps a network-attached cycle
    // only beside its report copies.
    if (download.Kind == Archive_Kind::QD_Cycle) {
        if (download.Copies_Folder.isEmpty()) return false;
        // The import makes a missing copy folder: then the folder it goes into must take writes.
        const QFileInfo copies(download.Copies_Folder);
        const QString copies_test = copies.exists() ? copies.filePath() : copies.path();
        return Test_Write(copies_test, download.Bytes) && Test_Write(Commesse_Directory, download.Bytes);
    }
    if (Is_No_Work_Order_Code(download.Kind, download.Code) && QFileInfo::exists(*path))
        return Test_Write(Commesse_Directory, download.Bytes);
    if (!Must_Exist_Before_Append(download.Kind, download.Code)) return File_Takes(*path, download.Bytes);
    const auto found = Find_Archive_File(download.Kind, download.Code);
    return found && File_Takes(*found, download.Bytes);
}

// A network-attached cycle's file holds that one cycle, whole: never a second one appended to it.
bool Keep_In_File(const QString& path, Archive_Kind kind, const QList<Archive_Block>& blocks, QString& error) {
    if (kind == Archive_Kind::QD_Cycle) return Store_QD_Cycle_File(path, blocks, error);
    return Append_Blocks(path, blocks, error);
}

}  // namespace

Refused_Download_Keeper::Refused_Download_Keeper() : outer_(active_keeper) { active_keeper = this; }

Refused_Download_Keeper::~Refused_Download_Keeper() { active_keeper = outer_; }

void Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks,
                           const QString& copies_folder) {
    if (active_keeper) active_keeper->kept_ = Refused_Download_Keeper::Kept{kind, code, blocks, copies_folder};
}

std::optional<Unstored_Download> Refused_Download_Keeper::Save_Kept_Download() {
    if (!kept_) return std::nullopt;
    const Kept kept = std::move(*kept_);
    kept_.reset();

    const auto path = Unsaved_File_Path(kept.Kind, kept.Code);
    const QString shown = path.value_or(Unsaved_Folder());
    QString error = QLatin1String(kBad_File_Name);
    const bool saved = path && Make_Folder(Unsaved_Folder(), error) && Keep_In_File(*path, kept.Kind, kept.Blocks, error);
    if (saved) {
        const QString notice = Get_Text(643) + QStringLiteral(": '") + shown + u'\'';
        TraceLog(notice);
        Show_Message(notice, Icon_Exclamation);
        return std::nullopt;
    }
    const QString failure = Get_Text(644) + QStringLiteral(": '") + shown + QStringLiteral("': ") + error;
    TraceLog(failure + u' ' + Get_Text(644.5));
    Show_Message(failure + QLatin1String(kLine_End) + Get_Text(644.5), Icon_Critical);
    return Unstored_Download{kept.Kind, kept.Code, Encode_Blocks(kept.Blocks).size(), kept.Copies_Folder};
}

bool Takes_Writes_Again(const Unstored_Download& download, QString& taken_by) {
    QString ignored;
    const QString unsaved = Unsaved_Folder();
    const auto kept = Unsaved_File_Path(download.Kind, download.Code);
    // A network-attached cycle is kept whole beside what UNSAVED holds: the folder is all it needs.
    const bool unsaved_takes = kept && Make_Folder(unsaved, ignored) &&
                               (download.Kind == Archive_Kind::QD_Cycle ? Test_Write(unsaved, download.Bytes)
                                                                        : File_Takes(*kept, download.Bytes));
    if (unsaved_takes) {
        taken_by = unsaved;
        return true;
    }
    if (Archive_Takes(download)) {
        taken_by = Commesse_Directory;
        return true;
    }
    return false;
}
