#pragma once
// The command line as every tool answers it: --help or -h prints the usage on standard output and
// ends the tool with 0; an option it does not know, or a bad value, gives a line on standard error
// and 2.

#include <QCommandLineParser>
#include <QString>
#include <optional>

// True for "--help" and "-h".
bool Help_Asked(const QString& argument);

// Prints `usage` on standard output. 0: the exit status of a tool asked for its usage.
int Show_Usage(const QString& usage);

// Prints "`tool`: `line`" on standard error. 2: the exit status of a tool that cannot run as asked.
int Tool_Refusal(const char* tool, const QString& line);

// Reads the application's arguments into `parser`, which holds its help option. Nothing when the
// tool goes on; else the exit status once the usage is printed or the arguments refused.
std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool);
// The same over `arguments` (the program's name first), for a tool that reads them by their bytes.
std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool, const QStringList& arguments);
