#pragma once

// Puts the program together: installs the windows' prompts and fills the main window's hooks with the
// parts that provide them.
void Wire_Program();

// The controller links' part alone: the main window serves the polling, and the start-up, the
// polling timer and the shutdown reach the link opening, the scheduler and the link closing.
void Wire_Links();
