#pragma once
// A downloaded cycle that the archive refused (a read-only or full archive, a missing work-order
// file, a code that names no file there) is not lost when the operator gives up: the hand-over
// keeps the last refused download and, on giving up, writes it in the archive's format into the
// folder UNSAVED beside the settings, where it waits to be put into the archive by hand. When
// UNSAVED refuses it too, the machine must go on offering the cycle.

#include <QList>
#include <QString>
#include <optional>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_writer.h"

// A download that neither the archive nor UNSAVED took.
struct Unstored_Download {
    Archive_Kind Kind = Archive_Kind::Sterilizer_Work_Order;
    QString Code;  // the work-order code, or a network-attached cycle's file base name
};

// While one exists, the downloads that the archive refused are kept here (the last one).
class Refused_Download_Keeper {
public:
    Refused_Download_Keeper();
    ~Refused_Download_Keeper();
    Refused_Download_Keeper(const Refused_Download_Keeper&) = delete;
    Refused_Download_Keeper& operator=(const Refused_Download_Keeper&) = delete;

    // Appends the kept download, as the archive appends, to Unsaved_File_Path of its code (a
    // network-attached cycle's file is written whole, Store_QD_Cycle_File; the folder is made when
    // missing), then tells the operator which file holds it (Tell_Operator: logged now, shown after
    // the poll, also after a silent try). When it cannot be written either, the one notice says why
    // and that the machine keeps offering the cycle, and the download is returned: the caller then
    // leaves the machine's handshake as it is. Nothing happens, and nothing is returned, when no
    // download was refused. A silent try of a cycle whose failure was told already passes
    // `failure_told` true: the failure goes only to the trace log (Debug), not told again.
    std::optional<Unstored_Download> Save_Kept_Download(bool failure_told = false);
    // Whether a refused download waits to be saved.
    bool Holds_Download() const { return kept_.has_value(); }

private:
    friend bool Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks,
                                      const QString& copies_folder);
    struct Kept {
        Archive_Kind Kind;
        QString Code;
        QList<Archive_Block> Blocks;
    };
    std::optional<Kept> kept_;
    Refused_Download_Keeper* outer_;
};

// Hands a download the archive refused to the keeper that exists, if any, and tells whether one
// took it (its Save_Kept_Download then tells what became of the cycle). The report copy folder of
// a network-attached cycle is not needed: a later try of the cycle downloads it again whole.
bool Keep_Refused_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks,
                           const QString& copies_folder = QString());
