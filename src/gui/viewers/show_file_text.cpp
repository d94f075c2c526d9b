/*
 * Two helpers for the file viewer: a read position as a percentage of the file's length, nothing
 * when the length is zero or less or the result falls outside 0 to 100, and the cycle viewer a
 * file name's ending calls for.
 */
#include "gui/viewers/show_file_text.h"

#include "core/common/numbers.h"

std::optional<int> Read_Percent(qint64 characters, qint64 file_length) {
    if (file_length <= 0) return std::nullopt;
    const std::optional<int16_t> percent = To_Integer(static_cast<double>(characters) / file_length * 100.0);
    if (!percent || *percent < 0 || *percent > 100) return std::nullopt;
    return *percent;
}

QString Cycle_Viewer_For(const QString& filename) {
    if (filename.endsWith(QLatin1String("VRK")) || filename.endsWith(QLatin1String("QD")))
        return QStringLiteral("Graph");
    if (filename.endsWith(QLatin1String("LAV"))) return QStringLiteral("Washing_Graph");
    return QString();
}
