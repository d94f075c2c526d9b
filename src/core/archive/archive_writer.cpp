#include "core/archive/archive_writer.h"

#include <QFile>
#include <QFileInfo>

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/archive/archive_line_reader.h"
#include "core/archive/download_result.h"
#include "core/archive/scrambler.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/code_page.h"
#include "core/common/cycle_question.h"
#include "core/common/formats.h"
#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/strings.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/settings/settings.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

// One synced append; a failure cuts the file back as Append_To_File does, and removes it when this
// append made it.
bool Append_Bytes(const QString& path, const QByteArray& bytes, QString& error, Dropped_End drop = {}) {
    // A link to nothing counts as there: the failed append must not remove what stood at the name.
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (!Append_To_File(path, bytes, error, drop)) {
        if (!existed && QFileInfo(path).size() == 0) QFile::remove(path);
        return false;
    }
    // A file created by the append needs its folder entry on disk too, or a crash can lose it whole.
    QString ignored;
    if (!existed) Sync_Folder_Of(path, ignored);
    return true;
}

// What a plain byte (Windows-1252) of a value counts as when lines are compared: letters and
// blanks, what the language's texts are made of, count as nothing (0), and "," as "." (the decimal
// separator is a setting); any other mark counts only beside a digit. A cycle is told from another
// by its numbers (its start, its values, its samples), so what remains keeps a language change
// from making a repeat look new.
constexpr std::array<char, 256> kCompared_Byte = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c + 32] = 0;
    for (int c : {int{' '}, int{'\t'}, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xA0, 0xAA, 0xB5, 0xBA}) table[c] = 0;
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) table[c] = 0;
    table[','] = '.';
    return table;
}();

// Marks where a line's label ended; no plain byte is 1.
constexpr char kAfter_Label = 1;

// The compared bytes of a stored line (without its key), handed to `take` in order until it says
// to stop; false when it did. A label ("<text>: " in front of the value; the last such, as an
// event's text may hold one of its own) counts by its digits alone: its words and their stops and
// marks follow the language.
template <typename Take>
bool For_Each_Compared_Byte(QByteArrayView stored, Take&& take) {
    if (Is_Empty_Stored_Line(stored)) return true;
    const int key = static_cast<unsigned char>(stored[0]);
    const auto plain = [&](qsizetype i) { return Unscramble_Byte(static_cast<unsigned char>(stored[i]), key); };
    qsizetype value = 1;
    for (qsizetype i = stored.size() - 1; i > 1; --i)
        if (plain(i) == ' ' && plain(i - 1) == ':') {
            value = i + 1;
            break;
        }
    for (qsizetype i = 1; i < value; ++i) {
        const char c = plain(i);
        if (c >= '0' && c <= '9' && !take(c)) return false;
    }
    if (value > 1 && !take(kAfter_Label)) return false;
    const auto digit = [&](qsizetype i) {
        if (i < 1 || i >= stored.size()) return false;
        const char c = plain(i);
        return c >= '0' && c <= '9';
    };
    for (qsizetype i = value; i < stored.size(); ++i) {
        const char compared = kCompared_Byte[static_cast<unsigned char>(plain(i))];
        if (compared == 0) continue;
        // A mark counts only beside a digit (a sign, a separator of a number, a date or a time):
        // the language's texts hold marks of their own ("PRE-WASHING", a '?' for a letter the code
        // page lacks).
        if (!digit(i) && !digit(i - 1) && !digit(i + 1)) continue;
        if (!take(compared)) return false;
    }
    return true;
}

// What a stored line is compared by: a section line by its number alone (its title follows the
// language; no compared byte is NUL), any other line by its compared bytes.
QByteArray Line_Identity(QByteArrayView stored) {
    const int section = Stored_Section_Number(stored);
    if (section >= 0) return QByteArray(1, '\0') + QByteArray::number(section);
    QByteArray identity;
    identity.reserve(stored.size());
    For_Each_Compared_Byte(stored, [&](char c) {
        identity += c;
        return true;
    });
    return identity;
}

