#pragma once
// The message a later instance sends the running one: "VRDL", the body's size (32-bit, big-endian)
// and the body, its command line as a Qt data stream of a string list. It comes from another
// process, so every count in it is checked against the bytes that hold it before it is used.

#include <QByteArray>
#include <QStringList>

inline constexpr qint64 kMax_Hand_Over_Bytes = 64 * 1024;

enum class Hand_Over_Read {
    Incomplete,  // more bytes may still come
    Refused,     // not such a message, or broken: drop the sender
    Read,
};

QByteArray Encode_Hand_Over(const QStringList& arguments);

// Reads a message from the bytes received so far; `arguments` is set only when Read.
Hand_Over_Read Decode_Hand_Over(const QByteArray& data, QStringList& arguments);
