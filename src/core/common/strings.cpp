/*
 * Small copies of the given text with characters dropped, replaced or trimmed.
 */
#include "core/common/strings.h"

QString Comma_To_Dot(const QString& text) {
    QString out = text;
    out.replace(u',', u'.');
    return out;
}

QString Strip_Blanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != QChar(0)) out.append(c);
    return out;
}

QString Strip_Ampersands(const QString& text) {
    QString out = text;
    out.remove(u'&');
    return out;
}

QString Trim_Blanks(const QString& text) {
    // Only spaces are trimmed and tabs stay: "  a b " gives "a b".
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}
