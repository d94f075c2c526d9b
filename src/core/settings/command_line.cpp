#include "core/settings/command_line.h"

#include <array>
#include <utility>

std::optional<uint8_t> Language_From_Command_Line(const QString& command_line) {
    static const std::array<std::pair<const char*, uint8_t>, 6> kWords = {{
        {"Italiano", 0}, {"Inglese", 1}, {"Francese", 2}, {"Ungherese", 3}, {"Olandese", 4}, {"Greco", 4},
    }};
    std::optional<uint8_t> language;
    for (const auto& [word, value] : kWords)
        if (command_line.contains(QLatin1String(word), Qt::CaseInsensitive)) language = value;
    return language;
}

Cycle_Files Cycle_Files_From_Arguments(const QStringList& arguments) {
    Cycle_Files files;
    for (QString argument : arguments) {
        argument = argument.trimmed();
        if (argument.size() >= 2 && argument.startsWith(u'"') && argument.endsWith(u'"'))
            argument = argument.mid(1, argument.size() - 2);
        if (files.Sterilizer.isEmpty() && argument.endsWith(QLatin1String(".VRK"), Qt::CaseInsensitive))
            files.Sterilizer = argument;
        else if (files.Washer.isEmpty() && argument.endsWith(QLatin1String(".LAV"), Qt::CaseInsensitive))
            files.Washer = argument;
    }
    return files;
}
