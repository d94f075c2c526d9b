#pragma once
// The two archive searches: archived cycle files found by work-order code (their names), and the
// sterilizer work-order file that lists an instrument-set code (its set sections). Both walk a
// folder tree depth-first, a folder's own files first, then each sub-folder's tree in turn, as the
// statistics walk does (archive_walk.h): name order, names opened by their bytes and kept as
// Path_Text, dot-names hidden, links followed and each real folder searched once per walk.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/archive/archive_line_reader.h"
#include "core/stats/archive_walk.h"

inline constexpr int kMax_Found_Files = 2000;

// What a search tells its window while it walks.
struct Search_Events {
    // Lets pending window events in (the operator may press Abort meanwhile).
    std::function<void()> Process_Events;
    // The folder (work-order search) or the file or folder (set search) being searched.
    std::function<void(const QString& text)> Show_Current;
    // A file was found, with its full path.
    std::function<void(const QString& path)> Found;
};

// The text a result list shows for a path: the path itself up to 55 characters, else "..." and its
// last 52 characters.
QString Listed_Path(const QString& path);

// The name patterns searched for a typed code: the code itself when it already ends in ".VRK",
// ".LAV" or ".QD" (any letter case), else the code with each of these, sterilizer files first, and,
// after ".QD" and for a "ZZ" code (any letter case) without "*", the code & "~*.QD" of the
// network-attached cycle files kept aside (Kept_Aside_Path).
QStringList Work_Order_File_Specs(const QString& code);

// Files directly in `folder` whose names match `pattern` (Matches_Name_Pattern), and the folder's
// sub-folders up to `max_folders`, each in listing order as names (Path_Text). A folder that cannot be listed
// gives nothing; a listing that fails part-way ends there.
QStringList List_Matching_Files(const QString& folder, const QString& pattern);
QStringList List_Sub_Folders(const QString& folder, int max_folders);

// The search by work-order code. Found files are kept as full paths, at most kMax_Found_Files.
class Work_Order_Search {
public:
    explicit Work_Order_Search(Search_Events events) : events_(std::move(events)) {}

    // One search from `start_folder` (kept in its letter case), with or without its sub-folders.
    void Run(const QString& code, const QString& start_folder, bool include_sub_folders);

    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }
    const QStringList& Found_Files() const { return found_; }

private:
    void Search_File(const QString& file_spec, QString folder, bool include_sub_folders);

    Search_Events events_;
    bool aborted_ = false;
    QStringList found_;
    Visited_Folders visited_;
};

// True when the line after one of the file's set-section lines (section 028) begins with "01" and
// holds `code` (letter case counts). A file that cannot be read holds nothing; a read that fails
// part-way, or that the reader's caller ends, ends the reading there. Only the bytes a test needs
// are unscrambled. The reader is kept from file to file so its block buffer is made once.
bool File_Holds_Set_Code(Archive_Line_Reader& reader, const QString& path, QByteArrayView code);
bool File_Holds_Set_Code(const QString& path, QByteArrayView code);

// The search by instrument-set code: every ".VRK" file of the tree is read until the first that
// holds the code.
class Set_Search {
public:
    explicit Set_Search(Search_Events events) : events_(std::move(events)) {}

    void Run(const QString& code, const QString& start_folder, bool include_sub_folders);

    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }
    // "" until a file is found.
    const QString& Found_File() const { return found_; }

private:
    void Search_File(const QString& file_spec, QString folder, bool include_sub_folders);
    bool Let_Events_In();

    Search_Events events_;
    bool aborted_ = false;
    QByteArray code_;
    QString found_;
    Visited_Folders visited_;
    // Asks between blocks of a long file whether to go on, so an abort is answered at once.
    Archive_Line_Reader reader_;
};

// The folder as the searches use it: a trailing "/" removed ("/" itself becomes ""), so that
// joining it with "/" and a name never doubles or loses the separator.
QString Search_Folder_Base(const QString& folder);
