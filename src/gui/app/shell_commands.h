#pragma once
// The main window's commands that open other windows.

#include <QString>
#include <functional>

#include "core/settings/command_line.h"

// Shows the shared child window of that name, bringing it to the front when it is already open.
void Show_Shared_Window(const QString& name);

// A drop-down entry of toolbar buttons 1 and 2: key "S" or "L" and the machine's index.
void Open_Machine_Window(const QString& key);

enum class File_Command { Sterilizer_Cycle, Washer_Cycle, Work_Order_File };

// Lets the operator choose an existing file in the archive folder and shows it; cancelling does nothing.
void Choose_And_Show_File(File_Command command);

// The file chooser: filter in the dialog's form, initial folder; "" when cancelled. Replaceable for tests.
using File_Chooser = std::function<QString(const QString& filter, const QString& folder)>;
void Set_File_Chooser(File_Chooser chooser);

// Opens the cycle files named on a command line, the sterilizer one first. With `replace`, every
// open cycle viewer is closed before each file is opened (a hand-over from a later instance).
void Open_Cycle_Files(const Cycle_Files& files, bool replace);
