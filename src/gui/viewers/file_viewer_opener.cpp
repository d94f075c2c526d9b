#include "gui/viewers/file_viewer_opener.h"

#include <QPointer>
#include <QWidget>
#include <map>

#include "gui/common/window_helpers.h"

namespace {

std::map<QString, File_Viewer_Maker>& Makers() {
    static std::map<QString, File_Viewer_Maker> makers;
    return makers;
}

void Unload_By_Name(const QString& name) { Unload_Form(Find_Form(name)); }

}  // namespace

void Register_File_Viewer(const QString& name, File_Viewer_Maker maker) { Makers()[name] = std::move(maker); }

void Reset_File_Viewers() { Makers().clear(); }

void Open_File_Viewer(const QString& name, const QString& path, Other_Cycle_Viewer other) {
    const auto maker = Makers().find(name);
    if (maker == Makers().end() || !maker->second) return;
    Unload_By_Name(name);
    if (other == Other_Cycle_Viewer::Close) {
        if (name == kSterilizer_Viewer) Unload_By_Name(kWasher_Viewer);
        if (name == kWasher_Viewer) Unload_By_Name(kSterilizer_Viewer);
    }
    File_Viewer_Window* viewer = maker->second();
    if (!viewer) return;
    const QPointer<QWidget> form = viewer->Form();
    if (!form) return;
    form->setObjectName(name);
    // The load's failure message lets ticks in, and a tick's automatic printing unloads the cycle
    // viewers: the window must outlive this use of it.
    const Window_Use_Guard in_use(form);
    viewer->Open_File(path);
    viewer->Show_Window();
    if (form && viewer->Load_Failed()) Unload_Form(form);
}
