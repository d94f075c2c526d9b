#pragma once
// The folder walks of the statistics and the searches: a folder's own entries to the end first
// (one listing open at a time), at most 1000 of its sub-folders kept, then each of them
// depth-first. A folder lists its entries in name order, as the Windows file systems the archive
// was first kept on list them, so rows and hits come in the same order on every disk. Names are
// taken and opened as bytes; entries whose name begins with "." are hidden and never read. A link
// is followed to the file or folder it names, and every real folder is walked once however many
// links lead to it, so no loop can catch a walk.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

#include "core/stats/statistics_grids.h"

inline constexpr int kMax_Sub_Folders = 1000;

enum class Walk_Entry { Other, File, Folder };

struct Listing_Outcome {
    bool Started = true;
    int Error = 0;  // errno of a listing that could not be started or read on
};

// The key of a name in listing order: a valid UTF-8 name as its UTF-16 code units after simple
// upper-casing (as NTFS compares names), any other name as its bytes. Keys compare ordinally; two
// names of one key (a case-only twin on Linux) go by their bytes.
std::u16string Listing_Key(QByteArrayView name);
bool Listing_Order_Less(QByteArrayView a, QByteArrayView b);

// One listing of a folder, read to its end and then handed to `each` in listing order: every
// entry's type, name and path (a dot-name as Other, never looked at); false from `each` ends the
// listing. A link takes the type of what it names.
Listing_Outcome List_Walk_Folder(const QByteArray& folder,
                                 const std::function<bool(Walk_Entry type, QByteArrayView name, const QByteArray& path)>& each);

// The real folders one walk has entered.
class Visited_Folders {
public:
    // True the first time the real folder behind `folder` is met; a folder that cannot be looked
    // at counts as new (its listing then tells what is wrong).
    bool First_Visit(const QByteArray& folder);
    void Clear() { seen_.clear(); }

private:
    std::set<std::pair<dev_t, ino_t>> seen_;
};

// ".LAV" at the end for washers; ".VRK" or ".QD" at the end for sterilizers.
bool Is_Archive_File_Name(Statistics_Family family, QByteArrayView name);

// The number of archive files of the family below `folder` as the scan will meet them; folders
// that cannot be listed count nothing, without a message.
int64_t Count_Files(Statistics_Family family, const QByteArray& folder, bool sub_folders);

struct Scan_Handlers {
    std::function<bool()> Stopped;  // tested before every entry and before every sub-folder
    // An archive file: `folder` holds it (no trailing "/"), `name` as listed.
    std::function<void(const QByteArray& folder, const QByteArray& name)> Archive_File;
    // A folder whose listing could not be started or read on: its path and the failure.
    std::function<void(const QByteArray& folder, const QString& failure)> Listing_Failed;
    std::function<void()> Entry_Handled;
    // A folder's sub-folder list reached its bound.
    std::function<void()> Sub_Folders_Bounded;
};

void Scan_Folder(Statistics_Family family, const QByteArray& folder, bool sub_folders, const Scan_Handlers& handlers);
