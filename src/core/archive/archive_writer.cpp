#include "core/archive/archive_writer.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include "core/archive/download_result.h"
#include "core/archive/scrambler.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/strings.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

// One synced append; a failure leaves the file as it was, and removes it when this append made it.
bool Append_Bytes(const QString& path, const QByteArray& bytes, QString& error) {
    // A link to nothing counts as there: the failed append must not remove what stood at the name.
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (!Append_To_File(path, bytes, error)) {
        if (!existed && QFileInfo(path).size() == 0) QFile::remove(path);
        return false;
    }
    // A file created by the append needs its folder entry on disk too, or a crash can lose it whole.
    QString ignored;
    if (!existed) Sync_Folder_Of(path, ignored);
    return true;
}

// The plain lines of the blocks as a reader of the stored lines gets them back.
QList<QByteArray> Stored_Plain_Lines(const QList<Archive_Block>& blocks) {
    QList<QByteArray> lines;
    for (const Archive_Block& block : blocks)
        for (const QString& line : block.Lines)
            lines.append(Unscramble_Line(Scramble_Line(To_Ansi(line), kMin_Scramble_Key)));
    return lines;
}

// The last `count` bytes of the file (all of it when shorter); nothing when it cannot be read.
std::optional<QByteArray> Read_Tail(const QString& path, qint64 count) {
    Regular_File file;
    if (!file.Open(path)) return std::nullopt;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray tail;
    QByteArray chunk;
    for (;;) {
        if (!file.Read_Next(chunk, kChunk)) return std::nullopt;
        if (chunk.isEmpty()) return tail;
        tail += chunk;
        if (tail.size() > count) tail.remove(0, tail.size() - count);
    }
}

// Whether the file ends with exactly the lines of the blocks. The lines hold what tells one real
// cycle from another (its start date and time, its values), so equal lines are the same cycle; the
// keys each line was scrambled with differ from one writing to the next and are not compared.
bool File_Ends_With(const std::optional<QString>& path, const QList<Archive_Block>& blocks) {
    if (!path || !QFileInfo(*path).isFile()) return false;
    const QList<QByteArray> plain = Stored_Plain_Lines(blocks);
    qint64 stored_size = 0;  // a non-empty line is stored with its key byte in front
    for (const QByteArray& line : plain) stored_size += (line.isEmpty() ? 0 : line.size() + 1) + 2;
    const auto tail = Read_Tail(*path, stored_size);
    if (!tail || tail->size() != stored_size) return false;
    const QList<QByteArray> lines = Split_Lines(*tail);
    if (lines.size() != plain.size()) return false;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (Unscramble_Line(lines[i]) != plain[i]) return false;
    return true;
}

// Whether the work order's file, or the code's file in UNSAVED, already ends with exactly these blocks.
bool Holds_Download_Already(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks) {
    if (blocks.isEmpty()) return false;
    const auto archived = Must_Exist_Before_Append(kind, code) ? Find_Archive_File(kind, code)
                                                               : Archive_File_Path(kind, code);
    return File_Ends_With(archived, blocks) || File_Ends_With(Unsaved_File_Path(kind, code), blocks);
}

bool Ask_Again(const QString& question) { return Ask_Yes_No(question, Icon_Critical, false); }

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
    return Append_Bytes(path, Encode_Blocks(blocks), error);
}

bool Must_Exist_Before_Append(Archive_Kind kind, const QString& code) {
    return kind == Archive_Kind::Sterilizer_Work_Order && !Is_No_Work_Order_Code(kind, code);
}

int Append_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks) {
    // A cycle offered again because its acknowledgement was lost: only the acknowledgement repeats.
    if (Holds_Download_Already(kind, code, blocks)) return Download_Already_Stored;
    const bool must_exist = Must_Exist_Before_Append(kind, code);
    // Its file holds only the last cycle of the code: replaced whole, so that a failure keeps the earlier one.
    const bool replace = Is_No_Work_Order_Code(kind, code);
    const auto Give_Up = [&] {
        Keep_Refused_Download(kind, code, blocks);
        return Report_Cycle_Not_Saved();
    };
    for (;;) {
        const auto path = Archive_File_Path(kind, code);
        if (!path) {
            if (Ask_Save_Again(QLatin1String(kBad_File_Name))) continue;
            return Give_Up();
        }
        QString target = *path;
        if (must_exist) {
            const auto found = Find_Archive_File(kind, code);
            if (!found) {
                if (Ask_Again(Get_Text(246) + QStringLiteral(": '") + *path + u'\'' + kLine_End + Get_Text(244)))
                    continue;
                return Give_Up();
            }
            target = *found;
        }
        // Scrambled afresh on every attempt: a retry builds the whole block again.
        QString error;
        const bool written = replace ? Write_File_Atomically(target, Encode_Blocks(blocks), error)
                                     : Append_Blocks(target, blocks, error);
        if (written) return Download_Stored;
        if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) error = Missing_Folder_Text(target);
        if (!Ask_Save_Again(error)) return Give_Up();
    }
}
