// Every tool answers its command line alike: --help and -h give the usage on stdout, an unknown
// option exit 2, and settings that do not load one line on stderr (and one more naming bad lines).

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include "support/temp_app_dir.h"
#include "tool_run.h"

namespace tool_options_test {

namespace {

// An entry per tool under test: where its built program is, and how to point it at a settings
// folder. The settings test skips entries whose reads_settings is nullptr, which here are the
// plant clock and the views bench.
struct Tool {
    // Path of the built program, given as a build-time macro; Name_Of reduces it to the file name
    // that the tool puts before its stderr lines.
    const char* program;
    // The arguments that make the tool read the settings of `folder` (empty: it reads none).
    QStringList (*reads_settings)(const QString& folder);
};

// Eight tools, each checked for --help, -h and an unknown option; the program itself is not in the
// table and has its own cases below. The argument lists differ per tool: some take the folder
// first, the stats and cycle tools take it after --app-dir, and the headless and archive tools get
// extra options with it.
const Tool kTools[] = {
    {VORANDEL_SIM, [](const QString& folder) { return QStringList{folder}; }},
    {VORANDEL_HEADLESS, [](const QString& folder) { return QStringList{folder, "--seconds", "1"}; }},
    {VORANDEL_WORK_ORDERS, [](const QString& folder) { return QStringList{folder}; }},
    {VORANDEL_PLANT_CLOCK, nullptr},
    {VORANDEL_STATS, [](const QString& folder) { return QStringList{"--app-dir", folder}; }},
    {VORANDEL_CYCLE, [](const QString& folder) { return QStringList{"--app-dir", folder, "C.VRK"}; }},
    {VORANDEL_ARCHIVE_GEN, [](const QString& folder) { return QStringList{folder, "--plant"}; }},
    {VORANDEL_VIEWS_BENCH, nullptr},
};

// For a program path such as "/build/bin/vorandel-stats" this gives "vorandel-stats", the prefix
// every expected stderr line starts with.
QString Name_Of(const Tool& tool) { return QFileInfo(QString::fromUtf8(tool.program)).fileName(); }

// Splits on newlines and drops empty parts, so "a: x\nb: y\n" gives two entries and a trailing
// newline adds none; a "\r" stays inside its entry.
QStringList Lines_Of(const QString& text) { return text.split(u'\n', Qt::SkipEmptyParts); }

// The window tools' Qt warns on stderr of a session without its runtime folder; the tools run here
// as in a desktop session, which has one.
class Session_Runtime_Dir {
public:
    // Only an unset or empty XDG_RUNTIME_DIR is replaced, by the temporary folder; a value already
    // set is left alone. dir_ is built before this body runs, so its folder exists when its path
    // is exported.
    Session_Runtime_Dir() {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
            set_ = true;
        }
    }
    // Unsets the variable only when this object set it; dir_ is destroyed after this body, so the
    // folder outlives the variable that names it.
    ~Session_Runtime_Dir() {
        if (set_) qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QTemporaryDir dir_;
    // Records whether the constructor exported dir_, so the destructor never removes a value that
    // came from outside.
    bool set_ = false;
};

}  // namespace

// Each tool in kTools is run with --help and then with -h, and no other argument; the
// case-insensitive "sage: " accepts both "Usage: " and "usage: ". Stderr must be empty, which is
// why the runtime folder is set first: a Qt warning about it would land there.
TEST(Tool_Options, every_tool_prints_its_usage_on_stdout_for_help) {
    const Session_Runtime_Dir session;
    for (const Tool& tool : kTools) {
        for (const char* option : {"--help", "-h"}) {
            // Tool name and option, printed with any failing expectation to tell the sixteen runs
            // apart.
            const std::string name = (Name_Of(tool) + u' ' + QString::fromLatin1(option)).toStdString();
            const Tool_Run run = Run_Tool(QString::fromUtf8(tool.program), {QString::fromLatin1(option)});
            EXPECT_EQ(run.Exit, 0) << name << run.Err.toStdString();
            EXPECT_TRUE(run.Out.contains("sage: ", Qt::CaseInsensitive)) << name << run.Out.toStdString();
            EXPECT_TRUE(run.Out.contains(Name_Of(tool))) << name << run.Out.toStdString();
            EXPECT_EQ(run.Err, QString()) << name;
        }
    }
}

// The unknown option is the only argument, so a tool that otherwise wants a folder must still
// answer with exit 2, an empty stdout and exactly this one line on stderr, with the option quoted.
TEST(Tool_Options, every_tool_refuses_an_unknown_option_with_exit_2) {
    const Session_Runtime_Dir session;
    for (const Tool& tool : kTools) {
        const std::string name = Name_Of(tool).toStdString();
        const Tool_Run run = Run_Tool(QString::fromUtf8(tool.program), {"--no-such-option"});
        EXPECT_EQ(run.Exit, 2) << name;
        EXPECT_EQ(run.Err, Name_Of(tool) +
                               ": \"--no-such-option\": no such option, or no usable value after it (--help lists "
                               "the options)\n")
            << name;
        EXPECT_EQ(run.Out, QString()) << name;
    }
}

// Each case gives one malformed or out-of-range value and expects exit 2, empty stdout and one
// stderr line: tool name, ": ", the case's line, newline. Cases cover non-numbers, zero where 1 is
// the minimum, trailing junk, values one past the top, 2147483648 (one past the largest 32-bit
// signed int), NaN, infinity, huge exponents, and an option left without its value.
TEST(Tool_Options, a_value_a_tool_cannot_use_is_refused_in_one_line_that_names_what_it_takes) {
    const Session_Runtime_Dir session;
    Temp_App_Dir install;
    // One empty installation folder shared by all cases; nothing writes settings into it here, and
    // it is checked to be still empty after the loop.
    const QString folder = install.Path(QString());
    struct Case {
        // The built program's path; the expected line is prefixed with its file name.
        const char* program;
        // The full argument list, the folder included where the tool takes one.
        QStringList arguments;
        // Without the trailing newline, which the loop adds.
        QString line;  // after "tool: "
    } cases[] = {
        {VORANDEL_ARCHIVE_GEN, {folder, "--files", "abc"}, "--files takes a whole number from 1 to 1000000, not \"abc\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--files", "0"}, "--files takes a whole number from 1 to 1000000, not \"0\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--files", "12x"}, "--files takes a whole number from 1 to 1000000, not \"12x\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--files", "1000001"},
         "--files takes a whole number from 1 to 1000000, not \"1000001\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--files", "2147483648"},
         "--files takes a whole number from 1 to 1000000, not \"2147483648\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--seed", "-1"}, "--seed takes a whole number from 0 to 4294967295, not \"-1\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--sub-folders", "many"},
         "--sub-folders takes a whole number from 0 to 10000, not \"many\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--plant", "--days", "0"}, "--days takes a whole number from 1 to 100000, not \"0\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--plant", "--until", "15.12.2026"},
         "--until takes a date as dd/mm/yyyy or yyyy-mm-dd, not \"15.12.2026\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--plant", "--until", "31/02/2026"},
         "--until takes a date as dd/mm/yyyy or yyyy-mm-dd, not \"31/02/2026\""},
        {VORANDEL_ARCHIVE_GEN, {folder, "--files"}, "\"--files\": no such option, or no usable value after it (--help lists the options)"},
        {VORANDEL_WORK_ORDERS, {folder, "--orders", "abc"}, "--orders takes a whole number from 1 to 1000000, not \"abc\""},
        {VORANDEL_WORK_ORDERS, {folder, "--orders"}, "\"--orders\": no such option, or no usable value after it (--help lists the options)"},
        {VORANDEL_PLANT_CLOCK, {folder, "--rate", "0"}, "--rate takes a number above 0 to 100000, not \"0\""},
        {VORANDEL_PLANT_CLOCK, {folder, "--for", "soon"}, "--for takes a number of seconds from 0 to 31622400, not \"soon\""},
        {VORANDEL_HEADLESS, {folder, "--seconds", "abc"}, "--seconds takes a number of seconds from 0 to 2000000, not \"abc\""},
        // Numbers past what a run can count are refused, not cut or cast.
        {VORANDEL_HEADLESS, {folder, "--seconds", "1e300"}, "--seconds takes a number of seconds from 0 to 2000000, not \"1e300\""},
        {VORANDEL_HEADLESS, {folder, "--tour-after", "99999999999"},
         "--tour-after takes a number of seconds from 0 to 2000000, not \"99999999999\""},
        {VORANDEL_HEADLESS, {folder, "--link-time-out-ms", "1e10"},
         "--link-time-out-ms takes a number of milliseconds from 1 to 3600000, not \"1e10\""},
        {VORANDEL_HEADLESS, {folder, "--no-to", "2.5"}, "--no-to takes a whole number from 1 to 1000000, not \"2.5\""},
        {VORANDEL_HEADLESS, {folder, "--max-repeats", "1e30"}, "--max-repeats takes a whole number from 0 to 1000000, not \"1e30\""},
        {VORANDEL_PLANT_CLOCK, {folder, "--tick-ms", "1e30"}, "--tick-ms takes a number of milliseconds from 1 to 3600000, not \"1e30\""},
        {VORANDEL_VIEWS_BENCH, {"--seconds", "abc"}, "--seconds takes a whole number from 0 to 86400, not \"abc\""},
        {VORANDEL_VIEWS_BENCH, {"--iterations", "0"}, "--iterations takes a whole number from 1 to 10000000, not \"0\""},
        {VORANDEL_VIEWS_BENCH, {"extra"}, "\"extra\": no such option, or no usable value after it (--help lists the options)"},
        // The program's own command line is free text; only an option it does not know is refused.
        {VORANDEL_PROGRAM, {"--bogus"}, "\"--bogus\": no such option, or no usable value after it (--help lists the options)"},
        {VORANDEL_PROGRAM, {"Inglese", "-x", "C.VRK"}, "\"-x\": no such option, or no usable value after it (--help lists the options)"},
        {VORANDEL_SIM, {folder, "--pcd-line", "COM9=/tmp/x"}, "--pcd-line takes COM1 to COM4, \"=\" and a path, not \"COM9=/tmp/x\""},
        // The simulator's numbers become whole ones: what is no finite number in range is refused.
        {VORANDEL_SIM, {folder, "--idle-seconds", "nan"}, "--idle-seconds takes a number of seconds from 0 to 31622400, not \"nan\""},
        {VORANDEL_SIM, {folder, "--idle-seconds", "1e300"}, "--idle-seconds takes a number of seconds from 0 to 31622400, not \"1e300\""},
        {VORANDEL_SIM, {folder, "--late-ms", "inf"}, "--late-ms takes a number of milliseconds from 0 to 3600000, not \"inf\""},
        {VORANDEL_SIM, {folder, "--late-ms", "1e300"}, "--late-ms takes a number of milliseconds from 0 to 3600000, not \"1e300\""},
        {VORANDEL_SIM, {folder, "--late-ms", "-5"}, "--late-ms takes a number of milliseconds from 0 to 3600000, not \"-5\""},
        {VORANDEL_SIM, {folder, "--cycle-seconds", "0"}, "--cycle-seconds takes a number of seconds above 0 to 31622400, not \"0\""},
        {VORANDEL_SIM, {folder, "--fail-every", "2.5"}, "--fail-every takes a whole number from 1 to 1000000, not \"2.5\""},
        {VORANDEL_PLANT_CLOCK, {folder, "--tick-ms", "nan"}, "--tick-ms takes a number of milliseconds from 1 to 3600000, not \"nan\""},
    };
    // Every case runs a fresh process against the same folder; a case that got past its option
    // check and wrote there would be caught by the check after the loop.
    for (const Case& c : cases) {
        const QString tool = QFileInfo(QString::fromUtf8(c.program)).fileName();
        const std::string name = (tool + u' ' + c.arguments.join(u' ')).toStdString();
        const Tool_Run run = Run_Tool(QString::fromUtf8(c.program), c.arguments);
        EXPECT_EQ(run.Exit, 2) << name;
        // Comparing the whole stderr text, not a substring, also proves there is exactly one line
        // and no other notice.
        EXPECT_EQ(run.Err, tool + ": " + c.line + '\n') << name;
        EXPECT_EQ(run.Out, QString()) << name;
    }
    // Nothing was written for the refused generator.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Tool_Options, the_program_and_the_plant_clock_answer_for_help_without_running) {
    const Session_Runtime_Dir session;
    // The program prints its usage instead of starting (it would wait for its settings' box).
    for (const char* option : {"--help", "-h"}) {
        // QStringLiteral needs the macro to be a string literal. Stdout must start with the
        // lower-case "usage: vorandel " and mention SIGINT, stricter than the generic help test,
        // since the program is not in kTools.
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_PROGRAM), {QString::fromLatin1(option)});
        EXPECT_EQ(run.Exit, 0) << option;
        EXPECT_TRUE(run.Out.startsWith(QStringLiteral("usage: vorandel "))) << option << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("SIGINT"))) << option;
        EXPECT_EQ(run.Err, QString()) << option;
    }
    // The plant clock lists the simulator's commands; no simulator needs to run.
    QTemporaryDir no_simulator;
    // The folder is a fresh empty one; --command help must still succeed with exit 0 and list each
    // command form below on stdout.
    const Tool_Run clock = Run_Tool(QStringLiteral(VORANDEL_PLANT_CLOCK), {no_simulator.path(), "--command", "help"});
    EXPECT_EQ(clock.Exit, 0) << clock.Out.toStdString() << clock.Err.toStdString();
    for (const char* command : {"now", "step SECONDS", "state [ID]", "peek ID ADDRESS", "poke ID ADDRESS VALUE",
                                "fault ID fail|late|drop", "fault ID refuse-writes", "clear ID"})
        EXPECT_TRUE(clock.Out.contains(QLatin1String(command))) << command << clock.Out.toStdString();
    // The check is case-sensitive, so only a lower-case "error" in stdout fails it.
    EXPECT_FALSE(clock.Out.contains(QStringLiteral("error"))) << clock.Out.toStdString();
}

