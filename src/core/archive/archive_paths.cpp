#include "core/archive/archive_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/common/formats.h"
#include "core/settings/settings.h"

QString Archive_Extension(Archive_Kind kind) {
    switch (kind) {
        case Archive_Kind::Sterilizer_Work_Order: return QStringLiteral(".VRK");
        case Archive_Kind::Washer_Work_Order: return QStringLiteral(".LAV");
        case Archive_Kind::QD_Cycle: return QStringLiteral(".QD");
    }
    return QString();
}

bool Is_Plain_Base_Name(const QString& name) {
    // Without separators only the whole names "." and ".." can reach another folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || u == u'/' || u == u'\\' || u == u':') return false;
    }
    return true;
}

std::optional<QString> Path_In_Folder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !Is_Plain_Base_Name(name)) return std::nullopt;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

std::optional<QString> QD_Machine_Folder(const QString& factory_number) {
    if (factory_number.isEmpty())
        return QD_Archive_Directory.isEmpty() ? std::nullopt : std::optional<QString>(QD_Archive_Directory);
    return Path_In_Folder(QD_Archive_Directory, factory_number);
}

namespace {

std::optional<QString> Cycle_File_In(const QString& folder, Archive_Kind kind, const QString& base_name) {
    // The guard goes on the base name alone: the extension must not make a refused code pass.
    if (!Is_Plain_Base_Name(base_name)) return std::nullopt;
    return Path_In_Folder(folder, base_name + Archive_Extension(kind));
}

}  // namespace

std::optional<QString> Archive_File_Path(Archive_Kind kind, const QString& base_name) {
    return Cycle_File_In(Commesse_Directory, kind, base_name);
}

std::optional<QString> Find_Archive_File(Archive_Kind kind, const QString& code) {
    if (!Archive_File_Path(kind, code)) return std::nullopt;
    return Find_File_Ignoring_Case(Commesse_Directory, code + Archive_Extension(kind));
}

QString Unsaved_Folder() { return App_Dir.isEmpty() ? QString() : App_Dir + QLatin1String(kUnsaved_Folder); }

std::optional<QString> Unsaved_File_Path(Archive_Kind kind, const QString& code) {
    return Cycle_File_In(Unsaved_Folder(), kind, code);
}

QString QD_File_Base_Name(const QString& serial, int32_t cycle_number) {
    return QStringLiteral("ZZ") + serial.rightJustified(4, u'0') + Format_Number(cycle_number, "00000");
}

bool Is_No_Work_Order_Code(Archive_Kind kind, const QString& code) {
    switch (kind) {
        case Archive_Kind::Sterilizer_Work_Order: return code.startsWith(QLatin1String("ZZ"));
        case Archive_Kind::Washer_Work_Order: return code.startsWith(QLatin1String("MM"));
        case Archive_Kind::QD_Cycle: return false;
    }
    return false;
}

void Delete_No_Work_Order_File(Archive_Kind kind, const QString& code) {
    if (!Is_No_Work_Order_Code(kind, code)) return;
    if (const auto path = Archive_File_Path(kind, code)) QFile::remove(*path);
}

std::optional<QString> Find_File_Ignoring_Case(const QString& folder, const QString& file_name) {
    const auto exact = Path_In_Folder(folder, file_name);
    if (!exact) return std::nullopt;
    const QFileInfo info(*exact);
    if (info.isFile() && !info.isHidden()) return exact;
    // QDir::Files without Hidden and System: regular files only, as a listing of normal files.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (name.compare(file_name, Qt::CaseInsensitive) == 0) return Path_In_Folder(folder, name);
    return std::nullopt;
}
