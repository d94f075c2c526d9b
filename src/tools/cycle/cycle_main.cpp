// vorandel-cycle FILE [--last] [--app-dir FOLDER] [--language N]: a cycle archive file as the viewers
// read it, printed as JSON, its texts in the installation's language.
// Exit 0: a cycle was read (or --help). 1: no cycle was shown (one line on stderr; the JSON only when the file
// held a cycle's header). 2: bad options or settings that do not load.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>

#include "core/common/formats.h"
#include "core/common/native_paths.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"
#include "tools/cycle/cycle_json.h"

namespace {

constexpr uint8_t kEnglish = 1;

constexpr char kTool[] = "vorandel-cycle";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints a cycle file as the cycle viewers read it, as JSON."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A cycle file: .VRK, .QD or .LAV."));
    const QCommandLineOption last(QStringLiteral("last"), QStringLiteral("The file's last cycle instead of its first."));
    const QCommandLineOption app_dir(
        QStringLiteral("app-dir"),
        QStringLiteral("Installation folder holding QUENVAR.INI (default: the current folder when it holds one; "
                       "else English texts)."),
        QStringLiteral("folder"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("Language 0 to 4 instead of the settings' one."),
                                      QStringLiteral("number"));
    parser.addOptions({last, app_dir, language});
    // The arguments as file names keep them (Path_Text): a cycle file whose name is not UTF-8 opens
    // by its bytes.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << Path_Text(argv[i]);
    if (const auto status = Read_Tool_Options(parser, kTool, arguments)) return *status;
    if (parser.positionalArguments().size() != 1)
        return Tool_Refusal(kTool,
                            QStringLiteral("usage: vorandel-cycle FILE [--last] [--app-dir FOLDER] [--language N]"));

    QString error;
    std::optional<uint8_t> chosen;
    if (parser.isSet(language) && !(chosen = Tool_Language(parser.value(language), error)))
        return Tool_Refusal(kTool, error);
    if (parser.isSet(app_dir) || QFileInfo(QDir::current().filePath(QLatin1String(kSettings_File))).isFile()) {
        if (!Load_Tool_Settings(parser.isSet(app_dir) ? parser.value(app_dir) : QDir::currentPath(), error))
            return Tool_Refusal(kTool, error);
    } else {
        Language = kEnglish;  // no installation to follow
    }
    if (chosen) Language = *chosen;
    // Numbers in the report record as a reader of the JSON expects them, whatever the locale.
    Set_Decimal_Separator(QStringLiteral("."));

    const QString path = parser.positionalArguments().first();
    const QJsonObject json = Cycle_Json(path, parser.isSet(last) ? Cycle_Choice::Last : Cycle_Choice::First);
    const std::optional<Cycle_Read_Failure> failure = Cycle_Failure(path, json);
    if (!failure || failure->Header_Read)
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    if (!failure) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "vorandel-cycle: %s\n", Native_Path(failure->Line).constData());
    return 1;
}
