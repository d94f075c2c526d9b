#include "core/common/code_page.h"

#include <array>
#include <optional>

namespace {

// 0x80..0x9F; the undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Ansi_Char(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

QString From_Ansi(QByteArrayView bytes) {
    // Latin-1 but for 0x80..0x9F: Qt's bulk conversion, then those few mended.
    QString out = QString::fromLatin1(bytes);
    char16_t* chars = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < out.size(); ++i)
        if (static_cast<char16_t>(chars[i] - 0x80) < 0x20) chars[i] = kHigh[chars[i] - 0x80];
    return out;
}

namespace {

// The byte of a character the code page holds, or nothing.
std::optional<char> Ansi_Byte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < static_cast<int>(kHigh.size()); ++i)
        if (kHigh[i] == u) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

}  // namespace

QByteArray To_Ansi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        if (const auto byte = Ansi_Byte(qc.unicode())) {
            out.append(*byte);
            continue;
        }
        // As Windows writes such a character: its letter without the accent ("ő" gives "o"), when the
        // code page holds that letter.
        const QString decomposed = QString(qc).normalized(QString::NormalizationForm_D);
        const auto base = decomposed.size() > 1 ? Ansi_Byte(decomposed[0].unicode()) : std::nullopt;
        out.append(base ? *base : '?');
    }
    return out;
}
