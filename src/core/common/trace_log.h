#pragma once

#include <QString>

inline constexpr char kTrace_Log_File[] = "QUENVAR.LOG";

// Appends "dd/mm/yyyy hh:mm:ss: text" to QUENVAR.LOG in App_Dir while the Debug setting is on. The
// first failure of a run is told as "TraceLog error: ", the log's path and the reason: on stderr at
// once, and as a notice shown between polls (Tell_Operator_Unlogged), so that no box holds a poll or
// a stop. The lines that fail are only counted, and the count is written before the next line the
// log takes.
void TraceLog(const QString& text);

// The same line whatever the Debug setting says: for what must stay on record, such as a cycle
// given up for good.
void TraceLog_Always(const QString& text);

// The lines lost since the log last failed and was shown (0 once a line was written again).
int Trace_Log_Lost_Lines();
void Reset_Trace_Log();
