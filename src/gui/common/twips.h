#pragma once
// Windows are laid out in twips (1440 per inch) and shown in pixels of the screen's logical dpi.

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

inline constexpr int kTwips_Per_Inch = 1440;

// The lines of a text as a window or a page shows them: CR LF, CR and LF each end a line.
QStringList Lines_Of(const QString& text);

// Logical dots per inch of the primary screen (96 when there is no screen).
double Screen_Dpi();

// Twips to pixels, rounded to the nearest pixel.
int To_Pixels(double twips);
// Twips to pixels, rounded up: a box sized so never cuts the text it was measured for.
int To_Pixels_Up(double twips);
// Pixels to twips.
int To_Twips(double pixels);

// Width of a text in twips in the given font, rounded up so that a box of that width holds it on
// one line; a text of several lines counts its widest line.
int Text_Width(const QFont& font, const QString& text);
// Height of a text in twips: its number of lines times the font's line height.
int Text_Height(const QFont& font, const QString& text);

// Places a control at a place and size given in twips (relative to its window's inner area).
void Set_Twips_Geometry(QWidget* control, int left, int top, int width, int height);

// Gives a window a fixed outer size in twips (border and title bar included, as far as the window
// system tells them; without decorations the inner size is the outer size).
void Set_Outer_Size(QWidget* window, int width, int height);
