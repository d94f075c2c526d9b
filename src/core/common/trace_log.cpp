#include "core/common/trace_log.h"

#include <QDateTime>
#include <cstdio>
#include <utility>

#include "core/common/code_page.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/text_file.h"
#include "core/settings/settings.h"

namespace {

// The log that failed last and how many lines it lost since: a log that cannot be written fails
// for every line, and a box for each would stop the operator at every poll.
QString failed_log;
int lost_lines = 0;
// Whether a failure was told in this run: a log that fails, mends and fails again (a full disk)
// would otherwise come back as a notice every time.
bool failure_told = false;

// Between polls, never inside one or inside a stop, and never through the log that failed.
void Tell_Failure(const QString& path, const QString& error) {
    if (std::exchange(failure_told, true)) return;
    const QString text = QStringLiteral("TraceLog error: ") + path + QStringLiteral(": ") + error +
                         QStringLiteral(". Further lines that cannot be written are counted, not shown.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    Tell_Operator_Unlogged(text, Icon_Critical);
}

QByteArray Dated_Line(const QString& text) {
    return To_Ansi(QDateTime::fromMSecsSinceEpoch(Wall_Clock_Ms()).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QStringLiteral(": ") +
                   text) +
           kCrLf;
}

}  // namespace

void TraceLog(const QString& text) {
    if (Debug) TraceLog_Always(text);
}

void TraceLog_Always(const QString& text) {
    const QString path = App_Dir + QLatin1String(kTrace_Log_File);
    const bool lost_here = lost_lines > 0 && failed_log == path;
    QByteArray bytes;
    if (lost_here) bytes += Dated_Line(QStringLiteral("TraceLog: %1 lines could not be written").arg(lost_lines));
    bytes += Dated_Line(text);
    QString error;
    // A read-only installation writes nothing, its log included.
    if (App_Dir_Read_Only || Append_To_File(path, bytes, error)) {
        if (lost_here) lost_lines = 0;
        return;
    }
    if (!lost_here) {
        failed_log = path;
        lost_lines = 0;
        Tell_Failure(path, error);
    }
    ++lost_lines;
}

int Trace_Log_Lost_Lines() { return lost_lines; }

void Reset_Trace_Log() {
    failed_log.clear();
    lost_lines = 0;
    failure_told = false;
}