// The same test against a known identity, stopping at the first difference: most lines of a file
// differ from a cycle's at their first bytes.
bool Has_Identity(QByteArrayView stored, const QByteArray& identity) {
    const int section = Stored_Section_Number(stored);
    if (!identity.isEmpty() && identity[0] == '\0')
        return section >= 0 && identity == QByteArray(1, '\0') + QByteArray::number(section);
    if (section >= 0) return false;
    qsizetype at = 0;
    const bool alike = For_Each_Compared_Byte(stored, [&](char c) { return at < identity.size() && identity[at++] == c; });
    return alike && at == identity.size();
}

// The identities of a download's lines as a reader of them once stored gets them back (code page
// and scrambler round trip).
QList<QByteArray> Download_Identity(const QList<Archive_Block>& blocks) {
    QList<QByteArray> identity;
    for (const Archive_Block& block : blocks)
        for (const QString& line : block.Lines) identity.append(Line_Identity(Scramble_Line(To_Ansi(line), kMin_Scramble_Key)));
    return identity;
}

// Whether the file holds the download's lines one after another anywhere: one read of the file, at
// most two comparisons a line on the whole (Knuth-Morris-Pratt over lines). The lines hold what tells one real
// cycle from another (its start date and time, its values), so equal lines are the same cycle,
// wherever other cycles were appended since; the keys each line was scrambled with differ from one
// writing to the next and are not compared.
bool File_Holds(const std::optional<QString>& path, const QList<QByteArray>& identity) {
    // What a link names is not this code's file: it holds nothing of it (and is never appended to).
    if (!path || identity.isEmpty() || !QFileInfo(*path).isFile() || !Whole_File_Refusal(*path).isEmpty()) return false;
    const qsizetype n = identity.size();
    std::vector<qsizetype> fallback(static_cast<size_t>(n), 0);
    for (qsizetype i = 1, k = 0; i < n; ++i) {
        while (k > 0 && identity[i] != identity[k]) k = fallback[k - 1];
        if (identity[i] == identity[k]) ++k;
        fallback[i] = k;
    }
    Archive_Line_Reader reader;
    if (!reader.Open(*path)) return false;
    QByteArrayView stored;
    qsizetype matched = 0;
    while (reader.Next(stored)) {
        while (matched > 0 && !Has_Identity(stored, identity[matched])) matched = fallback[matched - 1];
        if (Has_Identity(stored, identity[matched]) && ++matched == n) return true;
    }
    return false;
}

// The lines that tell one cycle from every other, the first of every download: its section line,
// factory number, address, start date and start time.
constexpr qsizetype kCycle_Start_Lines = 5;

// Where a copy of this download that a stop cut short (a kill or a power cut in the write) begins at
// the file's end: at least its first kCycle_Start_Lines lines whole, then more of its lines, the
// last maybe torn inside (a prefix of the line) or between its CR and LF, and nothing after them.
// A whole copy is no cut copy. Only the end that the download could fill is read.
std::optional<Dropped_End> Find_Cut_Copy(const QString& path, const QList<Archive_Block>& blocks) {
    const QList<QByteArray> identity = Download_Identity(blocks);
    const qsizetype n = identity.size();
    if (n <= kCycle_Start_Lines || !Whole_File_Refusal(path).isEmpty()) return std::nullopt;
    Regular_File file;
    if (!file.Open(path) || file.Size() <= 0) return std::nullopt;
    const qint64 size = file.Size();
    // A cut copy is shorter than the whole one; one byte more shows whether its first line starts a line.
    const qint64 window = std::min<qint64>(size, Encode_Blocks(blocks).size() + 1);
    QByteArray tail(window, Qt::Uninitialized);
    if (::pread(file.Handle(), tail.data(), static_cast<size_t>(window), size - window) != window) return std::nullopt;
    struct Line {
        qsizetype start, length;
        bool ended;
    };
    QList<Line> lines;
    for (qsizetype start = 0; start < tail.size();) {
        qsizetype end = start;
        while (end < tail.size() && tail[end] != '\r' && tail[end] != '\n') ++end;
        const bool ended = end < tail.size();
        lines.append({start, end - start, ended});
        if (ended && tail[end] == '\r' && end + 1 < tail.size() && tail[end + 1] == '\n') ++end;
        start = ended ? end + 1 : end;
    }
    const auto stored = [&](const Line& line) { return QByteArrayView(tail).sliced(line.start, line.length); };
    QStringList texts;
    for (const Archive_Block& block : blocks) texts += block.Lines;
    // The first line of the window is whole only when the window holds the file from its start.
    for (qsizetype first = window == size ? 0 : 1; first < lines.size(); ++first) {
        const qsizetype count = lines.size() - first;
        const bool torn = !lines.last().ended;
        const qsizetype whole = count - (torn ? 1 : 0);
        if (whole < kCycle_Start_Lines || whole >= n) continue;
        bool alike = true;
        for (qsizetype k = 0; alike && k < whole; ++k) alike = Has_Identity(stored(lines[first + k]), identity[k]);
        if (alike && torn) {
            // A line torn inside: the first bytes of this download's line as written with its key.
            const QByteArrayView piece = stored(lines.last());
            const QByteArray plain = To_Ansi(texts[whole]);
            alike = !plain.isEmpty() && Scramble_Line(plain, static_cast<unsigned char>(piece[0])).startsWith(piece);
        }
        if (alike) return Dropped_End{size - window + lines[first].start, size};
    }
    return std::nullopt;
}

