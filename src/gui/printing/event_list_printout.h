#pragma once
// The event list of a cycle printout: one text line after another, each at the same left edge,
// continued on as many pages as it needs. A line that would pass the printable bottom goes to the
// top of a new page; the list adds no page header, footer or number of its own.

#include <QString>
#include <QStringList>

class Print_Surface;

// Prints `lines` (a block split by Lines_Of) in the surface's current font, the first with its top at `top`, every line at
// `left` (page millimetres). When a line would pass page.Bottom() a new page is started and the
// list continues at its printable top. The position is left one line under the last line.
// false when the printer refused a page: the surface is failed then and the rest is not printed.
bool Print_Event_List(Print_Surface& page, const QStringList& lines, double top, double left);
