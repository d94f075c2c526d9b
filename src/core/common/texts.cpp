/*
 * Loads the numbered table once, on the first lookup, from the built-in ":/texts.tsv" resource.
 * Get_Text reads the global Language at each call, so changing Language changes every later
 * lookup.
 */
#include "core/common/texts.h"

#include <QFile>
#include <QHash>

#include <cmath>

#include "core/common/text_file.h"

uint8_t Language = 0;

namespace {

// A backslash takes the next character literally, except n and t, which become newline and tab. A
// backslash at the cell's end is kept as it is.
QString Unescape(const QByteArray& cell) {
    const QString text = QString::fromUtf8(cell);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out.append(next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next);
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

// identifier -> text, read once from the built-in table (number, it, en, fr, hu, nl).
const QHash<int, QString>& Table() {
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        QFile file(QStringLiteral(":/texts.tsv"));
        // A resource that fails to open leaves the table empty, and every lookup then gives "".
        if (!file.open(QIODevice::ReadOnly)) return t;
        const QList<QByteArray> lines = Split_Lines(file.readAll());
        // Row 0 is the header. A short row leaves its later languages absent, so those lookups
        // give "".
        for (qsizetype row = 1; row < lines.size(); ++row) {
            const QList<QByteArray> cells = lines[row].split('\t');
            if (cells.size() < 2) continue;
            bool ok = false;
            const double n = cells[0].toDouble(&ok);
            if (!ok) continue;
            for (int language = 0; language < kLanguage_Count && language + 1 < cells.size(); ++language)
                t.insert(Text_Identifier(n, language), Unescape(cells[language + 1]));
        }
        return t;
    }();
    return table;
}

}  // namespace

int Text_Identifier(double n, int language) {
    const double whole = std::floor(n);
    int id = static_cast<int>(whole) * 10 + language;
    // Languages take 0 to 4 and the half block takes 5 to 9, so the ids never collide: 647.5 in
    // language 1 gives 6470 + 1 + 5 = 6476.
    if (n - whole != 0) id += 5;
    return id;
}

QString Get_Text_In(double n, int language) { return Table().value(Text_Identifier(n, language)); }

QString Get_Text(double n) { return Get_Text_In(n, Language); }

void Reset_Texts() { Language = 0; }