// The cycles of codes without a work order stored in this run. Their file holds only the code's
// last cycle, so it cannot show that a cycle offered again was stored before another machine's
// cycle replaced it.
QSet<QByteArray>& Stored_No_Work_Order_Cycles() {
    static QSet<QByteArray> stored;
    return stored;
}

QByteArray Cycle_Fingerprint(Archive_Kind kind, const QString& code, const QList<QByteArray>& identity) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(static_cast<int>(kind)) + '\0' + code.toUtf8() + '\0');
    for (const QByteArray& line : identity) {
        hash.addData(QByteArray::number(line.size()) + ':');
        hash.addData(line);
    }
    return hash.result();
}

// Whether the download was stored already: in the work order's file, in the code's file in
// UNSAVED, or (a code without a work order) earlier in this run.
bool Holds_Download_Already(Archive_Kind kind, const QString& code, const QList<QByteArray>& identity) {
    if (identity.isEmpty()) return false;
    if (Is_No_Work_Order_Code(kind, code) &&
        Stored_No_Work_Order_Cycles().contains(Cycle_Fingerprint(kind, code, identity)))
        return true;
    const auto archived = Must_Exist_Before_Append(kind, code) ? Find_Archive_File(kind, code)
                                                               : Archive_File_Path(kind, code);
    return File_Holds(archived, identity) || File_Holds(Unsaved_File_Path(kind, code), identity);
}

// Asked inside a hand-over: the question names the machine and the cycle's work order.
bool Ask_Again(const QString& question) { return Ask_About_Cycle(question, Icon_Critical); }

bool Ask_Save_Again(const QString& failure) { return Ask_Save_Data_Again(failure); }

}  // namespace

bool Ask_Save_Data_Again(const QString& failure) {
    return Ask_Again(Get_Text(351) + QStringLiteral(": ") + failure + kLine_End + Get_Text(244));
}

QString Missing_Folder_Text(const QString& path) { return Get_Text(512.5).replace(QLatin1String("%s"), path); }

int Report_Cycle_Not_Saved() {
    Show_Message(Get_Text(247), Icon_Exclamation);
    return 1;
}

QString Section_Header_Line(int number, const QString& title) {
    return u'[' + Format_Number(number, "000") + u'-' + title + u']';
}

QString Section_Title(int number) {
    switch (number) {
        case 52:
        case 54:
        case 101: return Get_Text(347.5);
        case 55: return Strip_Ampersands(Get_Text(348.5));
        default: return Get_Text(347);
    }
}

int Empty_Lines_After_Section(int number) {
    switch (number) {
        case 50: return 2;
        case 100:
        case 101: return 0;
        default: return 1;
    }
}

Archive_Block Section_Block(int number, const QStringList& lines) {
    Archive_Block block;
    block.Lines.reserve(lines.size() + 3);
    block.Lines.append(Section_Header_Line(number, Section_Title(number)));
    block.Lines.append(lines);
    for (int i = 0; i < Empty_Lines_After_Section(number); ++i) block.Lines.append(QString());
    return block;
}

