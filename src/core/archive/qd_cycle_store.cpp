#include "core/archive/qd_cycle_store.h"

#include <QFile>
#include <QFileInfo>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_sources.h"
#include "core/common/text_file.h"

namespace {

// Moves the file at `path` to the first free name beside it; `aside` receives that name.
bool Move_Aside(const QString& path, QString& aside, QString& error) {
    for (int n = 1;; ++n) {
        const auto free_name = Kept_Aside_Path(path, n);
        if (!free_name) break;
        if (QFileInfo::exists(*free_name) || QFileInfo(*free_name).isSymLink()) continue;
        QFile earlier(path);
        if (!earlier.rename(*free_name)) {
            // A serial near the longest name leaves no room for "~n": say which file stays.
            error = QStringLiteral("%1 cannot be kept aside as %2: %3")
                        .arg(path, QFileInfo(*free_name).fileName(), earlier.errorString());
            return false;
        }
        aside = *free_name;
        return Sync_Folder_Of(aside, error);
    }
    error = QLatin1String(kBad_File_Name);
    return false;
}

QStringList Plain_Lines(const QList<Archive_Block>& blocks) {
    QStringList lines;
    for (const Archive_Block& block : blocks) lines += block.Lines;
    return lines;
}

}  // namespace

bool Replace_Keeping_Other(const QString& path, const QByteArray& bytes,
                           const std::function<bool(const QByteArray& earlier)>& same, QString& error,
                           bool* was_same) {
    QString aside;
    if (was_same) *was_same = false;
    if (QFileInfo(path).isFile()) {
        QByteArray earlier;
        QString unread;
        // An earlier file that cannot be read is not known to be the same: it is kept.
        const bool replaceable = Read_Report_File(path, earlier, unread) && same(earlier);
        if (was_same) *was_same = replaceable;
        if (!replaceable && !Move_Aside(path, aside, error)) return false;
    }
    if (Write_File_Atomically(path, bytes, error)) return true;
    if (!aside.isEmpty() && QFile::rename(aside, path)) {
        QString ignored;
        Sync_Folder_Of(path, ignored);
    }
    return false;
}

bool Store_QD_Cycle_File(const QString& path, const QList<Archive_Block>& blocks, QString& error, bool* was_same) {
    const QStringList lines = Plain_Lines(blocks);
    return Replace_Keeping_Other(
        path, Encode_Blocks(blocks),
        [&lines](const QByteArray& earlier) { return Same_QD_Cycle(Unscramble_Lines(earlier), lines); }, error,
        was_same);
}
