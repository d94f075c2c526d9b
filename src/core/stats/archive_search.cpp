#include "core/stats/archive_search.h"

#include "core/archive/archive_line_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/native_paths.h"
#include "core/common/prompts.h"
#include "core/stats/archive_walk.h"
#include "core/stats/name_pattern.h"

namespace {

constexpr int kStyle_Exclamation = 48;
constexpr int kSet_Section = 28;

const QString kToo_Many_Files = QStringLiteral("(Search_File) - ONLY 2000 FILES ARE ALLOWED ...");
const QString kToo_Many_Folders = QStringLiteral("(Search_File) - ONLY 1000 SUB FOLDERS ARE ALLOWED ...");

// The searches' folders join with "/" and a name; the root folder is "" in that form.
QByteArray Native_Folder(const QString& folder) { return Native_Path(folder.isEmpty() ? QStringLiteral("/") : folder); }

}  // namespace

QString Listed_Path(const QString& path) {
    if (path.size() <= 55) return path;
    return QStringLiteral("...") + path.right(52);
}

QStringList Work_Order_File_Specs(const QString& code) {
    const QString upper = code.toUpper();
    if (upper.endsWith(QLatin1String(".VRK")) || upper.endsWith(QLatin1String(".LAV")) ||
        upper.endsWith(QLatin1String(".QD")))
        return {code};
    // A ".QD" file kept aside by a later cycle of the same number is "<code>~<n>.QD"; only a "ZZ"
    // code names a ".QD" file. A code with "*" already meets those names with its ".QD" pattern,
    // and would list them twice.
    if (code.contains(u'*') || !code.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive))
        return {code + QLatin1String(".VRK"), code + QLatin1String(".QD"), code + QLatin1String(".LAV")};
    return {code + QLatin1String(".VRK"), code + QLatin1String(".QD"), code + QLatin1String("~*.QD"),
            code + QLatin1String(".LAV")};
}

QString Search_Folder_Base(const QString& folder) {
    return folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

QStringList List_Matching_Files(const QString& folder, const QString& pattern) {
    QStringList names;
    List_Walk_Folder(Native_Folder(folder), [&](Walk_Entry type, QByteArrayView name, const QByteArray&) {
        if (type != Walk_Entry::File) return true;
        const QString text = Path_Text(name);
        if (Matches_Name_Pattern(text, pattern)) names.append(text);
        return true;
    });
    return names;
}

QStringList List_Sub_Folders(const QString& folder, int max_folders) {
    QStringList names;
    if (max_folders <= 0) return names;
    List_Walk_Folder(Native_Folder(folder), [&](Walk_Entry type, QByteArrayView name, const QByteArray&) {
        if (type == Walk_Entry::Folder) names.append(Path_Text(name));
        return names.size() < max_folders;
    });
    return names;
}

void Work_Order_Search::Run(const QString& code, const QString& start_folder, bool include_sub_folders) {
    aborted_ = false;
    found_.clear();
    for (const QString& pattern : Work_Order_File_Specs(code)) {
        visited_.Clear();
        Search_File(pattern, start_folder, include_sub_folders);
    }
}

void Work_Order_Search::Search_File(const QString& file_spec, QString folder, bool include_sub_folders) {
    if (events_.Process_Events) events_.Process_Events();
    if (aborted_ || found_.size() >= kMax_Found_Files) return;
    folder = Search_Folder_Base(folder);
    if (!visited_.First_Visit(Native_Folder(folder))) return;
    if (events_.Show_Current) events_.Show_Current(folder + u'/');

    for (const QString& name : List_Matching_Files(folder, file_spec)) {
        if (found_.size() >= kMax_Found_Files) break;
        const QString path = folder + u'/' + name;
        found_.append(path);
        if (events_.Found) events_.Found(path);
    }
    if (found_.size() >= kMax_Found_Files) Show_Message(kToo_Many_Files, kStyle_Exclamation);

    if (!include_sub_folders) return;
    const QStringList sub_folders = List_Sub_Folders(folder, kMax_Sub_Folders);
    if (sub_folders.size() == kMax_Sub_Folders) Show_Message(kToo_Many_Folders, kStyle_Exclamation);
    for (const QString& name : sub_folders) Search_File(file_spec, folder + u'/' + name, true);
}

bool File_Holds_Set_Code(Archive_Line_Reader& reader, const QString& path, QByteArrayView code) {
    if (!reader.Open(path)) return false;
    QByteArrayView stored;
    QByteArray line;
    bool after_set_line = false;
    while (reader.Next(stored)) {
        if (after_set_line) {
            // The line after a set-section line is never a section line itself.
            after_set_line = false;
            if (Unscramble_Prefix(stored, 2) != "01") continue;
            Unscramble_Line_Into(stored, line);
            if (line.contains(code)) return true;
            continue;
        }
        after_set_line = Stored_Section_Number(stored) == kSet_Section;
    }
    return false;
}

bool File_Holds_Set_Code(const QString& path, QByteArrayView code) {
    Archive_Line_Reader reader;
    return File_Holds_Set_Code(reader, path, code);
}

void Set_Search::Run(const QString& code, const QString& start_folder, bool include_sub_folders) {
    aborted_ = false;
    found_.clear();
    visited_.Clear();
    code_ = code.toLatin1();
    reader_.Set_Going_On([this] { return Let_Events_In(); });
    Search_File(QStringLiteral("*.VRK"), start_folder, include_sub_folders);
    reader_.Close();
}

bool Set_Search::Let_Events_In() {
    if (events_.Process_Events) events_.Process_Events();
    return !aborted_;
}

void Set_Search::Search_File(const QString& file_spec, QString folder, bool include_sub_folders) {
    if (!Let_Events_In() || !found_.isEmpty()) return;
    folder = Search_Folder_Base(folder);
    if (!visited_.First_Visit(Native_Folder(folder))) return;

    for (const QString& name : List_Matching_Files(folder, file_spec)) {
        if (!Let_Events_In()) return;
        const QString path = folder + u'/' + name;
        if (events_.Show_Current) events_.Show_Current(path);
        if (File_Holds_Set_Code(reader_, path, code_)) {
            found_ = path;
            if (events_.Found) events_.Found(path);
            return;
        }
    }

    if (!include_sub_folders) return;
    const QStringList sub_folders = List_Sub_Folders(folder, kMax_Sub_Folders);
    if (sub_folders.size() == kMax_Sub_Folders) Show_Message(kToo_Many_Folders, kStyle_Exclamation);
    for (const QString& name : sub_folders) {
        const QString sub_folder = folder + u'/' + name;
        if (events_.Show_Current) events_.Show_Current(sub_folder);
        Search_File(file_spec, sub_folder, true);
        if (!found_.isEmpty()) return;
    }
}
