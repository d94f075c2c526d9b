#include "core/stats/archive_walk.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

enum class Entry_Type { Other, File, Folder };

// A link is read as the file it names (a link to a folder stays unwalked).
Entry_Type Link_Type(Statistics_Family family, const QByteArray& path, QByteArrayView name) {
    if (!Is_Archive_File_Name(family, name)) return Entry_Type::Other;
    struct stat target {};
    if (::stat(path.constData(), &target) != 0 || !S_ISREG(target.st_mode)) return Entry_Type::Other;
    return Entry_Type::File;
}

Entry_Type Type_Of(Statistics_Family family, const dirent& entry, const QByteArray& path, QByteArrayView name) {
    switch (entry.d_type) {
        case DT_DIR: return Entry_Type::Folder;
        case DT_REG: return Entry_Type::File;
        case DT_LNK: return Link_Type(family, path, name);
        case DT_UNKNOWN: {
            struct stat status {};
            if (::lstat(path.constData(), &status) != 0) return Entry_Type::Other;
            if (S_ISDIR(status.st_mode)) return Entry_Type::Folder;
            if (S_ISREG(status.st_mode)) return Entry_Type::File;
            if (S_ISLNK(status.st_mode)) return Link_Type(family, path, name);
            return Entry_Type::Other;
        }
        default: return Entry_Type::Other;
    }
}

QString Failure_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Listing_Outcome {
    bool Started = true;
    int Error = 0;  // errno of a listing that could not be started or read on
};

// One visit's listing: `each` is called for every entry with its type; false from `each` ends the
// listing.
template <typename Each>
Listing_Outcome List_Folder(Statistics_Family family, const QByteArray& folder, Each each) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return {false, errno ? errno : EIO};
    QByteArray path = folder + '/';
    const qsizetype base = path.size();
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failure = errno;
            break;
        }
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.')) {
            if (!each(Entry_Type::Other, name, path)) break;
            continue;
        }
        path.truncate(base);
        path.append(name);
        if (!each(Type_Of(family, *entry, path, name), name, path)) break;
    }
    ::closedir(dir);
    return {true, failure};
}

}  // namespace

bool Is_Archive_File_Name(Statistics_Family family, QByteArrayView name) {
    if (family == Statistics_Family::Washers) return name.endsWith(".LAV");
    return name.endsWith(".VRK") || name.endsWith(".QD");
}

int64_t Count_Files(Statistics_Family family, const QByteArray& folder, bool sub_folders) {
    int64_t count = 0;
    QList<QByteArray> folders;
    List_Folder(family, folder, [&](Entry_Type type, QByteArrayView name, const QByteArray& path) {
        if (type == Entry_Type::Folder) {
            if (sub_folders && folders.size() < kMax_Sub_Folders) folders << path;
        } else if (type == Entry_Type::File && Is_Archive_File_Name(family, name)) {
            ++count;
        }
        return true;
    });
    for (const QByteArray& sub : folders) count += Count_Files(family, sub, true);
    return count;
}

void Scan_Folder(Statistics_Family family, const QByteArray& folder, bool sub_folders, const Scan_Handlers& handlers) {
    if (handlers.Stopped()) return;
    QList<QByteArray> folders;
    const Listing_Outcome outcome = List_Folder(family, folder, [&](Entry_Type type, QByteArrayView name, const QByteArray& path) {
        if (handlers.Stopped()) return false;
        if (type == Entry_Type::Folder) {
            if (sub_folders && folders.size() < kMax_Sub_Folders) folders << path;
        } else if (type == Entry_Type::File && Is_Archive_File_Name(family, name)) {
            handlers.Archive_File(folder, name.toByteArray());
        }
        handlers.Entry_Handled();
        return true;
    });
    if (outcome.Error != 0) handlers.Listing_Failed(folder, Failure_Text(outcome.Error));
    // A folder that cannot be listed has no sub-folders to visit; one whose listing broke off
    // keeps those it listed before.
    if (!outcome.Started) return;
    if (folders.size() == kMax_Sub_Folders) handlers.Sub_Folders_Bounded();
    for (const QByteArray& sub : folders) Scan_Folder(family, sub, true, handlers);
}
