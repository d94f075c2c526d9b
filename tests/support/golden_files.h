#pragma once
// The golden download files of tests/data/downloads: plain lines, as the downloads write them
// before scrambling.

#include <QString>
#include <QStringList>

// The lines of a golden file; a missing file fails the test and gives none.
QStringList Read_Golden_Lines(const QString& name);
