/*
 * Reads a golden file under the test data's downloads folder as UTF-8 lines; one final newline is
 * dropped, so there is no trailing empty line.
 */
#include "support/golden_files.h"

#include <QFile>

#include <gtest/gtest.h>

QStringList Read_Golden_Lines(const QString& name) {
    QFile file(QStringLiteral(VORANDEL_TEST_DATA "/downloads/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no golden file " << file.fileName().toStdString();
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n')) text.chop(1);
    return text.split(u'\n');
}