// Two settings files with CRLF line ends: the first has a line before any section, which must be
// named on a second stderr line; the second has no archive-folder section and must give a single
// line. Each tool with reads_settings is pointed at the folder and must exit non-zero.
TEST(Tool_Options, settings_that_do_not_load_give_one_line_and_one_more_for_named_lines) {
    struct Case {
        QByteArray settings;
        const char* named;  // what the extra line names, or nullptr
    } cases[] = {
        {"stray\r\n[Language]\r\nINGLESE\r\n[Commesse Directory]\r\n/tmp\r\n",
         "line 1: 'stray' - a line before the first section; the settings do not load with this line"},
        {"[Language]\r\nINGLESE\r\n[Debug]\r\n0\r\n", nullptr},  // no archive folder
    };
    const Session_Runtime_Dir session;
    for (const Case& c : cases) {
        // A fresh installation per case, so the two settings files never meet.
        Temp_App_Dir install;
        install.Write(QStringLiteral("QUENVAR.INI"), c.settings);
        const QString folder = install.Path(QString());
        for (const Tool& tool : kTools) {
            // The plant clock and the views bench read no settings and are skipped.
            if (!tool.reads_settings) continue;
            const std::string name = (Name_Of(tool) + u' ' + QString::fromLatin1(c.settings)).toStdString();
            // The folder goes both into the tool's own arguments and as Run_Tool's third argument.
            const Tool_Run run = Run_Tool(QString::fromUtf8(tool.program), tool.reads_settings(folder), folder);
            EXPECT_NE(run.Exit, 0) << name;
            // The file's lines end in "\r\n", so a quoted line that kept its "\r" would show up
            // here.
            EXPECT_FALSE(run.Err.contains(u'\r')) << name << run.Err.toStdString();
            const QStringList lines = Lines_Of(run.Err);
            // The program run whole by vorandel-headless shows its notices to its operator (its log).
            const bool names_lines = c.named && Name_Of(tool) != QLatin1String("vorandel-headless");
            // For the stray-line case each tool but vorandel-headless must print two lines; for
            // the missing-folder case every tool prints one. ASSERT ends the test on a wrong
            // count, so lines[0] is only read when it is right.
            ASSERT_EQ(lines.size(), names_lines ? 2 : 1) << name << run.Err.toStdString();
            // Every line, not only the first, carries the tool-name prefix.
            for (const QString& line : lines)
                EXPECT_TRUE(line.startsWith(Name_Of(tool) + ": ")) << name << line.toStdString();
            if (names_lines) {
                // The named text is the end of the first line, after whatever heading the tool
                // puts before it.
                EXPECT_TRUE(lines[0].endsWith(QString::fromLatin1(c.named))) << name << lines[0].toStdString();
            }
        }
    }
}

