// vorandel-stats: a statistics run of either family over an archive folder with an installation's
// settings and the criteria the statistics windows offer; prints the job rows and every grid as
// tab-separated text, then the run time. Exit 0 after a run, or after --help; 2 (with one English
// line on stderr) when no run could start: a bad option or a criterion that no cycle could meet as
// written (a result other than the two the windows offer, a temperature that is no number, a first
// date after the last), settings that do not load, an archive folder that is not there.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

#include "core/common/strings.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/stats/statistics_criteria.h"
#include "core/stats/statistics_run.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"
#include "tools/stats/stats_report.h"

namespace {

constexpr char kTool[] = "vorandel-stats";

// The result criterion as the windows' combo holds it: Text 331 or Text 332 in the installation's
// language (any case), or the digit a cycle file writes before it (1 OK, 0 failed).
std::optional<QString> Result_Criterion(const QString& value) {
    const QString ok = Get_Text(331), failed = Get_Text(332);
    const QString text = value.trimmed();
    if (text == QLatin1String("1") || text.compare(ok, Qt::CaseInsensitive) == 0) return ok;
    if (text == QLatin1String("0") || text.compare(failed, Qt::CaseInsensitive) == 0) return failed;
    return std::nullopt;
}

QString Result_Form() {
    return QStringLiteral("\"%1\" or 1, \"%2\" or 0").arg(Get_Text(331), Get_Text(332));
}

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
    Option("result", "Result: the OK or FAILED text of the installation's language (\"Cycle OK\", \"Cycle FAILED\" in English), or 1 or 0.", "text");
    Option("operator", "Part of the operator, any case.", "text");
    Option("from", "First cycle date, dd/mm/yyyy.", "date");
    Option("to", "Last cycle date, dd/mm/yyyy.", "date");
    Option("temperature", "Washers: disinfection temperature, a number (rounded to whole degrees).", "degrees");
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
    if (parser.isSet(QStringLiteral("result"))) {
        const QString value = parser.value(QStringLiteral("result"));
        const auto result = Result_Criterion(value);
        if (!result) return Bad_Value(kTool, QStringLiteral("--result"), Result_Form(), value);
        criteria.Result = *result;
    }
    criteria.Operator = parser.value(QStringLiteral("operator"));
    if (parser.isSet(QStringLiteral("temperature"))) {
        const QString value = parser.value(QStringLiteral("temperature"));
        bool number = false;
        const double degrees = Comma_To_Dot(value.trimmed()).toDouble(&number);
        if (!number || !std::isfinite(degrees)) return Bad_Value(kTool, QStringLiteral("--temperature"), QStringLiteral("a number of degrees"), value);
        criteria.Temperature = Normalize_Temperature_Text(value.trimmed());
    }
    criteria.Sub_Folders = parser.isSet(QStringLiteral("sub-folders"));
    for (const auto& [name, date] : {std::pair{QStringLiteral("from"), &criteria.From},
                                     std::pair{QStringLiteral("to"), &criteria.To}}) {
        if (!parser.isSet(name)) continue;
        *date = Tool_Date(parser.value(name));
        if (!*date) return Bad_Value(kTool, QStringLiteral("--") + name, QLatin1String(kDate_Form), parser.value(name));
    }
    if (criteria.From && criteria.To && *criteria.From > *criteria.To)
        return Bad_Value(kTool, QStringLiteral("--from"),
                         QStringLiteral("a date not after --to (%1)").arg(parser.value(QStringLiteral("to"))),
                         parser.value(QStringLiteral("from")));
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
    if (!criteria.Machine.isEmpty() && results.Tables.Results.Size() == 0 && !results.Stopped) {
        // Empty grids alike for a name that no file has and for criteria that no cycle meets: the
        // first is most often a typing error, and gets told.
        Statistics_Criteria machine_only;
        machine_only.Machine = criteria.Machine;
        machine_only.Sub_Folders = criteria.Sub_Folders;
        const bool narrowed = !criteria.Cycle.isEmpty() || !criteria.Result.isEmpty() || !criteria.Operator.isEmpty() ||
                              criteria.From || criteria.To || !criteria.Temperature.isEmpty();
        Statistics_Sink quiet;
        if (!narrowed || Run_Statistics(family, folder, machine_only, quiet, stop).Tables.Results.Size() == 0)
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("%1: no file in %2 is of the machine \"%3\" (the settings' machines: %4)")
                                        .arg(QLatin1String(kTool), folder, criteria.Machine,
                                             Criteria_Machine_Names(family).join(QStringLiteral(", ")))));
    }
    return 0;
}
