/*
 * Implements the line scrambler. A replaceable, function-local static key source supplies one key
 * per line, by default from Random_Key. Scrambling writes the key byte and then each shifted byte.
 * Unscrambling reads the key from the first stored byte and maps every later byte through
 * Unscramble_Byte, into a new array, into a reused buffer, or for a prefix only.
 */
#include "core/archive/scrambler.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

int Random_Key() { return Scramble_Key_From_Random(QRandomGenerator::global()->generateDouble()); }

Scramble_Key_Source& Key_Source() {
    // A function-local static, so it is built on first use.
    static Scramble_Key_Source source = Random_Key;
    return source;
}

}  // namespace

// Rounding half to even by hand: scaled 0.5 stays at 0 (key 32), scaled 1.5 goes to 2 (key 34),
// and r = 0.5 gives 48, so key 80. The clamp also covers r outside [0, 1).
int Scramble_Key_From_Random(double r) {
    const double scaled = r * 96;
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
    return std::clamp(kMin_Scramble_Key + static_cast<int>(whole), kMin_Scramble_Key, kMax_Scramble_Key);
}

QByteArray Scramble_Line(const QByteArray& plain) {
    if (plain.isEmpty()) return plain;
    return Scramble_Line(plain, Key_Source()());
}

QByteArray Scramble_Line(const QByteArray& plain, int key) {
    if (plain.isEmpty()) return plain;
    const int k = std::clamp(key, kMin_Scramble_Key, kMax_Scramble_Key);
    QByteArray stored;
    stored.reserve(plain.size() + 1);
    stored.append(static_cast<char>(k));
    for (char c : plain) {
        // With k = 100 the byte 200 gives 300, wrapped to 76; the largest possible sum, 255 + 128,
        // wraps to 159, so a stored byte is never below 32.
        int s = static_cast<unsigned char>(c) + k;
        if (s > 255) s -= 224;
        stored.append(static_cast<char>(s));
    }
    return stored;
}

QByteArray Unscramble_Line(QByteArrayView stored) { return Unscramble_Prefix(stored, stored.size()); }

void Unscramble_Line_Into(QByteArrayView stored, QByteArray& plain) {
    if (stored.size() <= 1) {
        plain.resize(0);
        return;
    }
    // The key byte is taken as stored, with no range check.
    const int k = static_cast<unsigned char>(stored[0]);
    plain.resize(stored.size() - 1);
    char* out = plain.data();
    for (qsizetype i = 1; i < stored.size(); ++i) *out++ = Unscramble_Byte(static_cast<unsigned char>(stored[i]), k);
}

QByteArray Unscramble_Prefix(QByteArrayView stored, qsizetype count) {
    if (stored.size() <= 1 || count <= 0) return QByteArray();
    const int k = static_cast<unsigned char>(stored[0]);
    // A count beyond the line is cut to the stored length less the key byte.
    const qsizetype n = std::min(count, stored.size() - 1);
    QByteArray plain(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) plain[i] = Unscramble_Byte(static_cast<unsigned char>(stored[i + 1]), k);
    return plain;
}

void Set_Scramble_Key_Source(Scramble_Key_Source source) {
    // An empty function restores random keys instead of being installed.
    Key_Source() = source ? std::move(source) : Scramble_Key_Source(Random_Key);
}

void Reset_Scrambler() { Key_Source() = Random_Key; }
