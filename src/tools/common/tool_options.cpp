#include "tools/common/tool_options.h"

#include <QCoreApplication>

#include <cstdio>

bool Help_Asked(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

int Show_Usage(const QString& usage) {
    std::fputs(usage.toUtf8().constData(), stdout);
    return 0;
}

int Tool_Refusal(const char* tool, const QString& line) {
    std::fprintf(stderr, "%s: %s\n", tool, line.toUtf8().constData());
    return 2;
}

std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool) {
    return Read_Tool_Options(parser, tool, QCoreApplication::arguments());
}

std::optional<int> Read_Tool_Options(QCommandLineParser& parser, const char* tool, const QStringList& arguments) {
    if (!parser.parse(arguments)) return Tool_Refusal(tool, parser.errorText());
    // The parser's help option also answers to "-?" and "--help-all".
    for (const QString& name : parser.optionNames())
        if (name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("?") ||
            name == QLatin1String("help-all"))
            return Show_Usage(parser.helpText());
    return std::nullopt;
}
