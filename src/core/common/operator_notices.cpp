#include "core/common/operator_notices.h"

#include <utility>

#include "core/common/prompts.h"
#include "core/common/trace_log.h"

namespace {

QStringList waiting;
int waiting_icon = Icon_Information;
bool showing = false;

// The most urgent icon of the notices waiting: critical before exclamation before information.
int Urgency(int icon) {
    switch (icon) {
        case Icon_Critical: return 3;
        case Icon_Exclamation: return 2;
        default: return 1;
    }
}

}  // namespace

int More_Urgent_Icon(int first, int second) { return Urgency(second) > Urgency(first) ? second : first; }

void Tell_Operator(const QString& text, int icon) {
    TraceLog_Always(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    Tell_Operator_Unlogged(text, icon);
}

void Tell_Operator_Unlogged(const QString& text, int icon) {
    waiting_icon = waiting.isEmpty() ? icon : More_Urgent_Icon(waiting_icon, icon);
    waiting.append(text);
}

void Show_Operator_Notices() {
    // A window already open takes what a nested poll tells: the next call shows it.
    if (showing || waiting.isEmpty()) return;
    const QStringList shown = std::exchange(waiting, {});
    const int icon = std::exchange(waiting_icon, Icon_Information);
    showing = true;
    Active_Prompts().Show_Notices(shown, icon);
    showing = false;
}

QStringList Pending_Operator_Notices() { return waiting; }

void Reset_Operator_Notices() {
    waiting.clear();
    waiting_icon = Icon_Information;
    showing = false;
}
