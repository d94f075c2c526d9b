#include "core/archive/unsaved_cycles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"

namespace {

Refused_Download_Keeper* active_keeper = nullptr;

// Makes the folder when it is missing, and puts its entry on disk with it.
bool Make_Folder(const QString& folder, QString& error) {
    if (QFileInfo(folder).isDir()) return true;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    return Sync_Folder_Of(folder, error);
}

}  // namespace

Refused_Download_Keeper::Refused_Download_Keeper() : outer_(active_keeper) { active_keeper = this; }

Refused_Download_Keeper::~Refused_Download_Keeper() { active_keeper = outer_; }

void Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks) {
    if (active_keeper) active_keeper->kept_ = Refused_Download_Keeper::Kept{kind, code, blocks};
}

void Refused_Download_Keeper::Save_Kept_Download() {
    if (!kept_) return;
    const Kept kept = std::move(*kept_);
    kept_.reset();

    const auto path = Unsaved_File_Path(kept.Kind, kept.Code);
    const QString shown = path.value_or(Unsaved_Folder() + u'/' + kept.Code + Archive_Extension(kept.Kind));
    QString error = QLatin1String(kBad_File_Name);
    const bool saved = path && Make_Folder(Unsaved_Folder(), error) && Append_Blocks(*path, kept.Blocks, error);
    const QString notice = saved ? Get_Text(643) + QStringLiteral(": '") + shown + u'\''
                                 : Get_Text(644) + QStringLiteral(": '") + shown + QStringLiteral("': ") + error;
    TraceLog(notice);
    Show_Message(notice, saved ? Icon_Exclamation : Icon_Critical);
}
