#include "core/archive/archive_writer.h"

#include <QFile>
#include <QFileInfo>

#include "core/archive/scrambler.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/prompts.h"
#include "core/common/strings.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {

const QString kLine_End = QStringLiteral("\r\n");

// One synced append; a failure leaves the file as it was, and removes it when this append made it.
bool Append_Bytes(const QString& path, const QByteArray& bytes, QString& error) {
    const bool existed = QFileInfo::exists(path);
    if (!Append_To_File(path, bytes, error)) {
        if (!existed && QFileInfo(path).size() == 0) QFile::remove(path);
        return false;
    }
    // A file created by the append needs its folder entry on disk too, or a crash can lose it whole.
    QString ignored;
    if (!existed) Sync_Folder_Of(path, ignored);
    return true;
}

bool Ask_Again(const QString& question) { return Ask_Yes_No(question, Icon_Critical, false); }

bool Ask_Save_Again(const QString& failure) { return Ask_Save_Data_Again(failure); }

}  // namespace

bool Ask_Save_Data_Again(const QString& failure) {
    return Ask_Again(Get_Text(351) + QStringLiteral(": ") + failure + kLine_End + Get_Text(244));
}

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
    const bool must_exist = Must_Exist_Before_Append(kind, code);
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
        if (Append_Blocks(target, blocks, error)) return 0;
        if (!Ask_Save_Again(error)) return Give_Up();
    }
}
