// vorandel-stats refuses, in English, a run it cannot make.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "support/temp_app_dir.h"
#include "tool_run.h"

namespace stats_tool_test {

TEST(Stats_Tool, a_run_it_cannot_make_gets_one_english_line_and_no_grids) {
    Temp_App_Dir install;
    QDir().mkpath(install.Path(QStringLiteral("archive")));
    install.Write(QStringLiteral("QUENVAR.INI"), Tool_Settings("ITALIANO", install.Path(QStringLiteral("archive"))));
    // The settings of `moved` name an archive folder that is never created.
    Temp_App_Dir moved;  // its archive folder is gone
    moved.Write(QStringLiteral("QUENVAR.INI"), Tool_Settings("ITALIANO", moved.Path(QStringLiteral("archive"))));
    Temp_App_Dir bare;
    const QString install_dir = install.Path(QString());
    const QString nowhere = install.Path(QStringLiteral("nowhere"));
    struct Case {
        QStringList options;
        const Temp_App_Dir* from;  // the tool's current folder
        QString error;             // "": the run is made
        // Defaulted, so most cases give only options, folder and error.
        QString named = {};        // the settings line naming the folder first, "" for none
    } cases[] = {
        {{"--app-dir", install_dir}, &bare, ""},
        {{}, &install, ""},
        {{"--app-dir", install_dir, "--folder", nowhere}, &bare,
         "No folder " + nowhere + ": the archive folder named by --folder"},
        {{"--app-dir", moved.Path(QString()), "--washers"}, &bare,
         "No folder " + moved.Path(QStringLiteral("archive")) + ": the archive folder named by the settings' Commesse Directory",
         "Riga non valida nel file delle impostazioni: " + QDir(moved.Path(QString())).absolutePath() +
             "/QUENVAR.INI; [Commesse Directory], riga 5: '" + moved.Path(QStringLiteral("archive")) +
             "' - la cartella non esiste"},
        {{"--app-dir", install_dir, "--language", "9"}, &bare,
         "--language takes 0 to 4 (0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch), not \"9\""},
        {{"--app-dir", install_dir, "--language", "English"}, &bare,
         "--language takes 0 to 4 (0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch), not \"English\""},
        {{"--app-dir", bare.Path(QString())}, &install,
         "No QUENVAR.INI in " + QDir(bare.Path(QString())).absolutePath() + ": not an installation folder"},
        {{}, &bare, "No QUENVAR.INI in " + QDir(bare.Path(QString())).absolutePath() + ": not an installation folder"},
        // Criteria no cycle could meet as written. The result texts follow the installation's language.
        {{"--result", "xyz"}, &install, "--result takes \"Ciclo OK\" or 1, \"Ciclo FALLITO\" or 0, not \"xyz\""},
        {{"--result", "ok"}, &install, "--result takes \"Ciclo OK\" or 1, \"Ciclo FALLITO\" or 0, not \"ok\""},
        {{"--result", "2"}, &install, "--result takes \"Ciclo OK\" or 1, \"Ciclo FALLITO\" or 0, not \"2\""},
        {{"--result", "Ciclo OK", "--language", "1"}, &install,
         "--result takes \"Cycle OK\" or 1, \"Cycle FAILED\" or 0, not \"Ciclo OK\""},
        {{"--result", "ciclo ok"}, &install, ""},
        {{"--result", "0"}, &install, ""},
        {{"--result", "Cycle FAILED", "--language", "1"}, &install, ""},
        {{"--washers", "--temperature", "abc"}, &install, "--temperature takes a number of degrees, not \"abc\""},
        {{"--washers", "--temperature", "85abc"}, &install, "--temperature takes a number of degrees, not \"85abc\""},
        {{"--washers", "--temperature", ""}, &install, "--temperature takes a number of degrees, not \"\""},
        {{"--washers", "--temperature", "72,5"}, &install, ""},
        {{"--from", "02/01/2026", "--to", "01/01/2026"}, &install,
         "--from takes a date not after --to (01/01/2026), not \"02/01/2026\""},
        {{"--from", "01/01/2026", "--to", "01/01/2026"}, &install, ""},
        {{"--from", "2026-01-01"}, &install, "--from takes a date as dd/mm/yyyy, not \"2026-01-01\""},
        {{"--to", "31/02/2026"}, &install, "--to takes a date as dd/mm/yyyy, not \"31/02/2026\""},
        {{"--to", "1/2/2026"}, &install, "--to takes a date as dd/mm/yyyy, not \"1/2/2026\""},
        {{"--from"}, &install, "\"--from\": no such option, or no usable value after it (--help lists the options)"},
    };
    for (const Case& c : cases) {
        // Options and working folder identify the failing case in each message.
        const QString name = c.options.join(u' ') + " from " + c.from->Path(QString());
        // The third argument is the folder the tool runs from. This matters for the cases without
        // --app-dir, which must find QUENVAR.INI there or be refused.
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_STATS), c.options, c.from->Path(QString()));
        // An empty error means the run must succeed: exit 0, the Cicli_Grid line on stdout,
        // nothing on stderr.
        if (c.error.isEmpty()) {
            EXPECT_EQ(run.Exit, 0) << name.toStdString() << run.Err.toStdString();
            EXPECT_TRUE(run.Out.contains("G\tCicli_Grid\n")) << name.toStdString();
            EXPECT_EQ(run.Err, QString()) << name.toStdString();
            continue;
        }
        EXPECT_EQ(run.Exit, 2) << name.toStdString();
        const QString named = c.named.isEmpty() ? QString() : "vorandel-stats: " + c.named + '\n';
        EXPECT_EQ(run.Err, named + "vorandel-stats: " + c.error + '\n') << name.toStdString();
        EXPECT_EQ(run.Out, QString()) << name.toStdString();
    }
}

