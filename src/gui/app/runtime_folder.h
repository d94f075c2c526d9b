#pragma once
// Qt keeps its runtime files in XDG_RUNTIME_DIR. Without one (a root shell, a cron job, a service
// without a login session) Qt would make /tmp/runtime-<user> and leave it behind.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Before the application is made: with no usable XDG_RUNTIME_DIR, points it at the user's own
// runtime folder of the login manager (/run/user/<uid>) when there is one, else at a folder of the
// program's own in the user's cache folder, made private. Leaves it unset when neither can be had.
void Use_Own_Runtime_Folder();

// Whether `path` is a folder (not a link to one) of this user that nobody else may enter.
bool Is_Private_Folder(const QByteArray& path);

// The folder where this copy listens for a later copy's command line: its private runtime folder
// (XDG_RUNTIME_DIR, else the login manager's runtime folder of this user), or, without one, a
// folder named after the user's id in the system's temporary folder, made private when missing.
// Only a private folder of this user is named; "" when none can be had. A later copy finds the
// socket through the process that holds the folder's lock, not through this name, so that copies
// started with different runtime folders still meet.
QString Own_Socket_Folder();
