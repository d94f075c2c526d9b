/*
 * Opens both overview grids and one live window per sterilizer kind plus the first washer, keeping
 * guarded pointers to them. Report then turns every view still alive into text lines. A grid
 * becomes a header row and one row per table row, with cells joined by " | ". A live window
 * becomes its named labels, buttons and boxes, listed in screen order.
 */
#include "tools/headless/view_report.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "core/settings/machine_tables.h"
#include "gui/views/live_window.h"
#include "gui/views/overview_grid.h"
#include "gui/views/view_controls.h"
#include "gui/views/view_makers.h"

namespace {

// A missing header item or cell becomes an empty string, so every row keeps the same number of
// columns.
QStringList Grid_Lines(const Overview_Grid& grid) {
    QStringList lines{QStringLiteral("view %1 (%2)").arg(grid.objectName(), grid.windowTitle())};
    const QTableWidget& table = *grid.Macchine_Grid;
    QStringList headers;
    for (int c = 0; c < table.columnCount(); ++c)
        headers << (table.horizontalHeaderItem(c) ? table.horizontalHeaderItem(c)->text() : QString());
    lines << QStringLiteral("  ") + headers.join(QStringLiteral(" | "));
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c) cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        lines << QStringLiteral("  ") + cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// Every named label and read-only box that shows a text or a picture, top to bottom and left to
// right; the commands are the same in every window.
QStringList Live_Window_Lines(const Live_Window& window) {
    QStringList lines{QStringLiteral("view %1 (%2)").arg(window.objectName(), window.windowTitle())};
    QList<QWidget*> shown;
    // A control is kept only if it has a name, is not a "_Command" control, has not been
    // explicitly hidden, and is a label, a button or a line edit.
    for (QWidget* control : window.findChildren<QWidget*>())
        if (!control->objectName().isEmpty() && !control->objectName().endsWith(QLatin1String("_Command")) &&
            !control->isHidden() &&
            (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)))
            shown << control;
    // Sorts by position in window coordinates, top to bottom and then left to right. Controls at
    // the same point keep their findChildren order.
    std::stable_sort(shown.begin(), shown.end(), [&](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(&window, QPoint());
        const QPoint pb = b->mapTo(&window, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (const QWidget* control : shown) {
        QString text;
        // A label shows its text followed by any picture tag in brackets, so a label that holds
        // only a picture is still listed.
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            text = label->text().simplified();
            if (const QString picture = Picture_Tag(label); !picture.isEmpty()) text += QStringLiteral(" [%1]").arg(picture);
        } else if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
            text = box->text().simplified();
        } else {
            // The cast is sound because the filter above admitted only labels, line edits and
            // buttons.
            text = static_cast<const QAbstractButton*>(control)->text().simplified();
        }
        // Controls whose text is blank are skipped.
        if (!text.trimmed().isEmpty()) lines << QStringLiteral("  %1: %2").arg(control->objectName(), text.trimmed());
    }
    return lines;
}

}  // namespace

// Opens views in this order: the grids, then the sterilizer live windows, then the first washer.
// Each view that opens is added to views_ and given a line.
QStringList Opened_Views::Open() {
    QStringList lines;
    for (const Machine_Family family : {Machine_Family::Sterilizers, Machine_Family::Washers})
        if (QWidget* grid = Show_Overview_Grid(family)) {
            views_ << grid;
            lines << QStringLiteral("views: opened %1").arg(grid->objectName());
        }
    // The first machine of each kind.
    QList<int> kinds_seen;
    // Sterilizers are numbered from 1, and unlinked ones are skipped. With kinds A, A and B,
    // sterilizers 1 and 3 are opened.
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        const int kind = Sterilizers[i].Kind;
        if (kind == Kind_Unlinked || kinds_seen.contains(kind)) continue;
        kinds_seen << kind;
        if (QWidget* window = Open_Live_Window(u'S', i, false)) {
            views_ << window;
            lines << QStringLiteral("views: opened the live window of %1").arg(Sterilizers[i].Name);
        }
    }
    if (Washer_Count >= 1)
        if (QWidget* window = Open_Live_Window(u'L', 1, false)) {
            views_ << window;
            lines << QStringLiteral("views: opened the live window of %1").arg(Washers[1].Name);
        }
    return lines;
}

QStringList Opened_Views::Report() const {
    QStringList lines;
    // A QPointer turns null once its view is destroyed, so closed views are skipped.
    for (const QPointer<QWidget>& view : views_) {
        if (!view) continue;
        // A view that is neither a grid nor a live window gives no lines.
        if (const auto* grid = qobject_cast<const Overview_Grid*>(view.data())) lines << Grid_Lines(*grid);
        if (const auto* window = qobject_cast<const Live_Window*>(view.data())) lines << Live_Window_Lines(*window);
    }
    return lines;
}
