// vorandel-archive-gen: writes a plant's settings and a generated cycle archive into a folder, or
// (--plant) the earlier cycles of an installation's own machines into its archive. Every cycle names
// "GENERATED" as its operator's first name. At a terminal it counts the files on stderr as it goes;
// it ends with the files, the bytes and the time taken on stdout. Exit 0 written (or --help), 1
// refused or failed, 2 bad options.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <limits>

#include "tools/archive_gen/archive_generator.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_progress.h"

namespace {
constexpr char kTool[] = "vorandel-archive-gen";
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes QUENVAR.INI and archive/ with generated cycle files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder to fill (the App_Dir)."));
    const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("Number of cycle files."), QStringLiteral("n"),
                                   QStringLiteral("100"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed."), QStringLiteral("n"),
                                  QStringLiteral("20261214"));
    const QCommandLineOption folders(QStringLiteral("sub-folders"), QStringLiteral("Sub-folders besides the archive."),
                                     QStringLiteral("n"), QStringLiteral("6"));
    const QCommandLineOption plant(QStringLiteral("plant"),
                                   QStringLiteral("Fill the folder's own archive with earlier cycles of the machines its "
                                                  "QUENVAR.INI names, one file each."));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("With --plant: days of cycles."), QStringLiteral("n"),
                                  QStringLiteral("3"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("With --plant: the days end before this date, dd/mm/yyyy or yyyy-mm-dd (default: today)."),
                                   QStringLiteral("date"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Write even into a folder that holds QUENVAR.INI or cycle files (without "
                                                  "--plant), or an archive that holds cycle files (with --plant)."));
    parser.addOptions({files, seed, folders, plant, days, until, force});
    if (const auto status = Read_Tool_Options(parser, kTool)) return *status;
    if (parser.positionalArguments().size() != 1)
        return Tool_Refusal(kTool, QStringLiteral("usage: vorandel-archive-gen FOLDER [options] (--help lists them)"));

    Archive_Generator_Options options;
    options.App_Dir = parser.positionalArguments().first();
    // Each number as a whole number within what the generator can use: a million files is a large
    // archive already, and more only fills the disk.
    constexpr qint64 kMost_Files = 1'000'000;
    struct Number_Option {
        const QCommandLineOption& option;
        qint64 minimum, maximum;
        qint64 value = 0;
    } numbers[] = {{files, 1, kMost_Files}, {seed, 0, std::numeric_limits<uint32_t>::max()}, {folders, 0, 10000},
                   {days, 1, 100000}};
    for (Number_Option& number : numbers) {
        const QString text = parser.value(number.option);
        const auto value = Tool_Whole_Number(text, number.minimum, number.maximum);
        if (!value)
            return Bad_Value(kTool, QStringLiteral("--") + number.option.names().first(),
                             Whole_Number_Form(number.minimum, number.maximum), text);
        number.value = *value;
    }
    options.Files = numbers[0].value;
    options.Seed = static_cast<uint32_t>(numbers[1].value);
    options.Sub_Folders = static_cast<int>(numbers[2].value);
    options.Plant = parser.isSet(plant);
    options.Days = static_cast<int>(numbers[3].value);
    options.Force = parser.isSet(force);
    if (parser.isSet(until)) {
        const auto date = Tool_Date(parser.value(until), true);
        if (!date)
            return Bad_Value(kTool, QStringLiteral("--until"), QLatin1String(kDate_Form) + QStringLiteral(" or yyyy-mm-dd"),
                             parser.value(until));
        options.Until = QDateTime(*date, QTime(0, 0));
    }
    // A run of thousands of files takes minutes: at a terminal it counts them as it goes.
    Terminal_Progress progress(kTool);
    options.File_Written = [&](const Generated_Archive& so_far) {
        progress.Count(so_far.Sterilizer_Files + so_far.Washer_Files, options.Plant ? 0 : options.Files,
                       QStringLiteral("files written"));
    };
    Generated_Archive archive;
    QString error;
    const bool generated = Generate_Archive(options, archive, error);
    const QString elapsed = progress.Finish();
    if (!generated) {
        Tool_Refusal(kTool, error);
        return 1;
    }
    std::printf("%s: %lld sterilizer and %lld washer files, %lld bytes %s\n", archive.Archive_Dir.toUtf8().constData(),
                static_cast<long long>(archive.Sterilizer_Files), static_cast<long long>(archive.Washer_Files),
                static_cast<long long>(archive.Bytes), elapsed.toUtf8().constData());
    for (auto machine = archive.Machine_Cycles.cbegin(); machine != archive.Machine_Cycles.cend(); ++machine)
        std::printf("  %s: %lld cycles\n", machine.key().toUtf8().constData(), static_cast<long long>(machine.value()));
    return 0;
}