// A washer entry whose last field is 0 is named on stderr but does not stop the load: the stats
// run still exits 0 and prints its "Run time: " summary on stdout.
TEST(Tool_Options, a_named_line_the_load_goes_past_is_one_stderr_line_and_the_run_goes_on) {
    Temp_App_Dir install;
    QDir().mkpath(install.Path(QStringLiteral("archive")));
    install.Write(QStringLiteral("QUENVAR.INI"),
                  Tool_Settings("INGLESE", install.Path(QStringLiteral("archive"))) +
                      "[Washing Machines Configuration]\r\nW,1,127.0.0.40,1,F,K,0\r\n");
    const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_STATS),
                                  {QStringLiteral("--washers"), QStringLiteral("--app-dir"), install.Path(QString())});
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    // The tool names the file by its absolute path, so the expected text is built the same way.
    const QString path = QDir(install.Path(QString())).absolutePath() + QStringLiteral("/QUENVAR.INI");
    EXPECT_EQ(run.Err, "vorandel-stats: Line not valid in the settings file: " + path +
                           "; [Washing Machines Configuration], line 7: 'W,1,127.0.0.40,1,F,K,0' - the temperature "
                           "factor is not a number greater than 0\n");
    EXPECT_TRUE(run.Out.contains("Run time: ")) << run.Out.toStdString();
}

