// vorandel-cycle prints what the viewers' readers read from a cycle file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/archive_writer.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"
#include "core/viewers/cycle_files.h"
#include "support/byte_named_files.h"
#include "support/golden_files.h"
#include "support/temp_app_dir.h"
#include "tool_run.h"

namespace cycle_tool_test {

namespace {

// A parse error adds a failure but still returns the document's object, which is empty, so callers
// see missing values rather than crash.
QJsonObject Json_Of(const QString& out) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

// Runs the tool from a folder without settings; its JSON and exit code.
QJsonObject Tool_Json(const QStringList& arguments, int* exit_code = nullptr) {
    // The tool runs with a fresh empty temporary folder as its working folder, which is removed on
    // return. It therefore finds no settings there and speaks English.
    const QTemporaryDir bare;
    const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_CYCLE), arguments, bare.path());
    if (exit_code) *exit_code = run.Exit;
    return Json_Of(run.Out);
}

// The dotted path walks nested objects, e.g. "report.Cycle_Number". A missing key ends as an
// undefined value, which gives an empty string. Non-strings convert through QVariant, so the
// number 101 gives "101" and true gives "true".
QString Path_Of(const QJsonObject& json, const QString& path) {
    QJsonValue value = json;
    for (const QString& key : path.split(u'.')) value = value.toObject().value(key);
    return value.isString() ? value.toString() : value.toVariant().toString();
}

}  // namespace

TEST(Cycle_Tool, prints_the_golden_downloads_as_the_readers_read_them) {
    Temp_App_Dir app;
    struct Case {
        const char* golden;
        const char* file;
        std::vector<std::pair<const char*, const char*>> values;
    } cases[] = {
        {"panel_sterilizer_cycle.txt", "ZZ0200001.VRK",
         {{"kind", "sterilizer"}, {"outcome", "read"}, {"File_Kind", "2"}, {"header.Cycle_Machine", "F002"},
          {"header.Cycle_Date", "15/03/24"}, {"header.Cycle_Start_Time", "08:00:10"}, {"Sample_Count", "101"},
          {"channels.Tc_Values.first", "62"}, {"channels.Tc_Values.last", "87"}, {"event_lines", "11"},
          {"report.Work_Order", "ZZ0200001"}, {"report.Cycle_Number", "001"}, {"report.Tc_Start", "134.4°C"}, {"report.Start_Time", "08:00:55"}}},
        {"pcd_sterilizer_cycle.txt", "AB12.VRK",
         {{"File_Kind", "1"}, {"header.Cycle_Machine", "F001"}, {"Sample_Count", "101"}, {"event_lines", "0"},
          {"report.Tr_Start", "N.A."}, {"report.F0", "N.A."}}},
        {"washer_cycle.txt", "W0100001.LAV",
         {{"kind", "washer"}, {"outcome", "read"}, {"header.Cycle_Machine", "W001"}, {"header.Cycle_Date", "15/03/24"},
          {"header.Cycle_Stop_Time", "08:01:50"}, {"header.Cycle_A0_Control", "474"}, {"header.Has_Pressures", "true"},
          {"Sample_Count", "100"}, {"channels.Tank_Temp_Values.first", "35"},
          {"channels.Conductivity_Values.last", "120"}, {"event_lines", "6"}}},
    };
    for (const Case& c : cases) {
        // The golden lines are encoded as one archive block, as the archive writer stores a cycle.
        // They are written under the name whose extension picks the reader.
        app.Write(QLatin1String(c.file), Encode_Blocks({Archive_Block{Read_Golden_Lines(QLatin1String(c.golden))}}));
        int exit_code = -1;
        const QJsonObject json = Tool_Json({app.Path(QLatin1String(c.file))}, &exit_code);
        EXPECT_EQ(exit_code, 0) << c.golden;
        for (const auto& [path, value] : c.values)
            EXPECT_EQ(Path_Of(json, QLatin1String(path)), QString::fromUtf8(value)) << c.golden << " " << path;
    }
    // The washer file from the last loop pass is read once more to check the consumption table. It
    // must have five rows; the first row's cell 12 is checked, along with the second row's colour.
    const QJsonObject washer = Tool_Json({app.Path(QStringLiteral("W0100001.LAV"))});
    const QJsonArray rows = washer.value(QStringLiteral("consumption_rows")).toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("cells")).toArray()[12].toString(), QStringLiteral("10"));
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("color")).toString(), QStringLiteral("&H80FF80"));
}

