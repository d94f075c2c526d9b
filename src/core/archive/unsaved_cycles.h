#pragma once
// A downloaded cycle that the archive refused (a read-only or full archive, a missing work-order
// file) is not lost when the operator gives up: the hand-over keeps the last refused download and,
// on giving up, writes it in the archive's format into the folder UNSAVED beside the settings,
// where it waits to be put into the archive by hand.

#include <QList>
#include <QString>
#include <optional>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_writer.h"

// While one exists, the downloads that Append_Download gives up on are kept here (the last one).
class Refused_Download_Keeper {
public:
    Refused_Download_Keeper();
    ~Refused_Download_Keeper();
    Refused_Download_Keeper(const Refused_Download_Keeper&) = delete;
    Refused_Download_Keeper& operator=(const Refused_Download_Keeper&) = delete;

    // Appends the kept download, as the archive appends, to Unsaved_File_Path of its code (the
    // folder is made when missing), then tells the operator, and the trace log, which file holds
    // it, or that it could not be written either and why. Nothing when no download was refused.
    void Save_Kept_Download();

private:
    friend void Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks);
    struct Kept {
        Archive_Kind Kind;
        QString Code;
        QList<Archive_Block> Blocks;
    };
    std::optional<Kept> kept_;
    Refused_Download_Keeper* outer_;
};

// Hands a download the archive refused to the keeper that exists, if any.
void Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks);
