#pragma once
// What the program takes from its command line (and from a later instance's command line): a
// language word and the cycle files to open, free text besides; and the one rule every command line
// of the program and its tools keeps for options: --help or -h asks for the usage, and an option
// nobody knows is refused in one line.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The language chosen by the words "Italiano", "Inglese", "Francese", "Ungherese", "Olandese" and
// "Greco", searched in this order anywhere in the text, ignoring case; the last of them found wins.
// Nothing when none occurs.
std::optional<uint8_t> Language_From_Command_Line(const QString& command_line);

struct Cycle_Files {
    QString Sterilizer;  // a ".VRK" file (or empty)
    QString Washer;      // a ".LAV" file (or empty)
};

// The cycle files named by the arguments: the first argument ending in ".VRK" and the first ending
// in ".LAV" (any case), each with its surrounding double quotes removed.
Cycle_Files Cycle_Files_From_Arguments(const QStringList& arguments);

// The arguments a later instance hands to the running one, which works in another folder: a cycle
// file named by a relative path is named from `working_dir`, the later instance's folder, so that
// the running instance opens that file and not one of the same name in its own folder.
QStringList Hand_Over_Arguments(const QStringList& arguments, const QString& working_dir);

// True for "--help" and "-h".
bool Help_Asked(const QString& argument);

// The line for an argument that is no option, or an option without a value it can use.
QString Bad_Argument_Line(const QString& argument);

// The first argument that is an option the program does not know: a word starting with "-" other
// than --help and -h. Everything else is the free text of a language word and cycle files.
std::optional<QString> Unknown_Program_Option(const QStringList& arguments);
