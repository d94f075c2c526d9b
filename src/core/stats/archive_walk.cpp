#include "core/stats/archive_walk.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

using Link_Filter = std::function<bool(QByteArrayView name)>;

// A link is read as the file it names (a link to a folder stays unwalked).
Walk_Entry Link_Type(const Link_Filter& link_may_be_file, const QByteArray& path, QByteArrayView name) {
    if (!link_may_be_file(name)) return Walk_Entry::Other;
    struct stat target {};
    if (::stat(path.constData(), &target) != 0 || !S_ISREG(target.st_mode)) return Walk_Entry::Other;
    return Walk_Entry::File;
}

Walk_Entry Type_Of(const Link_Filter& link_may_be_file, const dirent& entry, const QByteArray& path,
                   QByteArrayView name) {
    switch (entry.d_type) {
        case DT_DIR: return Walk_Entry::Folder;
        case DT_REG: return Walk_Entry::File;
        case DT_LNK: return Link_Type(link_may_be_file, path, name);
        case DT_UNKNOWN: {
            struct stat status {};
            if (::lstat(path.constData(), &status) != 0) return Walk_Entry::Other;
            if (S_ISDIR(status.st_mode)) return Walk_Entry::Folder;
            if (S_ISREG(status.st_mode)) return Walk_Entry::File;
            if (S_ISLNK(status.st_mode)) return Link_Type(link_may_be_file, path, name);
            return Walk_Entry::Other;
        }
        default: return Walk_Entry::Other;
    }
}

QString Failure_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Link_Filter Archive_Links(Statistics_Family family) {
    return [family](QByteArrayView name) { return Is_Archive_File_Name(family, name); };
}

}  // namespace

Listing_Outcome List_Walk_Folder(const QByteArray& folder, const Link_Filter& link_may_be_file,
                                 const std::function<bool(Walk_Entry, QByteArrayView, const QByteArray&)>& each) {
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
            if (!each(Walk_Entry::Other, name, path)) break;
            continue;
        }
        path.truncate(base);
        path.append(name);
        if (!each(Type_Of(link_may_be_file, *entry, path, name), name, path)) break;
    }
    ::closedir(dir);
    return {true, failure};
}

bool Is_Archive_File_Name(Statistics_Family family, QByteArrayView name) {
    if (family == Statistics_Family::Washers) return name.endsWith(".LAV");
    return name.endsWith(".VRK") || name.endsWith(".QD");
}

int64_t Count_Files(Statistics_Family family, const QByteArray& folder, bool sub_folders) {
    int64_t count = 0;
    QList<QByteArray> folders;
    List_Walk_Folder(folder, Archive_Links(family), [&](Walk_Entry type, QByteArrayView name, const QByteArray& path) {
        if (type == Walk_Entry::Folder) {
            if (sub_folders && folders.size() < kMax_Sub_Folders) folders << path;
        } else if (type == Walk_Entry::File && Is_Archive_File_Name(family, name)) {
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
    const Listing_Outcome outcome = List_Walk_Folder(folder, Archive_Links(family), [&](Walk_Entry type, QByteArrayView name, const QByteArray& path) {
        if (handlers.Stopped()) return false;
        if (type == Walk_Entry::Folder) {
            if (sub_folders && folders.size() < kMax_Sub_Folders) folders << path;
        } else if (type == Walk_Entry::File && Is_Archive_File_Name(family, name)) {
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
