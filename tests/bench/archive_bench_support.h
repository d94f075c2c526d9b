#pragma once
// What the benchmarks over a whole generated archive share: the archive, kept between runs, its
// files, and the read floor every such benchmark is measured against.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "tools/archive_gen/archive_generator.h"

namespace bench {

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A generated archive of `files` cycle files in `dir`/archive, kept between runs: its stamp names
// what made it. false with a message on the error stream when it cannot be written.
inline bool Prepare_Archive(const QString& dir, int64_t files, int sub_folders) {
    const QString stamp_path = dir + QStringLiteral("/generated.txt");
    const QByteArray stamp = QByteArray::number(static_cast<qlonglong>(files)) + " files, " +
                             QByteArray::number(sub_folders) + " folders, seed 20261214\n";
    QFile stamp_file(stamp_path);
    if (stamp_file.open(QIODevice::ReadOnly) && stamp_file.readAll() == stamp) return true;
    stamp_file.close();
    QDir(dir + QStringLiteral("/archive")).removeRecursively();
    std::printf("generating %lld cycle files in %s ...\n", static_cast<long long>(files), qPrintable(dir));
    std::fflush(stdout);
    Archive_Generator_Options options;
    options.App_Dir = dir;
    options.Files = files;
    options.Sub_Folders = sub_folders;
    Generated_Archive generated;
    QString error;
    if (!Generate_Archive(options, generated, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QFile out(stamp_path);
    return out.open(QIODevice::WriteOnly) && out.write(stamp) == stamp.size();
}

// The files below `folder` whose names match one of `name_filters` (all files when empty).
inline std::vector<QByteArray> Archive_Files(const QString& folder, const QStringList& name_filters = {}) {
    std::vector<QByteArray> files;
    QDirIterator it(folder, name_filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.push_back(QFile::encodeName(it.next()));
    std::sort(files.begin(), files.end());
    return files;
}

// The read floor: every file read once with plain read() calls into one buffer and its lines
// split (memchr for each line end), as any reader of the whole archive must at least do. Seconds;
// `lines` gets the number of lines met.
inline double Read_Floor_Seconds(const std::vector<QByteArray>& files, int64_t& lines) {
    static std::vector<char> buffer(256 * 1024);
    lines = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& path : files) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            const char* at = buffer.data();
            const char* end = at + got;
            while (const auto* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) {
                ++lines;
                at = lf + 1;
            }
        }
        ::close(fd);
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace bench
