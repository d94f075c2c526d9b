#include "core/links/machine_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/settings/machine_tables.h"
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

constexpr double kUnreadable_Text = 691.5;
constexpr double kMachine_Unreadable_Text = 692.5;
constexpr double kUnwritable_Text = 693.5;

// The first line of the file. An earlier version wrote none: its lines read as this version's. An
// older reader skips it (it takes only lines of three fields).
constexpr char kVersion_Field[] = "HANDSHAKES.DAT";
constexpr int kVersion = 2;
constexpr char kByte_Order_Mark[] = "\xEF\xBB\xBF";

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

QByteArray Fact_Line(const Fact_Key& key, const QString& value) {
    return (Escaped(key.first) + u'\t' + Escaped(key.second) + u'\t' + Escaped(value)).toUtf8();
}

// The text of bytes that are UTF-8 throughout; nothing for any other bytes.
std::optional<QString> Utf8_Text(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// The machines the settings hold, by every key their links can give them (a sterilizer's by its
// station address or its IP address, whichever its kind is keyed by), with their names.
std::map<QString, QString> Configured_Machines() {
    std::map<QString, QString> machines;
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        const Sterilizer_Record& s = Sterilizers[i];
        machines[Machine_Memory_Key(true, i, QString::number(s.Station_Address))] = s.Name;
        machines[Machine_Memory_Key(true, i, s.IP_Address)] = s.Name;
    }
    for (int i = 1; i <= Washer_Count; ++i) machines[Machine_Memory_Key(false, i, Washers[i].IP_Address)] = Washers[i].Name;
    return machines;
}

// Told between polls, on stderr and in QUENVAR.LOG, once a start.
void Tell_Once(bool& told, const QString& notice) {
    if (told) return;
    told = true;
    std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
    Tell_Operator(notice, Icon_Exclamation);
}

QString Native_Memory_Path() { return QDir::toNativeSeparators(Memory_Path()); }

// What one read of the file found.
struct Memory_Read {
    std::map<Fact_Key, QString> Facts;
    QString Unreadable;                        // why nothing of it can be used; "" when it can
    std::map<QString, QString> Lost_Machines;  // machine -> why its memory is lost
};

// The bytes of the file up to its bound and whether it goes on past it; a missing file (a first
// start) is no fault and holds nothing.
std::optional<QByteArray> Read_Memory_Bytes(const QString& path, bool& cut, QString& reason) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return QByteArray();
    Regular_File file;
    QByteArray bytes;
    if (!file.Open(path) || !file.Read_Next(bytes, kMachine_Memory_Most_Bytes + 1)) {
        reason = file.Error();
        return std::nullopt;
    }
    cut = bytes.size() > kMachine_Memory_Most_Bytes;
    if (cut) bytes.truncate(kMachine_Memory_Most_Bytes);
    return bytes;
}

// Reads the file line by line: each line within its bounds, whole (ended) and of three fields of
// UTF-8 is a fact; any other costs the machine it names.
Memory_Read Read_Memory(const QString& path) {
    Memory_Read read;
    bool cut = false;
    std::optional<QByteArray> bytes = Read_Memory_Bytes(path, cut, read.Unreadable);
    if (!bytes) return read;
    if (bytes->startsWith(kByte_Order_Mark)) bytes->remove(0, 3);
    const auto lose = [&read](const QString& machine, const QString& why) {
        read.Lost_Machines.try_emplace(machine, why);
    };
    bool first = true;
    QString last_machine;
    qsizetype start = 0;
    while (start < bytes->size() && read.Unreadable.isEmpty()) {
        qsizetype end = start;
        while (end < bytes->size() && bytes->at(end) != '\r' && bytes->at(end) != '\n') ++end;
        const bool ended = end < bytes->size();
        const QByteArrayView line = QByteArrayView(*bytes).sliced(start, end - start);
        start = end + 1;
        if (ended && bytes->at(end) == '\r' && start < bytes->size() && bytes->at(start) == '\n') ++start;
        if (line.isEmpty()) continue;
        const qsizetype tab = line.indexOf('\t');
        const auto machine = tab > 0 ? Utf8_Text(line.first(tab)) : std::nullopt;
        if (!machine) {
            read.Unreadable = QStringLiteral("a line names no machine");
            break;
        }
        if (std::exchange(first, false) && *machine == QLatin1String(kVersion_Field)) {
            const QByteArray version = line.sliced(tab + 1).toByteArray();
            if (version != QByteArray::number(kVersion))
                read.Unreadable = QStringLiteral("written by another version of the program (version %1)")
                                      .arg(QString::fromLatin1(version.left(20)));
            continue;
        }
        last_machine = Unescaped(*machine);
        if (line.size() > kMachine_Memory_Most_Line_Bytes) {
            lose(last_machine, QStringLiteral("a line longer than %1 bytes").arg(kMachine_Memory_Most_Line_Bytes));
            continue;
        }
        if (!ended) {
            lose(last_machine, cut ? QStringLiteral("the file is longer than %1 bytes").arg(kMachine_Memory_Most_Bytes)
                                   : QStringLiteral("a line without its end"));
            continue;
        }
        const auto text = Utf8_Text(line);
        const QStringList fields = text ? text->split(u'\t') : QStringList();
        if (fields.size() != 3) {
            lose(last_machine, QStringLiteral("a damaged line"));
            continue;
        }
        read.Facts[{last_machine, Unescaped(fields[1])}] = Unescaped(fields[2]);
    }
    // Past the bound may lie more lines of the last machine read.
    if (cut && !last_machine.isEmpty())
        lose(last_machine, QStringLiteral("the file is longer than %1 bytes").arg(kMachine_Memory_Most_Bytes));
    if (!read.Unreadable.isEmpty()) {
        read.Facts.clear();
        read.Lost_Machines.clear();
        return read;
    }
    std::erase_if(read.Facts, [&read](const auto& fact) { return read.Lost_Machines.count(fact.first.first) > 0; });
    return read;
}

