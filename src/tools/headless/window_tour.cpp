/*
 * Walks through the program's windows, saving a numbered PNG of each into the folder and
 * collecting one text line per step. The order is: the main window with the sterilizer grid, the
 * washer grid, the live windows, the two viewers on the newest archived files, both statistics
 * forms (found, results and alarms tab), the work-order search and the file viewer it opens, and
 * finally the main window again. Windows are made through the hooks' window makers or found by
 * name among visible widgets. A window that cannot be had is noted, and the tour goes on.
 */
#include "tools/headless/window_tour.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabBar>
#include <QWidget>

#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "gui/app/shell_hooks.h"
#include "gui/stats/archive_search_forms.h"
#include "gui/stats/statistics_form.h"
#include "gui/viewers/file_viewer_opener.h"
#include "gui/views/view_makers.h"

namespace {

class Tour {
public:
    // Creates the picture folder, including any missing parents.
    Tour(QWidget& main, const QString& folder) : main_(main), folder_(folder) { QDir().mkpath(folder); }

    void Picture(QWidget* window, const QString& what) {
        if (!window) {
            lines_ << QStringLiteral("tour: %1: no window").arg(what);
            return;
        }
        // Painted as it stands now: every pending layout and repaint first.
        QApplication::processEvents();
        // The counter is padded to two digits, so the third picture, "washer-grid", becomes
        // "03-washer-grid.png". The counter advances even when the save fails.
        const QString path = QDir(folder_).filePath(QStringLiteral("%1-%2.png").arg(++count_, 2, 10, QChar(u'0')).arg(what));
        const bool saved = window->grab().save(path, "PNG");
        // Each step's line names the window, its title and its path, and says whether the picture
        // was saved.
        lines_ << QStringLiteral("tour: %1 (%2): %3 %4")
                      .arg(what, window->windowTitle(), path, saved ? QStringLiteral("saved") : QStringLiteral("NOT SAVED"));
    }
    QWidget& Main() { return main_; }
    void Note(const QString& line) { lines_ << QStringLiteral("tour: ") + line; }
    QStringList Lines() const { return lines_; }

private:
    QWidget& main_;
    QString folder_;
    QStringList lines_;
    int count_ = 0;
};

// The shown top-level or child window of that object name (the viewers find theirs the same way).
QWidget* Shown_Window(const QString& name) {
    // Returns the first visible widget with that object name, whether it is top-level or a child.
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name && widget->isVisible()) return widget;
    return nullptr;
}

QWidget* Made_Window(const char* name) {
    const auto maker = Hooks().Window_Makers.find(QString::fromLatin1(name));
    // Gives null when no maker is registered under that name or the registered maker is empty.
    return maker == Hooks().Window_Makers.end() || !maker->second ? nullptr : maker->second();
}

void Live_Windows(Tour& tour) {
    QList<int> kinds_seen;
    for (int i = 1; i <= Sterilizer_Count; ++i) {
        const int kind = Sterilizers[i].Kind;
        if (kind == Kind_Unlinked || kinds_seen.contains(kind)) continue;
        kinds_seen << kind;
        // Runs of spaces in the name collapse to single spaces, which then become dashes, so the
        // name fits in a file name.
        tour.Picture(Open_Live_Window(u'S', i, true), QStringLiteral("live-") + Sterilizers[i].Name.simplified().replace(u' ', u'-'));
    }
    if (Washer_Count >= 1)
        tour.Picture(Open_Live_Window(u'L', 1, true), QStringLiteral("live-") + Washers[1].Name.simplified().replace(u' ', u'-'));
}

