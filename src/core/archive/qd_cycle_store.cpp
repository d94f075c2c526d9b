#include "core/archive/qd_cycle_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_sources.h"
#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/native_paths.h"
#include "core/common/text_file.h"

namespace {

// Moves the file at `path` to the first free name beside it; `aside` receives that name.
bool Move_Aside(const QString& path, QString& aside, QString& error) {
    for (int n = 1;; ++n) {
        const auto free_name = Kept_Aside_Path(path, n);
        if (!free_name) break;
        if (QFileInfo::exists(*free_name) || QFileInfo(*free_name).isSymLink()) continue;
        // Never over what appeared at the free name meanwhile.
        const QByteArray from = Native_Path(path);
        const QByteArray to = Native_Path(*free_name);
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // A file system that cannot promise that (a network share) has had its look just before.
        if (moved != 0 && errno == EINVAL) moved = ::rename(from.constData(), to.constData());
        if (moved != 0) {
            const int failure = errno;
            if (failure == EEXIST) continue;
            // A serial near the longest name leaves no room for "~n": say which file stays.
            error = QStringLiteral("%1 cannot be kept aside as %2: %3")
                        .arg(path, QFileInfo(*free_name).fileName(), QString::fromLocal8Bit(std::strerror(failure)));
            return false;
        }
        aside = *free_name;
        return Sync_Folder_Of(aside, error);
    }
    error = QLatin1String(kBad_File_Name);
    return false;
}

// The lines of the blocks as a reader of the stored file gets them back: through the code page and
// the scrambler (a control byte comes back as another character).
QStringList Plain_Lines(const QList<Archive_Block>& blocks) {
    QStringList lines;
    for (const Archive_Block& block : blocks)
        for (const QString& line : block.Lines)
            lines.append(From_Ansi(Unscramble_Line(Scramble_Line(To_Ansi(line), kMin_Scramble_Key))));
    return lines;
}

}  // namespace

bool Replace_Keeping_Other(const QString& path, const QByteArray& bytes,
                           const std::function<bool(const QByteArray& earlier)>& same, QString& error,
                           bool* was_same) {
    QString aside;
    if (was_same) *was_same = false;
    // Never through a link, into a FIFO or a device, nor over a folder.
    error = Whole_File_Refusal(path);
    if (!error.isEmpty()) return false;
    if (QFileInfo(path).isFile()) {
        QByteArray earlier;
        QString unread;
        // An earlier file that cannot be read is not known to be the same: it is kept.
        const bool held = Read_Report_File(path, earlier, unread) && same(earlier);
        if (was_same) *was_same = held;
        // Held already: rewriting it would only ask an archive that may refuse it now.
        if (held) return true;
        if (!Move_Aside(path, aside, error)) return false;
    }
    if (Replace_File_Whole(path, bytes, error)) return true;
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

namespace {

std::optional<QString> Find_Held(const QString& base_name, const QList<Archive_Block>& blocks,
                                 bool (*same)(const QStringList&, const QStringList&)) {
    const QStringList lines = Plain_Lines(blocks);
    const auto holds = [&lines, same](const QString& path) {
        QByteArray bytes;
        QString unread;
        return QFileInfo(path).isFile() && Read_Report_File(path, bytes, unread) && same(Unscramble_Lines(bytes), lines);
    };
    const QString extension = Archive_Extension(Archive_Kind::QD_Cycle);
    for (const auto& path : {Archive_File_Path(Archive_Kind::QD_Cycle, base_name),
                             Unsaved_File_Path(Archive_Kind::QD_Cycle, base_name)}) {
        if (!path) continue;
        if (holds(*path)) return path;
        // Every name kept aside, also past a gap a person left in the numbers.
        const QFileInfo info(*path);
        const QString stem = info.completeBaseName();
        const QStringList names =
            info.dir().entryList({stem + QStringLiteral("~*") + extension}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            if (Without_Kept_Aside_Mark(QFileInfo(name).completeBaseName()) != stem) continue;
            if (const auto aside = Path_In_Folder(info.path(), name); aside && holds(*aside)) return aside;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> Find_Held_QD_Cycle(const QString& base_name, const QList<Archive_Block>& blocks) {
    return Find_Held(base_name, blocks, Same_QD_Cycle);
}

std::optional<QString> Find_Held_QD_Report(const QString& base_name, const QList<Archive_Block>& blocks) {
    return Find_Held(base_name, blocks, Same_QD_Report);
}
