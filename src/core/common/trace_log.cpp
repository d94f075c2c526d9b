#include "core/common/trace_log.h"

#include <QDateTime>

#include "core/common/code_page.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/settings/settings.h"

void TraceLog(const QString& text) {
    if (Debug) TraceLog_Always(text);
}

void TraceLog_Always(const QString& text) {
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                         QStringLiteral(": ") + text;
    QString error;
    if (!Append_To_File(App_Dir + QLatin1String(kTrace_Log_File), To_Ansi(line) + kCrLf, error))
        Show_Message(QStringLiteral("TraceLog error: ") + error, 16);
}
