/*
 * Serves the program's UNC reads from local test folders, keyed by the address part of the path.
 * Each connection and each read attempt is counted into the current poll's use, which Begin_Poll
 * clears. An address never added, or one marked down, answers as unreachable.
 */
#include "core/links/qd_roads/road_share.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {
constexpr int kNetwork_Unreachable = 53;
}

QString Road_Share::Address_Of(const QString& unc_path) const {
    // "\\127.0.0.2\Data[\name]"
    const QStringList parts = unc_path.mid(2).split(u'\\');
    return parts.value(0);
}

int Road_Share::Connect(const QString& unc_path, const QString&, const QString&) {
    ++use_.Connections;
    const QString address = Address_Of(unc_path);
    // The connection is counted even when it fails. An unknown or down address returns 53, and any
    // other returns 0.
    return !folders_.contains(address) || down_.contains(address) ? kNetwork_Unreachable : 0;
}

bool Road_Share::Read_File(const QString& unc_path, QByteArray& bytes, QString& error) {
    const QString name = unc_path.section(u'\\', -1);
    if (Read_Hook) Read_Hook(name);  // a kill here: the file was never opened
    (name.startsWith(QLatin1String("AI"), Qt::CaseInsensitive) ? use_.Samples : use_.Reports).append(name);
    const QString address = Address_Of(unc_path);
    if (!folders_.contains(address) || down_.contains(address)) {
        error = QStringLiteral("The network path was not found.");
        return false;
    }
    QFile file(folders_[address] + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // EACCES when the file exists but won't open, ENOENT otherwise.
        error = QString::fromLocal8Bit(std::strerror(QFileInfo::exists(file.fileName()) ? EACCES : ENOENT));
        return false;
    }
    bytes = file.readAll();
    return true;
}
