#include "core/archive/unsaved_cycles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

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

bool Archive_Takes(const Unstored_Download& download) {
    const auto path = Archive_File_Path(download.Kind, download.Code);
    if (!path || !Test_Write(Commesse_Directory, download.Bytes)) return false;
    // A network-attached cycle's file is replaced whole: the folder is all it needs.
    if (download.Kind == Archive_Kind::QD_Cycle) return true;
    const auto found = Find_Archive_File(download.Kind, download.Code);
    if (!found) return !Must_Exist_Before_Append(download.Kind, download.Code);
    QString ignored;
    return Opens_For_Append(*found, ignored);
}

}  // namespace

Refused_Download_Keeper::Refused_Download_Keeper() : outer_(active_keeper) { active_keeper = this; }

Refused_Download_Keeper::~Refused_Download_Keeper() { active_keeper = outer_; }

void Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks) {
    if (active_keeper) active_keeper->kept_ = Refused_Download_Keeper::Kept{kind, code, blocks};
}

std::optional<Unstored_Download> Refused_Download_Keeper::Save_Kept_Download() {
    if (!kept_) return std::nullopt;
    const Kept kept = std::move(*kept_);
    kept_.reset();

    const auto path = Unsaved_File_Path(kept.Kind, kept.Code);
    const QString shown = path.value_or(Unsaved_Folder());
    QString error = QLatin1String(kBad_File_Name);
    const bool saved = path && Make_Folder(Unsaved_Folder(), error) && Append_Blocks(*path, kept.Blocks, error);
    if (saved) {
        const QString notice = Get_Text(643) + QStringLiteral(": '") + shown + u'\'';
        TraceLog(notice);
        Show_Message(notice, Icon_Exclamation);
        return std::nullopt;
    }
    const QString failure = Get_Text(644) + QStringLiteral(": '") + shown + QStringLiteral("': ") + error;
    TraceLog(failure + u' ' + Get_Text(644.5));
    Show_Message(failure + QLatin1String(kLine_End) + Get_Text(644.5), Icon_Critical);
    return Unstored_Download{kept.Kind, kept.Code, Encode_Blocks(kept.Blocks).size()};
}

bool Takes_Writes_Again(const Unstored_Download& download, QString& taken_by) {
    QString ignored;
    const QString unsaved = Unsaved_Folder();
    if (Unsaved_File_Path(download.Kind, download.Code) && Make_Folder(unsaved, ignored) &&
        Test_Write(unsaved, download.Bytes)) {
        taken_by = unsaved;
        return true;
    }
    if (Archive_Takes(download)) {
        taken_by = Commesse_Directory;
        return true;
    }
    return false;
}