TEST(Cycle_Tool, its_last_cycle_option_prints_a_file_s_second_cycle) {
    Temp_App_Dir app;
    QStringList first = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    QStringList second = first;
    second.replaceInStrings(QStringLiteral("ANNA BIANCHI"), QStringLiteral("MARIO ROSSI"));
    // Dropping one line makes the second cycle's sample count 100 against the first's 101. The
    // operator name is also changed, so the two cycles can be told apart by both.
    second.removeAt(20);  // one sample fewer
    app.Write(QStringLiteral("AB12.VRK"), Encode_Blocks({Archive_Block{first}, Archive_Block{second}}));
    const QString path = app.Path(QStringLiteral("AB12.VRK"));
    const QJsonObject shown = Tool_Json({path});
    // Without --last, the tool prints the file's first cycle. With it, the tool prints the last.
    const QJsonObject printed = Tool_Json({path, QStringLiteral("--last")});
    EXPECT_EQ(Path_Of(shown, QStringLiteral("header.Cycle_Operator")), QStringLiteral("ANNA BIANCHI"));
    EXPECT_EQ(Path_Of(shown, QStringLiteral("Sample_Count")), QStringLiteral("101"));
    EXPECT_EQ(Path_Of(printed, QStringLiteral("header.Cycle_Operator")), QStringLiteral("MARIO ROSSI"));
    EXPECT_EQ(Path_Of(printed, QStringLiteral("Sample_Count")), QStringLiteral("100"));
}

TEST(Cycle_Tool, a_path_that_shows_no_cycle_gets_one_line_on_stderr_and_fails) {
    Temp_App_Dir app;  // the tool's folder too: no settings there, English texts
    QDir().mkpath(app.Path(QStringLiteral("folder.VRK")));
    app.Write(QStringLiteral("notes.VRK"), "Shopping list\r\nmilk\r\n");
    app.Write(QStringLiteral("notes.LAV"), "Shopping list\r\nmilk\r\n");
    const QStringList sterilizer = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    const QStringList washer = Read_Golden_Lines(QStringLiteral("washer_cycle.txt"));
    app.Write(QStringLiteral("good.VRK"), Encode_Blocks({Archive_Block{sterilizer}}));
    // The header and one sample.
    app.Write(QStringLiteral("short.VRK"), Encode_Blocks({Archive_Block{sterilizer.mid(0, 14)}}));
    app.Write(QStringLiteral("short.LAV"), Encode_Blocks({Archive_Block{washer.mid(0, 18)}}));
    struct Case {
        const char* file;
        int exit;
        const char* outcome;  // of the JSON printed; nullptr: none printed
        const char* error;    // the stderr line before the path; nullptr: nothing on stderr
    } cases[] = {
        {"missing.VRK", 1, nullptr, "No such file:"},
        {"folder.VRK", 1, nullptr, "This is a folder, not a cycle file:"},
        {"notes.VRK", 1, nullptr, "No cycle in the file:"},
        {"notes.LAV", 1, nullptr, "No cycle in the file:"},
        {"short.VRK", 1, "no usable cycle", "Too few samples to show the cycle (at least 3):"},
        {"short.LAV", 1, "no usable cycle", "Too few samples to show the cycle (at least 3):"},
        {"good.VRK", 0, "read", nullptr},
    };
    for (const Case& c : cases) {
        const QString path = app.Path(QLatin1String(c.file));
        // The app folder is also the working folder, and it has no settings, so the error texts
        // are English.
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_CYCLE), {path}, app.Path(QString()));
        EXPECT_EQ(run.Exit, c.exit) << c.file;
        // Every error is a single line on stderr: the tool's name, the message, a space, the full
        // path and a newline.
        EXPECT_EQ(run.Err, c.error ? "vorandel-cycle: " + QString::fromUtf8(c.error) + u' ' + path + u'\n' : QString())
            << c.file;
        if (!c.outcome) {
            EXPECT_EQ(run.Out, QString()) << c.file;
            continue;
        }
        const QJsonObject json = Json_Of(run.Out);
        EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QLatin1String(c.outcome)) << c.file;
        EXPECT_EQ(json.value(QStringLiteral("header")).toObject().value(QStringLiteral("Cycle_Operator")).toString(),
                  QStringLiteral("ANNA BIANCHI"))
            << c.file;
    }

    // Over the readers' limit: the limit's text, as the viewers say it.
    const QString large = app.Path(QStringLiteral("large.VRK"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize extends the file to one byte past the limit without writing data. The tool must
        // refuse it by size alone, print nothing on stdout and exit 1.
        ASSERT_TRUE(file.resize(kCycle_File_Limit_MB * 1024 * 1024 + 1));  // sparse: nothing to write
    }
    const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_CYCLE), {large}, app.Path(QString()));
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, QStringLiteral("vorandel-cycle: The file %1 is larger than %2 MB: it is not read.\n")
                           .arg(large)
                           .arg(kCycle_File_Limit_MB));
    EXPECT_EQ(run.Out, QString());
}