QByteArray Encode_Blocks(const QList<Archive_Block>& blocks) {
    QByteArray bytes;
    for (const Archive_Block& block : blocks)
        for (const QString& line : block.Lines) {
            bytes += Scramble_Line(To_Ansi(line));
            bytes += kCrLf;
        }
    return bytes;
}

bool Append_Blocks(const QString& path, const QList<Archive_Block>& blocks, QString& error) {
    // A copy of this cycle cut short by a stop goes, so that the file holds it once, whole: a reader
    // of the file's first or last cycle would otherwise show the short copy.
    return Append_Bytes(path, Encode_Blocks(blocks), error, Find_Cut_Copy(path, blocks).value_or(Dropped_End{}));
}

bool Must_Exist_Before_Append(Archive_Kind kind, const QString& code) {
    return kind == Archive_Kind::Sterilizer_Work_Order && !Is_No_Work_Order_Code(kind, code);
}

void Reset_Archive_Writer() { Stored_No_Work_Order_Cycles().clear(); }

static std::function<void()>& Store_Intent() {
    static std::function<void()> intent;
    return intent;
}

Store_Intent_Scope::Store_Intent_Scope(std::function<void()> before_store)
    : outer_(std::exchange(Store_Intent(), std::move(before_store))) {}

Store_Intent_Scope::~Store_Intent_Scope() { Store_Intent() = std::move(outer_); }

int Append_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks) {
    // A cycle offered again because its acknowledgement was lost: only the acknowledgement repeats.
    const QList<QByteArray> identity = Download_Identity(blocks);
    if (Holds_Download_Already(kind, code, identity)) return Download_Already_Stored;
    if (Store_Intent()) Store_Intent()();
    const bool must_exist = Must_Exist_Before_Append(kind, code);
    // Its file holds only the last cycle of the code: replaced whole, so that a failure keeps the earlier one.
    const bool replace = Is_No_Work_Order_Code(kind, code);
    const auto Give_Up = [&] {
        // A hand-over that keeps the download tells where it ends up: not announced as lost first.
        if (Keep_Refused_Download(kind, code, blocks)) return int{Download_Failed};
        return Report_Cycle_Not_Saved();
    };
    for (;;) {
        const auto path = Archive_File_Path(kind, code);
        if (!path) {
            if (Ask_Save_Again(Refused_Name_Failure(Commesse_Directory, code + Archive_Extension(kind)))) continue;
            return Give_Up();
        }
        QString target = *path;
        if (must_exist) {
            const auto found = Find_Archive_File(kind, code);
            // A link, a pipe or a device at the work order's name is no missing file: it is refused.
            const QString refused = found ? QString() : Whole_File_Refusal(*path);
            if (!refused.isEmpty()) {
                if (Ask_Save_Again(Failure_Naming(*path, refused))) continue;
                return Give_Up();
            }
            if (!found) {
                if (Ask_Again(Get_Text(246) + QStringLiteral(": '") + *path + u'\'' + kLine_End + Get_Text(244)))
                    continue;
                return Give_Up();
            }
            target = *found;
        }
        // Scrambled afresh on every attempt: a retry builds the whole block again.
        QString error;
        const bool written = replace ? Replace_File_Whole(target, Encode_Blocks(blocks), error)
                                     : Append_Blocks(target, blocks, error);
        if (written) {
            if (replace) Stored_No_Work_Order_Cycles().insert(Cycle_Fingerprint(kind, code, identity));
            // Stored all the same; the folder's entry may not survive a power cut.
            if (!error.isEmpty())
                TraceLog_Always(QStringLiteral("'%1' stored; its folder's entry may not survive a power cut: %2").arg(target, error));
            return Download_Stored;
        }
        // The question names the file that refused, or the folder missing for it.
        if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) error = Missing_Folder_Text(target);
        else if (const QString refused = replace ? Whole_File_Refusal(target) : Append_Refusal(target); !refused.isEmpty())
            error = Failure_Naming(target, refused);
        else
            error = Failure_Naming(target, error);
        if (!Ask_Save_Again(error)) return Give_Up();
    }
}
