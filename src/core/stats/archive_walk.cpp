#include "core/stats/archive_walk.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "core/common/native_paths.h"

namespace {

// What a link names, after every link on the way.
Walk_Entry Target_Type(const QByteArray& path) {
    struct stat target {};
    if (::stat(path.constData(), &target) != 0) return Walk_Entry::Other;
    if (S_ISDIR(target.st_mode)) return Walk_Entry::Folder;
    if (S_ISREG(target.st_mode)) return Walk_Entry::File;
    return Walk_Entry::Other;
}

Walk_Entry Type_Of(unsigned char listed_type, const QByteArray& path) {
    switch (listed_type) {
        case DT_DIR: return Walk_Entry::Folder;
        case DT_REG: return Walk_Entry::File;
        case DT_LNK: return Target_Type(path);
        case DT_UNKNOWN: {
            struct stat status {};
            if (::lstat(path.constData(), &status) != 0) return Walk_Entry::Other;
            if (S_ISDIR(status.st_mode)) return Walk_Entry::Folder;
            if (S_ISREG(status.st_mode)) return Walk_Entry::File;
            if (S_ISLNK(status.st_mode)) return Target_Type(path);
            return Walk_Entry::Other;
        }
        default: return Walk_Entry::Other;
    }
}

QString Failure_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Listed {
    std::u16string Key;
    QByteArray Name;
    unsigned char Type = DT_UNKNOWN;
};

bool Keyed_Less(const std::u16string& key_a, QByteArrayView a, const std::u16string& key_b, QByteArrayView b) {
    if (key_a != key_b) return key_a < key_b;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// The walk of the statistics: one per count or scan, so each real folder is entered once.
class Statistics_Walk {
public:
    Statistics_Walk(Statistics_Family family, bool sub_folders) : family_(family), sub_folders_(sub_folders) {}

    int64_t Count(const QByteArray& folder) {
        if (!visited_.First_Visit(folder)) return 0;
        int64_t count = 0;
        QList<QByteArray> folders;
        List_Walk_Folder(folder, [&](Walk_Entry type, QByteArrayView name, const QByteArray& path) {
            if (type == Walk_Entry::Folder) {
                if (sub_folders_ && folders.size() < kMax_Sub_Folders) folders << path;
            } else if (type == Walk_Entry::File && Is_Archive_File_Name(family_, name)) {
                ++count;
            }
            return true;
        });
        for (const QByteArray& sub : folders) count += Count(sub);
        return count;
    }

    void Scan(const QByteArray& folder, const Scan_Handlers& handlers) {
        if (handlers.Stopped() || !visited_.First_Visit(folder)) return;
        QList<QByteArray> folders;
        const Listing_Outcome outcome =
            List_Walk_Folder(folder, [&](Walk_Entry type, QByteArrayView name, const QByteArray& path) {
                if (handlers.Stopped()) return false;
                if (type == Walk_Entry::Folder) {
                    if (sub_folders_ && folders.size() < kMax_Sub_Folders) folders << path;
                } else if (type == Walk_Entry::File && Is_Archive_File_Name(family_, name)) {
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
        for (const QByteArray& sub : folders) Scan(sub, handlers);
    }

private:
    Statistics_Family family_;
    bool sub_folders_;
    Visited_Folders visited_;
};

}  // namespace

std::u16string Listing_Key(QByteArrayView name) {
    std::u16string key;
    key.reserve(static_cast<size_t>(name.size()));
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (const char c : name) key.push_back(static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        return key;
    }
    if (!Is_Valid_Utf8(name)) {
        for (const char c : name) key.push_back(static_cast<unsigned char>(c));
        return key;
    }
    // NTFS upper-cases each UTF-16 code unit on its own (one to one), surrogates left as they are.
    for (const QChar unit : QString::fromUtf8(name)) {
        const char16_t u = unit.unicode();
        if (QChar::isSurrogate(u)) {
            key.push_back(u);
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(u));
        key.push_back(upper <= 0xFFFF ? static_cast<char16_t>(upper) : u);
    }
    return key;
}

bool Listing_Order_Less(QByteArrayView a, QByteArrayView b) {
    return Keyed_Less(Listing_Key(a), a, Listing_Key(b), b);
}

Listing_Outcome List_Walk_Folder(const QByteArray& folder,
                                 const std::function<bool(Walk_Entry, QByteArrayView, const QByteArray&)>& each) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return {false, errno ? errno : EIO};
    std::vector<Listed> entries;
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failure = errno;
            break;
        }
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..") continue;
        entries.push_back({name.startsWith('.') ? std::u16string() : Listing_Key(name), name.toByteArray(), entry->d_type});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return Keyed_Less(a.Key, a.Name, b.Key, b.Name); });

    QByteArray path = folder + '/';
    const qsizetype base = path.size();
    for (const Listed& entry : entries) {
        path.truncate(base);
        path.append(entry.Name);
        const Walk_Entry type = entry.Name.startsWith('.') ? Walk_Entry::Other : Type_Of(entry.Type, path);
        if (!each(type, entry.Name, path)) break;
    }
    return {true, failure};
}

bool Visited_Folders::First_Visit(const QByteArray& folder) {
    struct stat status {};
    if (::stat(folder.constData(), &status) != 0) return true;
    return seen_.insert({status.st_dev, status.st_ino}).second;
}

bool Is_Archive_File_Name(Statistics_Family family, QByteArrayView name) {
    if (family == Statistics_Family::Washers) return name.endsWith(".LAV");
    return name.endsWith(".VRK") || name.endsWith(".QD");
}

int64_t Count_Files(Statistics_Family family, const QByteArray& folder, bool sub_folders) {
    return Statistics_Walk(family, sub_folders).Count(folder);
}

void Scan_Folder(Statistics_Family family, const QByteArray& folder, bool sub_folders, const Scan_Handlers& handlers) {
    Statistics_Walk(family, sub_folders).Scan(folder, handlers);
}
