#pragma once
// The operator's round of the whole program, once, as a person would take it after a few minutes
// of the plant: the sterilizer grid in the main window, a live window of each kind, the newest
// archived sterilizer and washer cycles in their viewers (as the file commands open them), a
// statistics run of each family with its results view, and a work-order search. Each window is
// pictured into a folder once it has finished loading; the lines say what was pictured.

#include <QString>
#include <QStringList>

class QWidget;

// `main` is the main window; the pictures go into `folder` as "NN-what.png".
QStringList Take_Window_Tour(QWidget& main, const QString& folder);

// The archive's newest file with the extension (".VRK", ".LAV"), searched in `folder` and its
// sub-folders; empty when there is none.
QString Newest_Archived_File(const QString& folder, const QString& extension);
