/*
 * Tests the arguments a start-up is given. Each one is trimmed and stripped of one pair of
 * surrounding double quotes before its .VRK or .LAV ending is checked, while the option checks
 * look at the arguments as given. The language words are searched in the whole command-line text
 * instead.
 */
#include "core/settings/command_line.h"

#include <QDir>
#include <array>
#include <utility>

namespace {

QString Unquoted(QString argument) {
    argument = argument.trimmed();
    // Quotes are removed only when both ends hold one after trimming, and the inner text is not
    // trimmed again.
    if (argument.size() >= 2 && argument.startsWith(u'"') && argument.endsWith(u'"'))
        argument = argument.mid(1, argument.size() - 2);
    return argument;
}

bool Names_Sterilizer_Cycle(const QString& path) { return path.endsWith(QLatin1String(".VRK"), Qt::CaseInsensitive); }
bool Names_Washer_Cycle(const QString& path) { return path.endsWith(QLatin1String(".LAV"), Qt::CaseInsensitive); }

}  // namespace

std::optional<uint8_t> Language_From_Command_Line(const QString& command_line) {
    static const std::array<std::pair<const char*, uint8_t>, 6> kWords = {{
        {"Italiano", 0}, {"Inglese", 1}, {"Francese", 2}, {"Ungherese", 3}, {"Olandese", 4}, {"Greco", 4},
    }};
    std::optional<uint8_t> language;
    // Table order decides, not text order: "Italiano Inglese" and "Inglese Italiano" both give 1.
    for (const auto& [word, value] : kWords)
        if (command_line.contains(QLatin1String(word), Qt::CaseInsensitive)) language = value;
    return language;
}

Cycle_Files Cycle_Files_From_Arguments(const QStringList& arguments) {
    Cycle_Files files;
    for (const QString& quoted : arguments) {
        const QString argument = Unquoted(quoted);
        if (files.Sterilizer.isEmpty() && Names_Sterilizer_Cycle(argument))
            files.Sterilizer = argument;
        else if (files.Washer.isEmpty() && Names_Washer_Cycle(argument))
            files.Washer = argument;
    }
    return files;
}

QStringList Hand_Over_Arguments(const QStringList& arguments, const QString& working_dir) {
    QStringList handed;
    for (const QString& quoted : arguments) {
        const QString argument = Unquoted(quoted);
        const bool cycle_file = Names_Sterilizer_Cycle(argument) || Names_Washer_Cycle(argument);
        // With working_dir "/home/u/run", "../x.VRK" becomes "/home/u/x.VRK", unquoted; any other
        // argument goes on as given, quotes included.
        if (cycle_file && QDir::isRelativePath(argument))
            handed << QDir::cleanPath(QDir(working_dir).absoluteFilePath(argument));
        else
            handed << quoted;
    }
    return handed;
}

bool Help_Asked(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

QString Bad_Argument_Line(const QString& argument) {
    return QStringLiteral("\"%1\": no such option, or no usable value after it (--help lists the options)").arg(argument);
}

std::optional<QString> Unknown_Program_Option(const QStringList& arguments) {
    // A quoted "-x" starts with a quote here, so it counts as free text.
    for (const QString& argument : arguments)
        if (argument.startsWith(u'-') && !Help_Asked(argument)) return argument;
    return std::nullopt;
}
