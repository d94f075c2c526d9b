// vorandel-stats: a statistics run of either family over an archive folder with an installation's
// settings and the criteria the statistics windows offer; prints the job rows and every grid as
// tab-separated text, then the run time. Exit 0 after a run, or after --help; 2 (with one English
// line on stderr) when no run could start: a bad option, settings that do not load, an archive
// folder that is not there.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/stats/statistics_run.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"
#include "tools/stats/stats_report.h"

namespace {

std::optional<QDate> Date_Option(const QCommandLineParser& parser, const QString& name, bool& bad) {
    if (!parser.isSet(name)) return std::nullopt;
    const QDate date = QDate::fromString(parser.value(name), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid()) bad = true;
    return date;
}

constexpr char kTool[] = "vorandel-stats";

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A statistics run over the cycle archive."));
    parser.addHelpOption();
    const auto Option = [&](const char* name, const char* help, const char* value = nullptr) {
        parser.addOption(value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                                   QString::fromLatin1(value))
                               : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    };
    Option("app-dir", "Installation folder holding QUENVAR.INI (default: the current folder).", "folder");
    Option("washers", "Washer statistics (default: sterilizers).");
    Option("folder", "Archive folder to walk (default: the settings' Commesse Directory).", "folder");
    Option("machine", "Machine name, exactly.", "name");
    Option("cycle", "Part of the cycle name, any case.", "text");
    Option("result", "Result text (Text 331 or 332 filters).", "text");
    Option("operator", "Part of the operator, any case.", "text");
    Option("from", "First cycle date, dd/mm/yyyy.", "date");
    Option("to", "Last cycle date, dd/mm/yyyy.", "date");
    Option("temperature", "Washers: disinfection temperature.", "degrees");
    Option("sub-folders", "Walk the sub-folders too.");
    Option("language", "Language 0 to 4 instead of the settings' one.", "number");
    if (const auto status = Read_Tool_Options(parser, kTool)) return *status;

    QString error;
    std::optional<uint8_t> language;
    if (parser.isSet(QStringLiteral("language")) &&
        !(language = Tool_Language(parser.value(QStringLiteral("language")), error)))
        return Tool_Refusal(kTool, error);
    if (!Load_Tool_Settings(parser.isSet(QStringLiteral("app-dir")) ? parser.value(QStringLiteral("app-dir"))
                                                                   : QDir::currentPath(),
                            error))
        return Tool_Refusal(kTool, error);
    if (language) Language = *language;

    Statistics_Criteria criteria;
    criteria.Machine = parser.value(QStringLiteral("machine"));
    criteria.Cycle = parser.value(QStringLiteral("cycle"));
    criteria.Result = parser.value(QStringLiteral("result"));
    criteria.Operator = parser.value(QStringLiteral("operator"));
    criteria.Temperature = parser.value(QStringLiteral("temperature"));
    criteria.Sub_Folders = parser.isSet(QStringLiteral("sub-folders"));
    bool bad_date = false;
    criteria.From = Date_Option(parser, QStringLiteral("from"), bad_date);
    criteria.To = Date_Option(parser, QStringLiteral("to"), bad_date);
    if (bad_date) return Tool_Refusal(kTool, QStringLiteral("A date must read dd/mm/yyyy."));
    const Statistics_Family family =
        parser.isSet(QStringLiteral("washers")) ? Statistics_Family::Washers : Statistics_Family::Sterilizers;
    const QString folder =
        parser.isSet(QStringLiteral("folder")) ? parser.value(QStringLiteral("folder")) : Commesse_Directory;
    if (!QFileInfo(folder).isDir())
        return Tool_Refusal(kTool, QStringLiteral("No folder %1: the archive folder named by %2")
                           .arg(folder, parser.isSet(QStringLiteral("folder")) ? QStringLiteral("--folder")
                                                                               : QStringLiteral("the settings' Commesse Directory")));

    Statistics_Sink sink;
    std::atomic_bool stop{false};
    QElapsedTimer timer;
    timer.start();
    const Statistics_Results results = Run_Statistics(family, folder, criteria, sink, stop);
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const QString& line : Statistics_Report_Lines(family, results)) std::printf("%s\n", line.toUtf8().constData());
    std::printf("Run time: %.3f s (%lld files)\n", seconds, static_cast<long long>(results.Files_Analysed));
    return 0;
}
