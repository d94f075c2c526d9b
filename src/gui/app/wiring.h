#pragma once

// Puts the program together: installs the windows' prompts and fills the main window's hooks with the
// parts that provide them.
void Wire_Program();

// The controller links' part alone: the main window serves the polling, and the start-up, the
// polling timer and the shutdown reach the link opening, the scheduler and the link closing.
void Wire_Links();

// The file viewers' part alone: the main window's file commands and the cycle files handed to it
// reach the viewers through the one opener, and each viewer's window is made by its registered maker.
void Wire_Viewers();