// One notice for every machine whose memory is lost, each by its name in the settings; one the
// settings no longer hold needs nobody to act.
void Tell_Lost_Machines(const std::map<QString, QString>& lost) {
    const std::map<QString, QString> configured = Configured_Machines();
    QStringList machines;
    QStringList reasons;
    for (const auto& [machine, why] : lost) {
        const auto named = configured.find(machine);
        if (named == configured.end()) continue;
        machines << (named->second.isEmpty() ? machine : named->second);
        if (!reasons.contains(why)) reasons << why;
    }
    if (machines.isEmpty()) return;
    Tell_Once(unreadable_told,
              Get_Text(kMachine_Unreadable_Text).arg(Native_Memory_Path(), machines.join(QStringLiteral(", ")),
                                                     reasons.join(QStringLiteral("; "))));
}

QByteArray Memory_Bytes(const std::map<Fact_Key, QString>& kept);

void Load_Once() {
    const QString path = Memory_Path();
    if (loaded && loaded_from == path) return;
    loaded = true;
    loaded_from = path;
    Memory_Read read = Read_Memory(path);
    facts = std::move(read.Facts);
    if (!read.Unreadable.isEmpty())
        Tell_Once(unreadable_told, Get_Text(kUnreadable_Text).arg(Native_Memory_Path(), read.Unreadable));
    else if (!read.Lost_Machines.empty()) {
        Tell_Lost_Machines(read.Lost_Machines);
        // Told once: the lines that cannot be read are not met again at the next start.
        QString error;
        if (!Replace_File_Whole(path, Memory_Bytes(facts), error))
            Tell_Once(unwritable_told, Get_Text(kUnwritable_Text).arg(Native_Memory_Path(), error));
    }
}

// The file as it is written: this version, then the facts, a machine's together.
QByteArray Memory_Bytes(const std::map<Fact_Key, QString>& kept) {
    // Read back as UTF-8, not as the archive's code page.
    QByteArray bytes = QByteArray(kByte_Order_Mark) + kVersion_Field + '\t' + QByteArray::number(kVersion) + kCrLf;
    for (const auto& [key, fact] : kept) bytes += Fact_Line(key, fact) + kCrLf;
    return bytes;
}

}  // namespace

QString Recall_Machine_Fact(const QString& machine, const QString& name) {
    Load_Once();
    const auto found = facts.find({machine, name});
    return found == facts.end() ? QString() : found->second;
}

bool Remember_Machine_Fact(const QString& machine, const QString& name, const QString& value) {
    Load_Once();
    const Fact_Key key{machine, name};
    std::map<Fact_Key, QString> kept = facts;
    if (value.isEmpty()) kept.erase(key);
    else kept[key] = value;
    const std::map<QString, QString> configured = Configured_Machines();
    std::erase_if(kept, [&configured](const auto& fact) { return !configured.count(fact.first.first); });
    const QByteArray bytes = Memory_Bytes(kept);
    // A line or a file past the reader's bounds would cost the machine's memory at the next start.
    const qsizetype line = value.isEmpty() ? 0 : Fact_Line(key, value).size();
    QString refusal;
    if (line > kMachine_Memory_Most_Line_Bytes)
        refusal = QStringLiteral("its line would be %1 bytes, more than %2").arg(line).arg(kMachine_Memory_Most_Line_Bytes);
    else if (bytes.size() > kMachine_Memory_Most_Bytes)
        refusal = QStringLiteral("the file would be %1 bytes, more than %2").arg(bytes.size()).arg(kMachine_Memory_Most_Bytes);
    if (!refusal.isEmpty()) {
        TraceLog_Always(QStringLiteral("%1: the fact '%2' of %3 is not recorded: %4; what was recorded before stays")
                            .arg(Native_Memory_Path(), name, machine, refusal));
        return false;
    }
    facts = std::move(kept);
    QString error;
    if (Replace_File_Whole(Memory_Path(), bytes, error)) return true;
    Tell_Once(unwritable_told, Get_Text(kUnwritable_Text).arg(Native_Memory_Path(), error));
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
