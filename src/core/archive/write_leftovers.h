#pragma once
// What a stop in the middle of a whole-file replace leaves behind: the hidden temporary file it was
// writing. Removed at the start of the copy that holds the installation folder, from every folder
// the program replaces files in.

// Removes the leftover temporary files (only the names the program gives them, only those no
// writer holds) from the installation folder, the archive folder, UNSAVED, and the network-attached
// sterilizers' folder and its machine folders, once the settings are loaded. How many went.
int Remove_Write_Leftovers();
