#include "gui/app/shutdown.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <list>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_busy.h"
#include "gui/app/shell_hooks.h"
#include "gui/common/main_window_link.h"

namespace {

struct Work_Entry {
    const Exit_Blocking_Work* owner;
    std::function<void()> stop;
};

std::list<Work_Entry>& Running_Work() {
    static std::list<Work_Entry> work;
    return work;
}

bool exit_confirmed = false;

struct Close_Refusal {
    QPointer<QObject> window;
    std::function<bool()> refuses;
};

std::list<Close_Refusal>& Close_Refusals() {
    static std::list<Close_Refusal> refusals;
    return refusals;
}

bool A_Window_Refuses() {
    Close_Refusals().remove_if([](const Close_Refusal& refusal) { return refusal.window.isNull(); });
    for (const Close_Refusal& refusal : Close_Refusals())
        if (refusal.refuses && refusal.refuses()) return true;
    return false;
}

}  // namespace

bool Confirm_Shutdown() {
    if (A_Window_Refuses()) return false;
    if (exit_confirmed) return Running_Work().empty();
    // A close now would tear down a link that a poll, a write or a query is still using.
    if (Panel_Link_Busy) return false;
    if (Hooks().Link_Exchange_Busy && Hooks().Link_Exchange_Busy()) return false;
    if (!Ask_Yes_No(Get_Text(568), Icon_Question, true)) return false;
    if (Hooks().Close_Links) Hooks().Close_Links();
    TraceLog(QStringLiteral("Vorandel3_KX Stopped"));
    TraceLog(QString(25, u'-'));
    if (Running_Work().empty()) return true;
    // The windows under the walks must outlive them: stop the walks and end when they have returned.
    exit_confirmed = true;
    for (const Work_Entry& entry : Running_Work())
        if (entry.stop) entry.stop();
    return false;
}

Exit_Blocking_Work::Exit_Blocking_Work(std::function<void()> stop) {
    Running_Work().push_back({this, std::move(stop)});
}

Exit_Blocking_Work::~Exit_Blocking_Work() {
    Running_Work().remove_if([this](const Work_Entry& entry) { return entry.owner == this; });
    if (!exit_confirmed || !Running_Work().empty()) return;
    if (QWidget* main = Main_Window()) QTimer::singleShot(0, main, [main] { main->close(); });
}

void Add_Close_Refusal(QObject* window, std::function<bool()> refuses) {
    if (window) Close_Refusals().push_back({window, std::move(refuses)});
}

void Reset_Shutdown() {
    exit_confirmed = false;
    Running_Work().clear();
    Close_Refusals().clear();
}