void Viewer(Tour& tour, const QString& viewer, const QString& extension) {
    // Finds the newest file with this extension anywhere under the work-order folder.
    const QString file = Newest_Archived_File(Commesse_Directory, extension);
    if (file.isEmpty()) {
        tour.Note(QStringLiteral("no %1 file archived for %2").arg(extension, viewer));
        return;
    }
    tour.Note(QStringLiteral("%1 opens %2").arg(viewer, file));
    // Without an opener hook, the picture step only finds the viewer if it is already shown, and
    // otherwise notes "no window".
    if (Hooks().Open_File_Viewer) Hooks().Open_File_Viewer(viewer, file, true);
    tour.Picture(Shown_Window(viewer), viewer);
}

void Statistics(Tour& tour, const char* name, const QString& what) {
    auto* form = qobject_cast<Statistics_Form*>(Made_Window(name));
    if (!form) {
        tour.Note(QStringLiteral("%1: no window").arg(what));
        return;
    }
    form->Search_Command_Click();  // returns once the run has ended
    tour.Picture(form, what + QStringLiteral("-found"));
    form->Statistiche_Command_Click();
    tour.Picture(form, what + QStringLiteral("-results"));
    // The second tab, saved as the alarms picture.
    form->TabStrip1->setCurrentIndex(1);
    tour.Picture(form, what + QStringLiteral("-alarms"));
}

void Work_Order_Search(Tour& tour) {
    auto* form = qobject_cast<Search_Archived_Comm*>(Made_Window("Search_Archived_Comm"));
    const QString file = Newest_Archived_File(Commesse_Directory, QStringLiteral(".VRK"));
    if (!form || file.isEmpty()) {
        tour.Note(QStringLiteral("work-order search: no window or no work order archived"));
        return;
    }
    form->Set_Dir1_Path(Commesse_Directory);
    form->SubDir_Search_Check->setChecked(true);
    // The search code is the newest work order's file name without its last extension.
    form->Code_Text->setText(QFileInfo(file).completeBaseName());
    form->Search_Command_Click();  // returns once the walk has ended
    tour.Note(QStringLiteral("work-order search for %1 found %2 files").arg(form->Code_Text->text(), QString::number(form->Found_Files().size())));
    tour.Picture(form, QStringLiteral("work-order-search"));
    // Opens the found file; its viewer is then looked up by name for the picture.
    form->View_Command_Click();
    tour.Picture(Shown_Window(kFile_Viewer), kFile_Viewer);
}

}  // namespace

// Walks the folder and all its subfolders, matching the extension case-insensitively. Returns an
// empty string when nothing matches or the folder does not exist. When two files have the same
// time, the one found first is kept.
QString Newest_Archived_File(const QString& folder, const QString& extension) {
    QString newest;
    QDateTime newest_time;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.fileName().endsWith(extension, Qt::CaseInsensitive)) continue;
        // The empty check lets the first match in regardless of its time.
        if (newest.isEmpty() || info.lastModified() > newest_time) {
            newest = info.absoluteFilePath();
            newest_time = info.lastModified();
        }
    }
    return newest;
}

QStringList Take_Window_Tour(QWidget& main, const QString& folder) {
    Tour tour(main, folder);
    Show_Overview_Grid(Machine_Family::Sterilizers);
    // Show_Overview_Grid's result is not used here: the main window is pictured with the
    // sterilizer grid shown.
    tour.Picture(&tour.Main(), QStringLiteral("main-window-sterilizer-grid"));
    tour.Picture(Show_Overview_Grid(Machine_Family::Washers), QStringLiteral("washer-grid"));
    Live_Windows(tour);
    Viewer(tour, kSterilizer_Viewer, QStringLiteral(".VRK"));
    Viewer(tour, kWasher_Viewer, QStringLiteral(".LAV"));
    Statistics(tour, "Statistiche_Sterilizzatori", QStringLiteral("sterilizer-statistics"));
    Statistics(tour, "Statistiche_Lavastrumenti", QStringLiteral("washer-statistics"));
    Work_Order_Search(tour);
    // A last picture of the main window, after every other window of the tour has been opened.
    tour.Picture(&tour.Main(), QStringLiteral("main-window-at-the-end"));
    return tour.Lines();
}
