#include "core/archive/archive_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/text_file.h"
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

QString Refused_Name_Failure(const QString& folder, const QString& name) {
    QString shown;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127)
            shown += QStringLiteral("\\x") + QString::number(int{u}, 16).rightJustified(2, u'0').toUpper();
        else
            shown += c;
    }
    const QString path = folder.endsWith(u'/') ? folder + shown : folder + u'/' + shown;
    return Failure_Naming(path, QLatin1String(kBad_File_Name));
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

namespace {

bool Cannot_Stand_In_Name(unsigned char byte) {
    switch (byte) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '<':
        case '>':
        case '|':
        case '"':
        case '%':
        case 127:
        case 0x81:  // the five bytes Windows-1252 leaves undefined
        case 0x8D:
        case 0x8F:
        case 0x90:
        case 0x9D: return true;
        default: return byte < 32;
    }
}

// Whether Windows takes a file of this name for a device, whatever its extension: the part before
// the first "." (its trailing spaces dropped) is CON, PRN, AUX, NUL, COM or LPT with one digit
// (also the superscripts 1 to 3), in any case.
bool Is_Device_Name(QByteArrayView bytes) {
    QByteArrayView stem = bytes.first(bytes.contains('.') ? bytes.indexOf('.') : bytes.size());
    while (stem.endsWith(' ')) stem.chop(1);
    const auto is = [&](const char* name) { return stem.first(3).compare(name, Qt::CaseInsensitive) == 0; };
    if (stem.size() == 3) return is("CON") || is("PRN") || is("AUX") || is("NUL");
    if (stem.size() != 4 || !(is("COM") || is("LPT"))) return false;
    const char digit = stem[3];
    return (digit >= '0' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

QString Escaped_Byte(unsigned char byte) { return QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

qsizetype Name_Bytes(const QString& name) { return QFile::encodeName(name).size(); }

// The longest file name the file system of `folder` (or of the nearest folder above it that
// exists) takes, in bytes.
qsizetype Max_Name_Bytes(QString folder) {
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder = QFileInfo(folder).path();
    const long max = folder.isEmpty() ? -1 : ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

}  // namespace

QString Unsaved_Base_Name(const QString& code, const QString& extension, qsizetype max_name_bytes) {
    const QByteArray bytes = To_Ansi(code);
    const qsizetype count = bytes.size();
    const bool dots = code == QLatin1String(".") || code == QLatin1String("..");
    const bool device = Is_Device_Name(bytes);
    const auto escaped = [&](qsizetype i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        return dots || Cannot_Stand_In_Name(byte) || (i == 0 && device) ||
               (i == count - 1 && (byte == '.' || byte == ' '));
    };
    // Bytes on disk of the piece byte `i` becomes: an escape, or its character in UTF-8.
    const auto piece_bytes = [&](qsizetype i) -> qsizetype {
        if (escaped(i)) return 3;
        const char16_t c = Ansi_Char(static_cast<unsigned char>(bytes[i]));
        return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    };
    const qsizetype room = max_name_bytes - Name_Bytes(extension);
    qsizetype whole = 0;
    for (qsizetype i = 0; i < count; ++i) whole += piece_bytes(i);
    QString tail;
    if (whole > room)
        tail = QStringLiteral("%~") +
               QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(8));
    // Cut between whole pieces, never inside an escape or a character.
    const qsizetype budget = room - Name_Bytes(tail);
    QString name;
    qsizetype used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        used += piece_bytes(i);
        if (used > budget) break;
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (escaped(i))
            name += Escaped_Byte(byte);
        else
            name += QChar(Ansi_Char(byte));
    }
    return name + tail;
}

std::optional<QString> Unsaved_File_Path(Archive_Kind kind, const QString& code) {
    const QString folder = Unsaved_Folder();
    const QString extension = Archive_Extension(kind);
    return Cycle_File_In(folder, kind, Unsaved_Base_Name(code, extension, Max_Name_Bytes(folder)));
}

QString QD_File_Base_Name(const QString& serial, int32_t cycle_number) {
    return QStringLiteral("ZZ") + serial.rightJustified(4, u'0') + Format_Number(cycle_number, "00000");
}

std::optional<QString> Kept_Aside_Path(const QString& path, int n) {
    if (n < 1) return std::nullopt;
    const QFileInfo info(path);
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return Path_In_Folder(info.path(), info.completeBaseName() + u'~' + QString::number(n) + extension);
}

QString Without_Kept_Aside_Mark(const QString& base_name) {
    const qsizetype tilde = base_name.lastIndexOf(u'~');
    if (tilde <= 0 || tilde == base_name.size() - 1) return base_name;
    for (qsizetype i = tilde + 1; i < base_name.size(); ++i)
        if (base_name[i] < u'0' || base_name[i] > u'9') return base_name;
    return base_name.left(tilde);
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
