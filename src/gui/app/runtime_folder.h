#pragma once
// Qt keeps its runtime files (and the program its instance socket) in XDG_RUNTIME_DIR. Without one
// (a root shell, a cron job, a service without a login session) Qt would make /tmp/runtime-<user>
// and leave it behind.

// Before the application is made: with no usable XDG_RUNTIME_DIR, points it at the user's own
// runtime folder of the login manager (/run/user/<uid>) when there is one, else at a folder of the
// program's own in the user's cache folder, made private. Leaves it unset when neither can be had.
void Use_Own_Runtime_Folder();
