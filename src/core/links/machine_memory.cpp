#include "core/links/machine_memory.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {

using Fact_Key = std::pair<QString, QString>;
std::map<Fact_Key, QString> facts;
QString loaded_from;  // the path read, "" before the first use
bool loaded = false;
// Each way the file fails is told once a start: a person must mend the folder, and a poll that
// writes at every acknowledgement must not repeat it.
bool unreadable_told = false;
bool unwritable_told = false;

constexpr double kUnreadable_Text = 694.6;
constexpr double kUnwritable_Text = 694.7;

QString Memory_Path() { return App_Dir + QLatin1String(kMachine_Memory_File); }

// Tabs and line ends inside a field would split it: they are kept out by escaping.
QString Escaped(const QString& field) {
    QString out;
    for (const QChar c : field) {
        if (c == u'\\') out += QLatin1String("\\\\");
        else if (c == u'\t') out += QLatin1String("\\t");
        else if (c == u'\n') out += QLatin1String("\\n");
        else if (c == u'\r') out += QLatin1String("\\r");
        else out += c;
    }
    return out;
}

QString Unescaped(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar next = field[++i];
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

// Told between polls, on stderr and in QUENVAR.LOG; `text` is the number of the text naming the
// file (%1) and the reason (%2).
void Tell_Once(bool& told, double text, const QString& reason) {
    if (told) return;
    told = true;
    const QString notice = Get_Text(text).arg(QDir::toNativeSeparators(Memory_Path()), reason);
    std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
    Tell_Operator(notice, Icon_Exclamation);
}

// The file's lines, or nothing when it is there and cannot be read within the bounds; a missing
// file (a first start) is no fault and holds no line.
std::optional<QList<QByteArray>> Read_Memory_Lines(const QString& path, QString& reason) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return QList<QByteArray>{};
    Regular_File file;
    if (!file.Open(path)) {
        reason = file.Error();
        return std::nullopt;
    }
    QByteArray bytes;
    if (file.Size() > kMachine_Memory_Most_Bytes || !file.Read_Next(bytes, kMachine_Memory_Most_Bytes + 1)) {
        reason = file.Error();
        if (reason.isEmpty()) reason = QStringLiteral("larger than %1 bytes").arg(kMachine_Memory_Most_Bytes);
        return std::nullopt;
    }
    if (bytes.size() > kMachine_Memory_Most_Bytes) {
        reason = QStringLiteral("larger than %1 bytes").arg(kMachine_Memory_Most_Bytes);
        return std::nullopt;
    }
    QList<QByteArray> lines;
    bool too_long = false;
    For_Each_Line(bytes, [&](QByteArrayView line) {
        if (line.size() > kMachine_Memory_Most_Line_Bytes) too_long = true;
        else lines.append(line.toByteArray());
    });
    if (too_long) {
        reason = QStringLiteral("a line longer than %1 bytes").arg(kMachine_Memory_Most_Line_Bytes);
        return std::nullopt;
    }
    return lines;
}

void Load_Once() {
    const QString path = Memory_Path();
    if (loaded && loaded_from == path) return;
    facts.clear();
    loaded = true;
    loaded_from = path;
    QString reason;
    const auto lines = Read_Memory_Lines(path, reason);
    if (!lines) {
        Tell_Once(unreadable_told, kUnreadable_Text, reason);
        return;
    }
    for (QByteArray line : *lines) {
        if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() != 3) continue;  // a line cut by a crash of an older copy of the file
        facts[{Unescaped(fields[0]), Unescaped(fields[1])}] = Unescaped(fields[2]);
    }
}

}  // namespace

QString Recall_Machine_Fact(const QString& machine, const QString& name) {
    Load_Once();
    const auto found = facts.find({machine, name});
    return found == facts.end() ? QString() : found->second;
}

bool Remember_Machine_Fact(const QString& machine, const QString& name, const QString& value) {
    Load_Once();
    if (value.isEmpty()) facts.erase({machine, name});
    else facts[{machine, name}] = value;
    QByteArray bytes = "\xEF\xBB\xBF";  // read back as UTF-8, not as the archive's code page
    for (const auto& [key, fact] : facts)
        bytes += (Escaped(key.first) + u'\t' + Escaped(key.second) + u'\t' + Escaped(fact)).toUtf8() + kCrLf;
    QString error;
    if (Replace_File_Whole(Memory_Path(), bytes, error)) return true;
    Tell_Once(unwritable_told, kUnwritable_Text, error);
    return false;
}

QString Machine_Memory_Key(bool sterilizer, int number, const QString& address) {
    return QString(sterilizer ? u'S' : u'W') + QString::number(number) + u'@' + address;
}

void Reset_Machine_Memory() {
    facts.clear();
    loaded = false;
    loaded_from.clear();
    unreadable_told = false;
    unwritable_told = false;
}