// A run refused after the settings are read leaves the installation as it was: no trace log line,
// with [Debug] 1 and a PCD line whose device INSTALLATION.INI gives.
TEST(Stats_Tool, a_refused_run_writes_nothing_into_the_installation) {
    Temp_App_Dir install;
    QDir().mkpath(install.Path(QStringLiteral("archive")));
    // [Debug] 1 and a COM1 PCD machine are set so a run that got far enough could write a trace
    // log or touch the serial device.
    install.Write(QStringLiteral("QUENVAR.INI"),
                  Tool_Settings("INGLESE", install.Path(QStringLiteral("archive"))) +
                      "\r\n[Debug]\r\n1\r\n\r\n[Machines Configuration]\r\nCOM1,9600\r\nP,1,5,1,F\r\n");
    // COM1 maps to /dev/null, so opening it would succeed without real hardware.
    install.Write(QStringLiteral("INSTALLATION.INI"), "[Serial Ports]\r\nCOM1=/dev/null\r\n");
    // The listing includes hidden entries, so even a dot-file left behind would fail the
    // comparison.
    const QStringList before = QDir(install.Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString app_dir = install.Path(QString());
    for (const QStringList& options :
         {QStringList{"--result", "xyz"}, QStringList{"--from", "02/01/2026", "--to", "01/01/2026"},
          QStringList{"--folder", install.Path(QStringLiteral("nowhere"))}, QStringList{"--washers", "--temperature", "abc"}}) {
        // Each option set is refused for a different reason: result text, date order, missing
        // folder and temperature.
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_STATS), QStringList{"--app-dir", app_dir} + options);
        EXPECT_EQ(run.Exit, 2) << options.join(u' ').toStdString() << run.Err.toStdString();
        // No QUENVAR.LOG in particular, even with [Debug] 1.
        EXPECT_FALSE(QFileInfo::exists(install.Path(QStringLiteral("QUENVAR.LOG")))) << options.join(u' ').toStdString();
        // The folder listing must match the one taken before every run, not only the first.
        EXPECT_EQ(QDir(app_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
            << options.join(u' ').toStdString();
    }
}

TEST(Stats_Tool, a_result_filter_keeps_the_work_orders_of_that_result_named_by_text_or_digit) {
    Temp_App_Dir dir;
    // Forty work-order files are generated straight into the archive, with no sub-folders.
    const Tool_Run generated =
        Run_Tool(QStringLiteral(VORANDEL_ARCHIVE_GEN), {dir.Path(QString()), "--files", "40", "--sub-folders", "0"});
    ASSERT_EQ(generated.Exit, 0) << generated.Err.toStdString();
    // Each call runs the tool with the given criteria and collects the lines starting "J\t" as a
    // set, so order and duplicates do not matter.
    const auto Jobs = [&](const QStringList& criteria) {
        const Tool_Run run =
            Run_Tool(QStringLiteral(VORANDEL_STATS), QStringList{"--app-dir", dir.Path(QString())} + criteria);
        EXPECT_EQ(run.Exit, 0) << criteria.join(u' ').toStdString() << run.Err.toStdString();
        QSet<QString> jobs;
        for (const QString& line : run.Out.split(u'\n'))
            if (line.startsWith(QLatin1String("J\t"))) jobs.insert(line);
        return jobs;
    };
    const QSet<QString> all = Jobs({});
    const QSet<QString> ok = Jobs({"--result", "Cycle OK"});
    const QSet<QString> failed = Jobs({"--result", "Cycle FAILED"});
    EXPECT_FALSE(ok.isEmpty());
    EXPECT_FALSE(failed.isEmpty());
    EXPECT_LT(ok.size(), all.size());
    EXPECT_LT(failed.size(), all.size());
    // Both results occur and together make up all jobs. Each filter therefore keeps strictly some,
    // and nothing is lost or counted in neither.
    EXPECT_EQ(QSet<QString>(ok).unite(failed), all);
    // The digits 1 and 0 must select the same jobs as the English texts.
    EXPECT_EQ(Jobs({"--result", "1"}), ok);
    EXPECT_EQ(Jobs({"--result", "0"}), failed);
}

TEST(Stats_Tool, settings_that_do_not_load_are_reported_in_the_files_language_after_the_line_named) {
    struct Case {
        // `named` and `why` hold "@" where the absolute settings path goes.
        const char* language;
        const char* named;
        const char* why;
    } cases[] = {
        {"ITALIANO",
         "Riga non valida nel file delle impostazioni: @; riga 1: 'stray line' - una riga prima della prima sezione; "
         "con questa riga le impostazioni non si caricano",
         "Errore in apertura file @"},
        {"INGLESE",
         "Line not valid in the settings file: @; line 1: 'stray line' - a line before the first section; the settings "
         "do not load with this line",
         "Errors on opening file @"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir install;
        // A value line before the first section: the file fails, and still names its language.
        install.Write(QStringLiteral("QUENVAR.INI"),
                      "stray line\r\n" + Tool_Settings(c.language, install.Path(QString())));
        const Tool_Run run =
            Run_Tool(QStringLiteral(VORANDEL_STATS), {QStringLiteral("--app-dir"), install.Path(QString())});
        EXPECT_EQ(run.Exit, 2);
        EXPECT_EQ(run.Out, QString());
        const QString path = QDir(install.Path(QString())).absolutePath() + QStringLiteral("/QUENVAR.INI");
        // Two stderr lines are expected. The first names the bad line in the file's language. The
        // second wraps the localized open error in an English sentence.
        EXPECT_EQ(run.Err, "vorandel-stats: " + QString::fromUtf8(c.named).replace(u'@', path) +
                               "\nvorandel-stats: The settings in " + path +
                               " do not load: " + QString::fromUtf8(c.why).replace(u'@', path) + '\n')
            << c.language;
    }
}

TEST(Stats_Tool, a_machine_name_that_no_file_has_is_told_apart_from_criteria_no_cycle_meets) {
    Temp_App_Dir dir;
    const Tool_Run generated =
        Run_Tool(QStringLiteral(VORANDEL_ARCHIVE_GEN), {dir.Path(QString()), "--files", "40", "--sub-folders", "0"});
    ASSERT_EQ(generated.Exit, 0) << generated.Err.toStdString();
    const auto Stats = [&](const QStringList& criteria) {
        return Run_Tool(QStringLiteral(VORANDEL_STATS), QStringList{"--app-dir", dir.Path(QString())} + criteria);
    };
    // An unknown machine name is not an error exit. It gives a stderr note listing the settings'
    // machines.
    const Tool_Run typo = Stats({"--machine", "Autoclave 99"});
    EXPECT_EQ(typo.Exit, 0);
    const QString told = QStringLiteral("vorandel-stats: no file in %1 is of the machine \"Autoclave 99\" (the settings' machines: ")
                             .arg(dir.Path(QStringLiteral("archive")));
    ASSERT_TRUE(typo.Err.startsWith(told)) << typo.Err.toStdString();
    // Dropping the prefix and the last two characters, ")\n", leaves the names. For "…machines: A,
    // B)\n" this gives A and B.
    const QStringList names = typo.Err.mid(told.size()).chopped(2).split(QStringLiteral(", "));
    ASSERT_FALSE(names.isEmpty());
    // A machine whose files are there: no word, also when other criteria leave its grids empty.
    int with_files = 0;
    for (const QString& name : names) {
        const Tool_Run run = Stats({"--machine", name});
        // A listed machine with no files gets the same note and is skipped.
        if (!run.Err.isEmpty()) continue;
        ++with_files;
        // A cycle name that no file has empties the grids but must not produce the no-file note.
        const Tool_Run narrowed = Stats({"--machine", name, "--cycle", "no cycle has this name"});
        EXPECT_EQ(narrowed.Exit, 0);
        EXPECT_EQ(narrowed.Err, QString()) << name.toStdString();
    }
    // At least one listed machine must have files, or the loop above checked nothing.
    EXPECT_GT(with_files, 0);
    // Extra criteria must not hide the no-file note for a name that has no files.
    const Tool_Run narrowed_typo = Stats({"--machine", "Autoclave 99", "--cycle", "no cycle has this name"});
    EXPECT_TRUE(narrowed_typo.Err.startsWith(told)) << narrowed_typo.Err.toStdString();
}

}  // namespace stats_tool_test
