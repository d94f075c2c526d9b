#pragma once
// The folder walk of the statistics: a folder's own entries to the end first (one listing open at
// a time), at most 1000 of its sub-folders kept, then each of them depth-first. Names are compared
// exactly, letter case included; entries whose name begins with "." are hidden and never read; a
// link to a folder is never followed. The type the listing gives is trusted; an entry listed with
// an unknown type costs one lstat, a link that is named like an archive file one stat.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/stats/statistics_grids.h"

inline constexpr int kMax_Sub_Folders = 1000;

enum class Walk_Entry { Other, File, Folder };

struct Listing_Outcome {
    bool Started = true;
    int Error = 0;  // errno of a listing that could not be started or read on
};

// One listing of a folder, in listing order: `each` gets every entry's type, name and path (a
// dot-name as Other, never looked at); false from `each` ends the listing. A link is a file when it
// names a normal file and `link_may_be_file` takes its name (one stat); a link is never a folder.
Listing_Outcome List_Walk_Folder(const QByteArray& folder, const std::function<bool(QByteArrayView name)>& link_may_be_file,
                                 const std::function<bool(Walk_Entry type, QByteArrayView name, const QByteArray& path)>& each);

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