TEST(Cycle_Tool, reads_a_file_whose_name_is_not_utf8_and_names_one_by_its_bytes) {
    Temp_App_Dir app;
    const QByteArray folder = QFile::encodeName(app.Path(QStringLiteral("names")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    // A Windows-1252 name, as another system may have written it on a share.
    const QStringList cycle = Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"));
    // The file name holds a byte that is not valid UTF-8 on its own. The file is made through
    // Byte_Named_Files so the name is stored as raw bytes.
    ASSERT_TRUE(made.File(folder + "/caf\xC9.VRK", Encode_Blocks({Archive_Block{cycle}})));
    // The shell hands the tool the name's bytes, as a person's shell does.
    const auto run = [&](const char* name, QByteArray& out, QByteArray& err) {
        QProcess tool;
        // The shell's printf turns the backslash escape in the name into its raw byte and appends
        // it to the folder path. exec then hands the tool exactly those bytes as its argument,
        // with no Qt encoding in between.
        const QString script = QStringLiteral("exec \"$0\" \"$1$(printf \"$2\")\"");
        tool.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(VORANDEL_CYCLE),
                                               QString::fromLocal8Bit(folder + '/'), QLatin1String(name)});
        // The wait is up to 180 seconds. Its result is checked, but the output is read whether or
        // not the tool finished.
        EXPECT_TRUE(tool.waitForFinished(180000));
        out = tool.readAllStandardOutput();
        err = tool.readAllStandardError();
        // A crash or kill reports −1, so it can never pass for exit code 0 or 1.
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    QByteArray out, err;
    EXPECT_EQ(run("caf\\311.VRK", out, err), 0) << err.constData();
    EXPECT_EQ(Json_Of(QString::fromUtf8(out)).value(QStringLiteral("outcome")).toString(), QStringLiteral("read"));
    EXPECT_EQ(run("miss\\311.VRK", out, err), 1);
    // The missing name is echoed by its bytes, including the non-UTF-8 one, not by a decoded form.
    EXPECT_EQ(err, "vorandel-cycle: No such file: " + folder + "/miss\xC9.VRK\n");
}

TEST(Cycle_Tool, follows_the_installation_s_language_unless_told_another) {
    Temp_App_Dir french;
    QDir().mkpath(french.Path(QStringLiteral("archive")));
    french.Write(QStringLiteral("QUENVAR.INI"), Tool_Settings("FRANCESE", french.Path(QStringLiteral("archive"))));
    Temp_App_Dir bare;  // no settings
    const QString missing = bare.Path(QStringLiteral("missing.VRK"));
    struct Case {
        QStringList options;
        const Temp_App_Dir* from;  // the tool's current folder
        int exit;
        // Exit 2 marks a usage error: an out-of-range --language, or an --app-dir with no
        // QUENVAR.INI in it. Exit 1 is the missing file. The cases show that --language overrides
        // the settings, and that settings are found through --app-dir or through the working
        // folder.
        QString error;
    } cases[] = {
        {{"--app-dir", french.Path(QString())}, &bare, 1, "vorandel-cycle: Fichier inexistant : " + missing + '\n'},
        {{}, &french, 1, "vorandel-cycle: Fichier inexistant : " + missing + '\n'},
        {{"--app-dir", french.Path(QString()), "--language", "1"}, &bare, 1, "vorandel-cycle: No such file: " + missing + '\n'},
        {{"--language", "3"}, &bare, 1, QString::fromUtf8("vorandel-cycle: Nincs ilyen fájl: ") + missing + '\n'},
        {{"--language", "9"}, &french, 2,
         "vorandel-cycle: --language takes 0 to 4 (0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch), not \"9\"\n"},
        {{"--app-dir", bare.Path(QString())}, &french, 2,
         "vorandel-cycle: No QUENVAR.INI in " + QDir(bare.Path(QString())).absolutePath() +
             ": not an installation folder\n"},
    };
    for (const Case& c : cases) {
        // The missing file always comes first, and the case's options follow it. Each case runs
        // from the folder named in `from`.
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_CYCLE), QStringList{missing} + c.options, c.from->Path(QString()));
        EXPECT_EQ(run.Exit, c.exit) << c.options.join(' ').toStdString();
        EXPECT_EQ(run.Err, c.error) << c.options.join(' ').toStdString();
        EXPECT_EQ(run.Out, QString()) << c.options.join(' ').toStdString();
    }

    // The report record's captions follow it too.
    bare.Write(QStringLiteral("good.VRK"),
               Encode_Blocks({Archive_Block{Read_Golden_Lines(QStringLiteral("panel_sterilizer_cycle.txt"))}}));
    const QString good = bare.Path(QStringLiteral("good.VRK"));
    const Tool_Run in_french =
        Run_Tool(QStringLiteral(VORANDEL_CYCLE), {good, QStringLiteral("--app-dir"), french.Path(QString())});
    const Tool_Run in_english = Run_Tool(QStringLiteral(VORANDEL_CYCLE), {good}, bare.Path(QString()));
    ASSERT_EQ(in_french.Exit, 0) << in_french.Err.toStdString();
    ASSERT_EQ(in_english.Exit, 0) << in_english.Err.toStdString();
    const auto Caption = [](const Tool_Run& run) {
        return Json_Of(run.Out).value(QStringLiteral("report")).toObject().value(QStringLiteral("Work_Order_Caption")).toString();
    };
    EXPECT_EQ(Caption(in_english), QStringLiteral("Work Order"));
    EXPECT_EQ(Caption(in_french), QStringLiteral("Ordre de travail"));
}

