#pragma once
// Opens an archive file in a viewer window: the sterilizer cycle viewer "Graph", the washer cycle
// viewer "Washing_Graph" or the work-order file viewer "Show_File". Each viewer is one shared child
// window of the main window, found by its name; its maker is registered under that name when the
// program is put together, and a name without a maker opens nothing.

#include <QString>
#include <functional>

class QWidget;

// What the opener needs of a viewer window. The window itself implements it, and closing the
// window deletes it.
class File_Viewer_Window {
public:
    virtual ~File_Viewer_Window() = default;
    virtual QWidget* Form() = 0;
    // The file to read at the next showing, by its full path (a cycle viewer also reads by path from
    // now on, rather than by work-order code).
    virtual void Open_File(const QString& path) = 0;
    // Shows the window, not modal; its load runs to its end before this returns.
    virtual void Show_Window() = 0;
    // After the showing: the file could not be shown, and the viewer has told the operator why.
    virtual bool Load_Failed() const = 0;
};

// A new window of the viewer, not yet shown.
using File_Viewer_Maker = std::function<File_Viewer_Window*()>;
void Register_File_Viewer(const QString& name, File_Viewer_Maker maker);
// No viewer registered, as before the program is put together.
void Reset_File_Viewers();

inline const QString kSterilizer_Viewer = QStringLiteral("Graph");
inline const QString kWasher_Viewer = QStringLiteral("Washing_Graph");
inline const QString kFile_Viewer = QStringLiteral("Show_File");

enum class Other_Cycle_Viewer { Keep_Open, Close };

// A name without a maker does nothing. Otherwise: unloads a loaded window of that name (with Close, for a cycle viewer, the other cycle viewer
// too), makes the viewer anew, gives it the file, shows it, and unloads it when it could not show
// the file. The windows stay alive while any of their own handlers waits in a box: an unloaded one
// is hidden at once and goes when that handler returns.
void Open_File_Viewer(const QString& name, const QString& path, Other_Cycle_Viewer other);
