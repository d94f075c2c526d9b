#pragma once
// The command line as every tool answers it: --help or -h prints the usage on standard output and
// ends the tool with 0; an option it does not know, or a value it cannot use, gives one line on
// standard error and 2. The line is worded alike in every tool: a bad value names what the option
// takes, an unknown option points at --help.

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <optional>

#include "core/settings/command_line.h"

// Prints `usage` on standard output. 0: the exit status of a tool asked for its usage.
int Show_Usage(const QString& usage);

// Prints "`tool`: `line`" on standard error. 2: the exit status of a tool that cannot run as asked.
int Tool_Refusal(const char* tool, const QString& line);

// The line for a value an option cannot use: `--files takes a whole number from 1, not "abc"`.
QString Bad_Value_Line(const QString& option, const QString& accepted, const QString& value);
// Tool_Refusal of that line.
int Bad_Value(const char* tool, const QString& option, const QString& accepted, const QString& value);

// Tool_Refusal of Bad_Argument_Line.
int Bad_Argument(const char* tool, const QString& argument);

// The dates of every tool's options.
inline constexpr char kDate_Form[] = "a date as dd/mm/yyyy";
// A date as dd/mm/yyyy (with `iso_too`, also yyyy-mm-dd); nothing for any other text.
std::optional<QDate> Tool_Date(const QString& text, bool iso_too = false);

// A whole number from `minimum` to `maximum`; nothing for any other text.
std::optional<qint64> Tool_Whole_Number(const QString& text, qint64 minimum, qint64 maximum);
// "a whole number from 1" or "a whole number from 0 to 9".
QString Whole_Number_Form(qint64 minimum, qint64 maximum);

// A finite number from `minimum` (above it, without `minimum_taken`) to `maximum`; nothing for any
// other text, "nan" and "inf" included: a tool turns its numbers into whole ones.
std::optional<double> Tool_Number(const QString& text, double minimum, double maximum, bool minimum_taken = true);
// "a number from 0", "a number of seconds above 0 to 86400": `unit` is "" or a plural noun; a
// `maximum` of infinity is not named.
QString Number_Form(double minimum, double maximum, bool minimum_taken = true, const QString& unit = {});

// Reads the application's arguments into `parser`, which holds its help option. Nothing when the
// tool goes on; else the exit status once the usage is printed or the arguments refused.
std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool);
// The same over `arguments` (the program's name first), for a tool that reads them by their bytes.
std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool, const QStringList& arguments);
