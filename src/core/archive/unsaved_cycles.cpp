#include "core/archive/unsaved_cycles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "core/archive/qd_cycle_store.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

Refused_Download_Keeper* active_keeper = nullptr;

constexpr char kLine_End[] = "\r\n";

// Makes the folder when it is missing, and puts its entry on disk with it.
bool Make_Folder(const QString& folder, QString& error) {
    if (QFileInfo(folder).isDir()) return true;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    return Sync_Folder_Of(folder, error);
}

// A network-attached cycle's file holds that one cycle, whole: never a second one appended to it.
bool Keep_In_File(const QString& path, Archive_Kind kind, const QList<Archive_Block>& blocks, QString& error) {
    if (kind == Archive_Kind::QD_Cycle) return Store_QD_Cycle_File(path, blocks, error);
    return Append_Blocks(path, blocks, error);
}

}  // namespace

Refused_Download_Keeper::Refused_Download_Keeper() : outer_(active_keeper) { active_keeper = this; }

Refused_Download_Keeper::~Refused_Download_Keeper() { active_keeper = outer_; }

bool Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks,
                           const QString&) {
    if (!active_keeper) return false;
    active_keeper->kept_ = Refused_Download_Keeper::Kept{kind, code, blocks};
    return true;
}

std::optional<Unstored_Download> Refused_Download_Keeper::Save_Kept_Download(bool failure_told) {
    if (!kept_) return std::nullopt;
    const Kept kept = std::move(*kept_);
    kept_.reset();

    const auto path = Unsaved_File_Path(kept.Kind, kept.Code);
    const QString shown = path.value_or(Unsaved_Folder());
    QString error = QLatin1String(kBad_File_Name);
    const bool saved = path && Make_Folder(Unsaved_Folder(), error) && Keep_In_File(*path, kept.Kind, kept.Blocks, error);
    // Someone must put the file into the archive by hand, or free a folder: told even after a
    // silent try, once the poll has acknowledged the cycle or left it offered.
    if (saved) {
        Tell_Operator(Get_Text(643) + QStringLiteral(": '") + shown + u'\'', Icon_Exclamation);
        return std::nullopt;
    }
    const QString failure = Get_Text(644) + QStringLiteral(": '") + shown + QStringLiteral("': ") + error;
    if (failure_told)
        TraceLog(failure + u' ' + Get_Text(644.5));
    else
        Tell_Operator(failure + QLatin1String(kLine_End) + Get_Text(644.5), Icon_Critical);
    return Unstored_Download{kept.Kind, kept.Code};
}
