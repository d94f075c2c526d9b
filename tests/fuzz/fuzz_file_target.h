#pragma once
// The statistics and the searches read files by name: the fuzz input is written to one file in a
// folder of its own, made once per process.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The folder and the file `name` in it holding `bytes`; an empty path when they cannot be written.
inline QString Fuzz_Input_File(const QString& name, const uint8_t* data, size_t size, QString& folder) {
    static QTemporaryDir dir;
    if (!dir.isValid()) return {};
    folder = dir.path();
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    if (file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) return {};
    return path;
}
