#pragma once

#include <QString>

inline constexpr char kTrace_Log_File[] = "QUENVAR.LOG";

// Appends "dd/mm/yyyy hh:mm:ss: text" to QUENVAR.LOG in App_Dir while the Debug setting is on. A
// failure is shown as "TraceLog error: " and its description; the line is then lost.
void TraceLog(const QString& text);

// The same line whatever the Debug setting says: for what must stay on record, such as a cycle
// given up for good.
void TraceLog_Always(const QString& text);
