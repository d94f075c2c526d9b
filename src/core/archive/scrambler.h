#pragma once
// The reversible line scrambler through which every non-empty archive line is written and read.
// Other software reads and writes the same files, so the transformation is fixed byte for byte:
// the first stored byte is the line's key k (32 to 128), every plain byte c follows as c + k,
// wrapped back by 224 when it passes 255. Every stored byte is 32 or more, so a stored line never
// holds CR, LF, NUL or the end-of-file byte 26, whatever it says.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

inline constexpr int kMin_Scramble_Key = 32;
inline constexpr int kMax_Scramble_Key = 128;

// The stored form of one line (without its line end), with a key drawn from the key source; an
// empty line stays empty and draws no key.
QByteArray Scramble_Line(const QByteArray& plain);

// The same with a given key (32 to 128; a key outside is brought to the nearer end).
QByteArray Scramble_Line(const QByteArray& plain, int key);

// The plain form of one stored line (without its line end). An empty line and a line of one byte
// give an empty line. Plain bytes 32 to 255 come back unchanged; a plain byte c below 32 comes back
// as c + 224. Bytes the scrambler never writes still give a byte (taken modulo 256).
QByteArray Unscramble_Line(QByteArrayView stored);

// The plain byte of one stored byte of a line whose key (its first stored byte) is `key`. A plain
// byte depends on nothing else, so a reader can unscramble just the bytes it tests.
inline char Unscramble_Byte(unsigned char stored, int key) {
    int c = stored - key;
    if (c < 32) c += 224;
    return static_cast<char>(c & 0xFF);
}

// The same into `plain`, whose storage is reused from line to line.
void Unscramble_Line_Into(QByteArrayView stored, QByteArray& plain);

// The first `count` plain bytes of a stored line (fewer when the line is shorter).
QByteArray Unscramble_Prefix(QByteArrayView stored, qsizetype count);

// The key for a uniform draw r in [0, 1): 32 + r x 96 rounded half to even, so 32 and 128 come up
// half as often as the keys between them.
int Scramble_Key_From_Random(double r);

// Where the keys come from: by default a uniform pseudo-random draw per line. Tests fix it.
using Scramble_Key_Source = std::function<int()>;
void Set_Scramble_Key_Source(Scramble_Key_Source source);

// Back to random keys.
void Reset_Scrambler();
