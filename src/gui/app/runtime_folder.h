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

// The folders where this user's copies of the program listen for a later copy's command line, the
// one a copy listens in first: the login manager's runtime folder of this user when there is one,
// and a folder named after the user's id in the system's temporary folder (made private when
// missing). Only private folders of this user are named. Taken from the user's id alone, never
// from the environment or a file, so that every copy of this user finds the others, however
// started, and no other account can put a socket where they look.
QStringList Own_Socket_Folders();
