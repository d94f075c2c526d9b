#include "core/common/native_paths.h"

namespace {

constexpr char16_t kEscape_Base = 0xDC00;

bool Is_Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when it is not one.
int Sequence_At(QByteArrayView bytes, qsizetype at, char32_t& code) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if (!Is_Continuation(byte(at + i))) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool Is_Valid_Utf8(QByteArrayView bytes) {
    char32_t code = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = Sequence_At(bytes, i, code);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

QString Path_Text(QByteArrayView native) {
    if (Is_Valid_Utf8(native)) return QString::fromUtf8(native);
    QString text;
    text.reserve(native.size());
    char32_t code = 0;
    for (qsizetype i = 0; i < native.size();) {
        const int length = Sequence_At(native, i, code);
        if (length == 0) {
            text.append(QChar(char16_t(kEscape_Base + static_cast<unsigned char>(native[i]))));
            ++i;
            continue;
        }
        text.append(QString::fromUcs4(&code, 1));
        i += length;
    }
    return text;
}

QByteArray Native_Path(const QString& text) {
    QByteArray native;
    native.reserve(text.size());
    qsizetype run = 0;  // start of the plain text not yet encoded
    const auto flush = [&](qsizetype end) {
        if (end > run) native.append(QStringView(text).sliced(run, end - run).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // An escaped byte is a low surrogate standing alone.
        const bool lone_low = unit >= kEscape_Base + 0x80 && unit <= kEscape_Base + 0xFF &&
                              (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
        if (!lone_low) continue;
        flush(i);
        native.append(static_cast<char>(unit - kEscape_Base));
        run = i + 1;
    }
    flush(text.size());
    return native;
}
