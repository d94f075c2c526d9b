/*
 * Collects every folder the program replaces files in and sweeps each of them once for leftover
 * temporaries, logging a count per folder and returning the sum.
 */
#include "core/archive/write_leftovers.h"

#include <QDir>
#include <QSet>

#include "core/archive/archive_paths.h"
#include "core/common/text_file.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"

int Remove_Write_Leftovers() {
    QStringList folders{App_Dir, Commesse_Directory, Unsaved_Folder()};
    if (!QD_Archive_Directory.isEmpty()) {
        folders.append(QD_Archive_Directory);
        // Each network-attached sterilizer's report copies live in a folder named by its factory number.
        const QDir reports(QD_Archive_Directory);
        // Only real subfolders are added, no links, in name order.
        for (const QString& name : reports.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            folders.append(reports.filePath(name));
    }
    QSet<QString> seen;
    int removed = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        // Paths are compared after cleaning, so the same folder given twice, for instance once
        // with a trailing slash, is swept once.
        const QString clean = QDir::cleanPath(folder);
        if (seen.contains(clean)) continue;
        seen.insert(clean);
        const int here = Remove_Leftover_Temporaries(clean);
        if (here > 0) TraceLog(QStringLiteral("Removed %1 file(s) '%2*' left by a stop in %3").arg(here).arg(QLatin1String(kTemporary_Prefix), clean));
        removed += here;
    }
    return removed;
}
