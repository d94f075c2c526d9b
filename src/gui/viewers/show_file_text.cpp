#include "gui/viewers/show_file_text.h"

#include <algorithm>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/numbers.h"
#include "core/common/text_file.h"

QList<QByteArray> Take_Complete_Lines(QByteArray& pending, const QByteArray& piece) {
    if (piece.isEmpty()) {
        QList<QByteArray> lines = Split_Lines(pending);
        pending.clear();
        return lines;
    }
    // Only the new bytes (and a CR held back from the last piece) can hold the last line end.
    const qsizetype first_new = std::max<qsizetype>(0, pending.size() - 1);
    pending += piece;
    qsizetype cut = pending.size() - 1;
    if (pending[cut] == '\r') --cut;
    while (cut >= first_new && pending[cut] != '\n' && pending[cut] != '\r') --cut;
    if (cut < first_new) return {};
    QList<QByteArray> lines = Split_Lines(pending.left(cut + 1));
    pending.remove(0, cut + 1);
    return lines;
}

std::optional<int> Read_Percent(qint64 characters, qint64 file_length) {
    if (file_length <= 0) return std::nullopt;
    const std::optional<int16_t> percent = To_Integer(static_cast<double>(characters) / file_length * 100.0);
    if (!percent || *percent < 0 || *percent > 100) return std::nullopt;
    return *percent;
}

bool Show_File_Text::Add_Stored_Line(const QByteArray& stored) {
    characters_ += stored.size() + 2;
    ++lines_;
    buffer_ += From_Ansi(Unscramble_Line(stored));
    buffer_ += u'\n';
    return lines_ % kShow_File_Block_Lines == 0;
}

QString Show_File_Text::Take_Block() {
    QString block;
    block.swap(buffer_);
    return block;
}

Text_Match Find_First(const QString& text, const QString& wanted) { return Find_Next(text, wanted, -1); }

Text_Match Find_Next(const QString& text, const QString& wanted, qsizetype selection_start) {
    Text_Match match;
    const qsizetype from = selection_start + 1;
    if (wanted.isEmpty() || from < 0 || from > text.size()) return match;
    const qsizetype at = text.indexOf(wanted, from, Qt::CaseInsensitive);
    if (at < 0) return match;
    match.Start = at;
    match.Length = wanted.size();
    return match;
}

QString Cycle_Viewer_For(const QString& filename) {
    if (filename.endsWith(QLatin1String("VRK")) || filename.endsWith(QLatin1String("QD")))
        return QStringLiteral("Graph");
    if (filename.endsWith(QLatin1String("LAV"))) return QStringLiteral("Washing_Graph");
    return QString();
}
