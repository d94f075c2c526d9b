#include "gui/printing/event_list_printout.h"

#include "gui/printing/print_surface.h"

bool Print_Event_List(Print_Surface& page, const QStringList& lines, double top, double left) {
    const double line_height = page.Text_Height(QStringLiteral("I"));
    page.CurrentY = top;
    for (const QString& line : lines) {
        // A line on a fresh page is printed even when taller than the page: nothing is dropped.
        if (page.CurrentY + line_height > page.Bottom() && page.CurrentY > page.Top_Offset) {
            if (!page.New_Page()) return false;
        }
        if (page.Failed()) return false;
        page.CurrentX = left;
        page.Print(line);
    }
    page.CurrentX = left;
    return !page.Failed();
}
