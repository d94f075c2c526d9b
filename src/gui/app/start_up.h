#pragma once
// The program's start-up, from the command line to the polling of the machines.

#include <QStringList>

class Main;
class Instance_Link;

// Runs the start-up on the main window. `arguments` excludes the program's own path; `program_dir`
// is the installation folder (App_Dir). Returns true when the program goes on running; false when it
// ends (a later instance that handed over, or settings that could not be read), in which case the
// main window's deferred end is armed with the exit status.
bool Start_Up(Main& main, const QStringList& arguments, const QString& program_dir, Instance_Link& link);
