#pragma once
// The pictures of the main window's five toolbar buttons, drawn here so that each says what its
// button does: 1 the sterilizers (an autoclave with steam), 2 the washers (a washer with water
// behind its glass door), 3 nothing (the button has no command: a plain divider), 4 the sterilizer
// statistics and 5 the washer statistics (a bar chart marked with steam or a water drop).

#include <QIcon>
#include <QPixmap>

// The icon of toolbar button `button` (1 to 5); an empty icon for any other number.
QIcon Toolbar_Picture(int button);

// The same picture as one pixmap of `size` pixels square.
QPixmap Toolbar_Pixmap(int button, int size);