// Each case appends one faulty section to valid settings and expects the stats run to exit 0 with
// exactly one stderr line naming it. INSTALLATION.INI maps COM1 to folder/adapter, which the COM5
// case's expected text quotes.
TEST(Tool_Options, each_settings_line_the_program_cannot_use_is_named_on_the_one_stderr_line) {
    struct Case {
        QByteArray extra;  // from file line 6; "@" stands for the installation folder
        QString named;     // "@" likewise
    } cases[] = {
        {"[Washing Machines Configuration\r\nW,1,127.0.0.41,1,F,K,0.1\r\n",
         "[Washing Machines Configuratio], line 6: '[Washing Machines Configuration' - a section line without its "
         "closing ']': read as [Washing Machines Configuratio]; a section the program does not read; the nearest "
         "section it reads: [Washing Machines Configuration]"},
        {"[Machines configuration]\r\nCOM1,9600\r\n",
         "[Machines configuration], line 6: '[Machines configuration]' - a section the program does not read; the "
         "nearest section it reads: [Machines Configuration]"},
        {"[Washing Machines Configuration]\r\nW,1,127.0.0.410,1,F,K,0.1\r\n",
         "[Washing Machines Configuration], line 7: 'W,1,127.0.0.410,1,F,K,0.1' - '127.0.0.410' is not an IPv4 "
         "address: the machine cannot be reached"},
        {"[QD Archive Directory]\r\n@/qd-archive\r\n", "[QD Archive Directory], line 7: '@/qd-archive' - no such folder"},
        {"[Machines Configuration]\r\nCOM5,9600\r\nP,1,5,1,F\r\n",
         "[Machines Configuration], line 7: 'COM5,9600' - the PCD line opens COM1 (@/adapter), not 'COM5': its ports "
         "are COM1 to COM4, written exactly and followed by a comma"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir install;
        // Absolute, because "@" in both the settings and the expected text stands for this exact
        // path.
        const QString folder = QDir(install.Path(QString())).absolutePath();
        QDir().mkpath(install.Path(QStringLiteral("archive")));
        install.Write(QStringLiteral("INSTALLATION.INI"), "[Serial Ports]\r\nCOM1=" + folder.toUtf8() + "/adapter\r\n");
        install.Write(QStringLiteral("QUENVAR.INI"), Tool_Settings("INGLESE", install.Path(QStringLiteral("archive"))) +
                                                         QByteArray(c.extra).replace("@", folder.toUtf8()));
        const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_STATS),
                                      {QStringLiteral("--washers"), QStringLiteral("--app-dir"), folder});
        EXPECT_EQ(run.Exit, 0) << c.extra.toStdString() << run.Err.toStdString();
        EXPECT_EQ(run.Err, "vorandel-stats: Line not valid in the settings file: " + folder + "/QUENVAR.INI; " +
                               QString(c.named).replace("@", folder) + "\n");
    }
}

