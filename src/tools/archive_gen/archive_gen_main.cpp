// vorandel-archive-gen: writes a plant's settings and a generated cycle archive into a folder.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "tools/archive_gen/archive_generator.h"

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
    parser.addOptions({files, seed, folders});
    parser.process(application);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    Archive_Generator_Options options;
    options.App_Dir = parser.positionalArguments().first();
    options.Files = parser.value(files).toLongLong();
    options.Seed = parser.value(seed).toUInt();
    options.Sub_Folders = parser.value(folders).toInt();
    Generated_Archive archive;
    QString error;
    if (!Generate_Archive(options, archive, error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%s: %lld sterilizer and %lld washer files, %lld bytes\n", archive.Archive_Dir.toUtf8().constData(),
                static_cast<long long>(archive.Sterilizer_Files), static_cast<long long>(archive.Washer_Files),
                static_cast<long long>(archive.Bytes));
    return 0;
}
