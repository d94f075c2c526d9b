#include "support/temp_folder.h"

#include <ftw.h>
#include <stdio.h>

#include <QFile>

namespace {

int Remove_Entry(const char* path, const struct stat*, int, FTW*) { return ::remove(path) == 0 ? 0 : -1; }

}  // namespace

bool Remove_Tree(const QByteArray& path) {
    // Children before their folder; deep trees need no more than a few descriptors at a time.
    return ::nftw(path.constData(), Remove_Entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

Temp_Folder::Temp_Folder() { dir_.setAutoRemove(false); }

Temp_Folder::~Temp_Folder() {
    if (dir_.isValid()) Remove_Tree(QFile::encodeName(dir_.path()));
}
