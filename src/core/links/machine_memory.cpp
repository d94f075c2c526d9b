#include "core/links/machine_memory.h"

#include <QFile>
#include <map>
#include <utility>

#include "core/common/text_file.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

using Fact_Key = std::pair<QString, QString>;
std::map<Fact_Key, QString> facts;
QString loaded_from;  // the path read, "" before the first use
bool loaded = false;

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

void Load_Once() {
    const QString path = Memory_Path();
    if (loaded && loaded_from == path) return;
    facts.clear();
    loaded = true;
    loaded_from = path;
    QFile file(path);
    if (!file.exists()) return;
    QStringList lines;
    QString error;
    if (!Read_Text_Lines(path, lines, error)) {
        TraceLog_Always(Failure_Naming(path, error) + QStringLiteral("; nothing is known of the cycles acknowledged before"));
        return;
    }
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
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
    TraceLog_Always(Failure_Naming(Memory_Path(), error));
    return false;
}

QString Machine_Memory_Key(bool sterilizer, int number, const QString& address) {
    return QString(sterilizer ? u'S' : u'W') + QString::number(number) + u'@' + address;
}

void Reset_Machine_Memory() {
    facts.clear();
    loaded = false;
    loaded_from.clear();
}
