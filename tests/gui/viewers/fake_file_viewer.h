#pragma once
// A stand-in for the cycle viewer windows in the opener's tests: it records the file it is given
// and what happens to it, and can fail its load or run something while it loads.

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "gui/viewers/file_viewer_opener.h"

class Fake_File_Viewer final : public QWidget, public File_Viewer_Window {
public:
    Fake_File_Viewer(QStringList& log, bool fail) : log_(log), fail_(fail) { setAttribute(Qt::WA_DeleteOnClose); }
    ~Fake_File_Viewer() override { log_.append(QStringLiteral("closed ") + objectName()); }

    QString Path;
    // Runs inside the load, as a failure message box would let a tick or a hand-over in.
    std::function<void(Fake_File_Viewer*)> During_Load;

    QWidget* Form() override { return this; }
    void Open_File(const QString& path) override { Path = path; }
    void Show_Window() override {
        show();
        log_.append(QStringLiteral("shown ") + objectName() + u' ' + Path);
        if (During_Load) During_Load(this);
    }
    bool Load_Failed() const override { return fail_; }

private:
    QStringList& log_;
    bool fail_;
};

// Registers fake makers for the two cycle viewers; `failing` names the viewer whose loads fail.
// `made` receives each new window.
inline void Register_Fake_Cycle_Viewers(QStringList& log, const QString& failing = QString(),
                                        std::function<void(Fake_File_Viewer*)> made = nullptr) {
    for (const QString& name : {kSterilizer_Viewer, kWasher_Viewer}) {
        Register_File_Viewer(name, [&log, name, failing, made]() -> File_Viewer_Window* {
            auto* viewer = new Fake_File_Viewer(log, name == failing);
            viewer->setObjectName(name);
            if (made) made(viewer);
            return viewer;
        });
    }
}

// Lets windows closed meanwhile go.
inline void Let_Closed_Windows_Go() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}
