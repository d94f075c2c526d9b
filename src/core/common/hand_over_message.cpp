#include "core/common/hand_over_message.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

constexpr char kMagic[] = "VRDL";
constexpr qsizetype kHeader_Bytes = 8;
constexpr qsizetype kCount_Bytes = 4;
constexpr qsizetype kMin_String_Bytes = 4;  // its length, even when empty or null

}  // namespace

QByteArray Encode_Hand_Over(const QStringList& arguments) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << arguments;
    QByteArray message(kMagic);
    QDataStream header(&message, QIODevice::Append);
    header << static_cast<quint32>(body.size());
    return message + body;
}

Hand_Over_Read Decode_Hand_Over(const QByteArray& data, QStringList& arguments) {
    if (data.size() < kHeader_Bytes) return QByteArray(kMagic).startsWith(data.left(4)) ? Hand_Over_Read::Incomplete
                                                                                         : Hand_Over_Read::Refused;
    if (!data.startsWith(kMagic)) return Hand_Over_Read::Refused;
    const quint32 size = qFromBigEndian<quint32>(data.constData() + 4);
    if (size > kMax_Hand_Over_Bytes || size < kCount_Bytes) return Hand_Over_Read::Refused;
    if (data.size() < kHeader_Bytes + static_cast<qsizetype>(size)) return Hand_Over_Read::Incomplete;

    // The list is read string by string: a count the body cannot hold would have the stream
    // reserve room for it first.
    const QByteArray body = data.mid(kHeader_Bytes, size);
    const quint32 count = qFromBigEndian<quint32>(body.constData());
    if (count > static_cast<quint32>((body.size() - kCount_Bytes) / kMin_String_Bytes)) return Hand_Over_Read::Refused;
    QDataStream in(body);
    in.skipRawData(kCount_Bytes);
    QStringList read;
    read.reserve(count);
    for (quint32 k = 0; k < count; ++k) {
        QString argument;
        in >> argument;
        if (in.status() != QDataStream::Ok) return Hand_Over_Read::Refused;
        read.append(argument);
    }
    if (!in.atEnd()) return Hand_Over_Read::Refused;
    arguments = read;
    return Hand_Over_Read::Read;
}
