#pragma once

// Puts the program together: installs the windows' prompts and fills the main window's hooks with the
// parts that provide them.
void Wire_Program();
