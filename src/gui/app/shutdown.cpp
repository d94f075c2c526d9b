#include "gui/app/shutdown.h"

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_busy.h"
#include "gui/app/shell_hooks.h"

bool Confirm_Shutdown() {
    // A close now would tear down a link that a poll, a write or a query is still using.
    if (Panel_Link_Busy) return false;
    if (Hooks().Link_Exchange_Busy && Hooks().Link_Exchange_Busy()) return false;
    if (!Ask_Yes_No(Get_Text(568), Icon_Question, true)) return false;
    if (Hooks().Close_Links) Hooks().Close_Links();
    TraceLog(QStringLiteral("Vorandel3_KX Stopped"));
    TraceLog(QString(25, u'-'));
    return true;
}