TEST(Cycle_Tool, a_name_that_is_no_regular_file_is_refused_unread_with_its_path_and_reason) {
    Temp_App_Dir app;
    // A pipe where a cycle file was: a blocking open would wait for a writer for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(app.Path(QStringLiteral("pipe.VRK"))).constData(), 0644), 0);
    // A link to a terminal: opening one could make it the tool's own, or wait for a carrier.
    int master = -1, slave = -1;
    char terminal[256] = {};
    // openpty gives a terminal pair whose slave device name fills `terminal`. The link to it then
    // stands in the folder as a cycle file name.
    ASSERT_EQ(::openpty(&master, &slave, terminal, nullptr, nullptr), 0);
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(terminal), app.Path(QStringLiteral("terminal.VRK"))));
    const QString paths[] = {app.Path(QStringLiteral("pipe.VRK")), app.Path(QStringLiteral("terminal.VRK")),
                             QStringLiteral("/proc/self/status")};
    // Setting Language directly in the test makes the probe's error text English, the same
    // language the tool uses without settings.
    Language = 1;  // English, as the tool speaks without settings
    for (const QString& path : paths) {
        Regular_File probe;
        // The probe's own refusal supplies the reason text that the tool must quote after the
        // path.
        ASSERT_FALSE(probe.Open(path)) << path.toStdString();
        ASSERT_FALSE(probe.Error().isEmpty()) << path.toStdString();
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_CYCLE), {path}, app.Path(QString()));
        EXPECT_EQ(run.Exit, 1) << path.toStdString();
        // The tool must print the same message the viewers use: the path and the probe's reason.
        // It writes nothing on stdout and exits 1.
        EXPECT_EQ(run.Err.toStdString(),
                  QStringLiteral("vorandel-cycle: Errors on opening file %1: %2\n").arg(path, probe.Error()).toStdString());
        EXPECT_EQ(run.Out, QString()) << path.toStdString();
    }
    ::close(master);
    ::close(slave);
}

}  // namespace cycle_tool_test
