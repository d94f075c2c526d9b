#include "core/stats/archive_search.h"

#include <QFile>

#include "core/archive/archive_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/prompts.h"
#include "core/stats/archive_walk.h"
#include "core/stats/name_pattern.h"

namespace {

constexpr int kStyle_Exclamation = 48;
constexpr int kSet_Section = 28;

const QString kToo_Many_Files = QStringLiteral("(Search_File) - ONLY 2000 FILES ARE ALLOWED ...");
const QString kToo_Many_Folders = QStringLiteral("(Search_File) - ONLY 1000 SUB FOLDERS ARE ALLOWED ...");

// The searches' folders join with "/" and a name; the root folder is "" in that form.
QByteArray Native_Folder(const QString& folder) { return QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder); }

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
    return {code + QLatin1String(".VRK"), code + QLatin1String(".QD"), code + QLatin1String(".LAV")};
}

QString Search_Folder_Base(const QString& folder) {
    return folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

QStringList List_Matching_Files(const QString& folder, const QString& pattern) {
    QStringList names;
    const auto matches = [&pattern](QByteArrayView name) {
        return Matches_Name_Pattern(QFile::decodeName(name.toByteArray()), pattern);
    };
    List_Walk_Folder(Native_Folder(folder), matches, [&](Walk_Entry type, QByteArrayView name, const QByteArray&) {
        if (type == Walk_Entry::File && matches(name)) names.append(QFile::decodeName(name.toByteArray()));
        return true;
    });
    return names;
}

QStringList List_Sub_Folders(const QString& folder, int max_folders) {
    QStringList names;
    if (max_folders <= 0) return names;
    const auto no_links = [](QByteArrayView) { return false; };
    List_Walk_Folder(Native_Folder(folder), no_links, [&](Walk_Entry type, QByteArrayView name, const QByteArray&) {
        if (type == Walk_Entry::Folder) names.append(QFile::decodeName(name.toByteArray()));
        return names.size() < max_folders;
    });
    return names;
}

void Work_Order_Search::Run(const QString& code, const QString& start_folder, bool include_sub_folders) {
    aborted_ = false;
    found_.clear();
    for (const QString& pattern : Work_Order_File_Specs(code)) Search_File(pattern, start_folder, include_sub_folders);
}

void Work_Order_Search::Search_File(const QString& file_spec, QString folder, bool include_sub_folders) {
    if (events_.Process_Events) events_.Process_Events();
    if (aborted_ || found_.size() >= kMax_Found_Files) return;
    folder = Search_Folder_Base(folder);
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

bool File_Holds_Set_Code(const QString& path, const QByteArray& code) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool after_set_line = false;
    while (!file.atEnd()) {
        QByteArray chunk = file.readLine();
        if (chunk.isEmpty()) return false;  // a read that failed
        if (chunk.endsWith('\n')) chunk.chop(1);
        if (chunk.endsWith('\r')) chunk.chop(1);
        // A lone CR ends a line too; the scrambler never writes one inside a stored line.
        for (const QByteArray& stored : chunk.split('\r')) {
            const QByteArray line = Unscramble_Line(stored);
            if (after_set_line) {
                after_set_line = false;
                if (line.startsWith("01") && line.contains(code)) return true;
                continue;  // the line after a set-section line is never a section line itself
            }
            after_set_line = Section_Number(QString::fromLatin1(line.left(5))) == kSet_Section;
        }
    }
    return false;
}

void Set_Search::Run(const QString& code, const QString& start_folder, bool include_sub_folders) {
    aborted_ = false;
    found_.clear();
    code_ = code.toLatin1();
    Search_File(QStringLiteral("*.VRK"), start_folder, include_sub_folders);
}

bool Set_Search::Let_Events_In() {
    if (events_.Process_Events) events_.Process_Events();
    return !aborted_;
}

void Set_Search::Search_File(const QString& file_spec, QString folder, bool include_sub_folders) {
    if (!Let_Events_In() || !found_.isEmpty()) return;
    folder = Search_Folder_Base(folder);

    for (const QString& name : List_Matching_Files(folder, file_spec)) {
        if (!Let_Events_In()) return;
        const QString path = folder + u'/' + name;
        if (events_.Show_Current) events_.Show_Current(path);
        if (File_Holds_Set_Code(path, code_)) {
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
