#include "core/stats/archive_search.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "core/archive/archive_reader.h"
#include "core/archive/scrambler.h"
#include "core/common/prompts.h"
#include "core/stats/name_pattern.h"

namespace {

constexpr int kStyle_Exclamation = 48;
constexpr int kSet_Section = 28;

const QString kToo_Many_Files = QStringLiteral("(Search_File) - ONLY 2000 FILES ARE ALLOWED ...");
const QString kToo_Many_Folders = QStringLiteral("(Search_File) - ONLY 1000 SUB FOLDERS ARE ALLOWED ...");

struct Dir_Closer {
    void operator()(DIR* dir) const { closedir(dir); }
};

enum class Entry_Type { File, Folder, Other };

// The entry's type from the listing when it gives one; otherwise one lstat. A link counts as a file
// when it leads to one, and never as a folder, so that no walk leaves the tree or runs in a circle.
Entry_Type Type_Of(const QByteArray& folder, const dirent* entry) {
    switch (entry->d_type) {
        case DT_REG:
            return Entry_Type::File;
        case DT_DIR:
            return Entry_Type::Folder;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return Entry_Type::Other;
    }
    const QByteArray path = folder + '/' + entry->d_name;
    struct stat info {};
    if (entry->d_type == DT_UNKNOWN) {
        if (lstat(path.constData(), &info) != 0) return Entry_Type::Other;
        if (S_ISREG(info.st_mode)) return Entry_Type::File;
        if (S_ISDIR(info.st_mode)) return Entry_Type::Folder;
        if (!S_ISLNK(info.st_mode)) return Entry_Type::Other;
    }
    if (stat(path.constData(), &info) != 0) return Entry_Type::Other;
    return S_ISREG(info.st_mode) ? Entry_Type::File : Entry_Type::Other;
}

// Calls `take` with each visible entry of `folder` and its type, in listing order, until it returns
// false or the listing ends.
template <typename Take>
void List_Folder(const QString& folder, Take take) {
    // The root folder is "" in the searches' joined form.
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder);
    std::unique_ptr<DIR, Dir_Closer> dir(opendir(native.constData()));
    if (!dir) return;
    const QByteArray base = QFile::encodeName(folder);
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
        if (!take(QFile::decodeName(entry->d_name), Type_Of(base, entry))) return;
    }
}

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
    List_Folder(folder, [&](const QString& name, Entry_Type type) {
        if (type == Entry_Type::File && Matches_Name_Pattern(name, pattern)) names.append(name);
        return true;
    });
    return names;
}

QStringList List_Sub_Folders(const QString& folder, int max_folders) {
    QStringList names;
    if (max_folders <= 0) return names;
    List_Folder(folder, [&](const QString& name, Entry_Type type) {
        if (type == Entry_Type::Folder) names.append(name);
        return names.size() < max_folders;
    });
    return names;
}

void Work_Order_Search::Run(const QString& code, const QString& start_folder, bool include_sub_folders) {
    aborted_ = false;
    found_.clear();
    for (const QString& spec : Work_Order_File_Specs(code)) Search_File(spec, start_folder, include_sub_folders);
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