// 990 section headers the program does not read follow the valid settings; stderr must stay one
// line under 4000 characters, naming the first 20 and counting the rest: 990 - 20 = 970 more
// lines.
TEST(Tool_Options, many_faulty_settings_lines_make_one_short_stderr_line) {
    Temp_App_Dir install;
    QDir().mkpath(install.Path(QStringLiteral("archive")));
    QByteArray notes;
    for (int i = 1; i <= 990; ++i) notes += "[Note " + QByteArray::number(i) + "]\r\n";
    install.Write(QStringLiteral("QUENVAR.INI"),
                  Tool_Settings("INGLESE", install.Path(QStringLiteral("archive"))) + notes);
    const Tool_Run run = Run_Tool(QStringLiteral(VORANDEL_STATS),
                                  {QStringLiteral("--washers"), QStringLiteral("--app-dir"), install.Path(QString())});
    // left(2000) keeps a failure message short when the output is long.
    EXPECT_EQ(run.Exit, 0) << run.Err.left(2000).toStdString();
    ASSERT_EQ(Lines_Of(run.Err).size(), 1) << run.Err.left(2000).toStdString();
    EXPECT_LT(run.Err.size(), 4000);
    // Exactly 20 entries are written out in full; the rest are only counted.
    EXPECT_EQ(run.Err.count(QStringLiteral(" - a section the program does not read")), 20);
    EXPECT_TRUE(run.Err.endsWith("; [Note 20], line 25: '[Note 20]' - a section the program does not read; ... and "
                                 "970 more lines\n"))
        << run.Err.toStdString();
}

// ctest run directly, outside scripts/test, gives the tests a runtime folder of their own too.
// Wherever the project is built (under /tmp too), the tests name a runtime folder of their own:
// not the one Qt falls back to and leaves behind, and this user's alone.
TEST(Tool_Options, the_tests_own_environment_names_a_private_runtime_folder) {
    // Set by the test's own environment, not by Session_Runtime_Dir, which this test does not
    // create.
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(QString::fromLocal8Bit(folder));
    // The user's name builds the fallback path; a missing passwd entry stops the test here.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QFileInfo fallback(QDir::tempPath() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    EXPECT_NE(info.absoluteFilePath(), fallback.absoluteFilePath()) << folder.toStdString();
    // canonicalFilePath is empty for a path that does not exist, so the symlink-resolving
    // comparison only means something when the fallback is there.
    if (fallback.exists()) EXPECT_NE(info.canonicalFilePath(), fallback.canonicalFilePath()) << folder.toStdString();
    EXPECT_TRUE(info.isDir()) << folder.toStdString();
    // The folder must belong to the running user and grant nothing to group or others.
    EXPECT_EQ(info.ownerId(), ::getuid()) << folder.toStdString();
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

// Each case appends one faulty washer or machine line; every quoted piece of text is cut to 200
// characters plus "... (cut)", so even a 15 MB line leaves stderr under 2000 characters. Exit 0
// gives the one notice line; exit 2 adds a second one naming why the load stops.
TEST(Tool_Options, the_stderr_line_cuts_each_quoted_line_at_200_characters_and_names_why_the_load_stops) {
    struct Case {
        const char* name;
        QByteArray extra;  // from file line 6
        // Expected exit: 0 when the load goes past the line, 2 when it stops.
        int exit;
        QString named;  // the settings line (after the file's heading), "@" for 200 'x'
        // Starts with ": " when set, since it is appended right after "do not load".
        QString error;  // the tool's own line after "The settings in <path> do not load", or "" when it runs
    } cases[] = {
        {"a washer address of 15 MB",
         "[Washing Machines Configuration]\r\nW,1," + QByteArray(15 * 1024 * 1024, 'x') + ",1,F,K,0.1\r\n", 0,
         "[Washing Machines Configuration], line 7: 'W,1,@... (cut)' - a line of more than 65536 characters: only its "
         "first and last 32768 are read; [Washing Machines Configuration], line 7: 'W,1,@... (cut)' - '@... (cut)' is "
         "not an IPv4 address: the machine cannot be reached",
         ""},
        {"an address of 300 characters", "[Washing Machines Configuration]\r\nW,1," + QByteArray(300, 'x') +
                                             ",1,F,K,0.1\r\n",
         0, "[Washing Machines Configuration], line 7: 'W,1,@... (cut)' - '@... (cut)' is not an IPv4 address: the "
            "machine cannot be reached",
         ""},
        {"an impossible number", "[Machines Configuration]\r\nCOM1,9600\r\nA,40000,5,1,F\r\n", 2,
         "[Machines Configuration], line 8: 'A,40000,5,1,F' - '40000' is a number outside -32768 to 32767; the "
         "settings do not load with this line",
         ": [Machines Configuration], line 8: 'A,40000,5,1,F' - '40000' is a number outside -32768 to 32767; the "
         "settings do not load with this line"},
    };
    // Each case gets a fresh installation: Tool_Settings followed by the case's extra text.
    for (const Case& c : cases) {
        Temp_App_Dir install;
        QDir().mkpath(install.Path(QStringLiteral("archive")));
        install.Write(QStringLiteral("QUENVAR.INI"),
                      Tool_Settings("INGLESE", install.Path(QStringLiteral("archive"))) + c.extra);
        const QString folder = QDir(install.Path(QString())).absolutePath();
        const Tool_Run run =
            Run_Tool(QStringLiteral(VORANDEL_STATS), {QStringLiteral("--washers"), QStringLiteral("--app-dir"), folder});
        EXPECT_EQ(run.Exit, c.exit) << c.name;
        EXPECT_LT(run.Err.size(), 2000) << c.name;
        const QStringList lines = Lines_Of(run.Err);
        // Two lines only when the load stops.
        ASSERT_EQ(lines.size(), c.exit == 0 ? 1 : 2) << c.name << run.Err.left(2000).toStdString();
        // 200 characters of the quoted text: the line from its start, the address alone.
        const QString named = QString(c.named)
                                  .replace(QStringLiteral("'W,1,@"), "'W,1," + QString(196, u'x'))
                                  .replace(u'@', QString(200, u'x'));
        // "'W,1,@" becomes "'W,1," and 196 'x', so the quoted line is 4 + 196 = 200 characters;
        // each remaining "@" is an address quoted alone and becomes 200 'x'. The first replace
        // must run first, or the bare "@" replace would consume it.
        EXPECT_EQ(lines[0], "vorandel-stats: Line not valid in the settings file: " + folder + "/QUENVAR.INI; " + named)
            << c.name;
        if (c.exit != 0) {
            // The second line is the stop notice, with the case's error text appended.
            EXPECT_EQ(lines[1], "vorandel-stats: The settings in " + folder + "/QUENVAR.INI do not load" + c.error)
                << c.name;
        }
    }
}

}  // namespace tool_options_test
