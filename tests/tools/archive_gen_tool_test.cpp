// vorandel-archive-gen keeps off an installation's settings and archive unless forced, and marks
// every cycle it writes as generated.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <set>

#include "core/archive/archive_reader.h"
#include "core/viewers/plateau.h"
#include "core/viewers/sterilizer_cycle.h"
#include "support/temp_app_dir.h"
#include "tool_run.h"

namespace archive_gen_tool_test {

namespace {

// These bytes stand in for an installation's own settings. When no cycle file is present, their
// presence alone must make an unforced run refuse.
const QByteArray kMine = "[Language]\r\nITALIANO\r\n";

// Every file under `folder`, by its path inside it, with its bytes.
QMap<QString, QByteArray> Files_Under(const QString& folder) {
    // Keys are paths relative to `folder`, e.g. "archive/C0100001.QD". Two snapshots compare equal
    // only when the same files hold the same bytes.
    QMap<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        // A file that cannot be opened adds a failure but is still recorded, with empty bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

Tool_Run Generate(const QString& folder, QStringList options) {
    // The target folder always comes first and the options after it.
    return Run_Tool(QStringLiteral(VORANDEL_ARCHIVE_GEN), QStringList{folder} + options);
}

// The absolute pressure (bar) of saturated steam at `celsius`, interpolated in the steam tables
// (log-linear between 5-degree rows), independent of the generator's own equation.
double Steam_Table_Bar(double celsius) {
    // Each row is a temperature in degrees Celsius and an absolute pressure in bar, in steps of 5
    // degrees.
    static constexpr double kRows[][2] = {{105, 1.2090}, {110, 1.4338}, {115, 1.6918}, {120, 1.9867},
                                          {125, 2.3216}, {130, 2.7028}, {135, 3.1303}, {140, 3.6154}};
    // The first row whose next temperature is at or above `celsius` is used. Below 105 the first
    // pair extrapolates, and above 140 the last pair does. Example for 121: rows 120 and 125,
    // share 0.2, exp(ln 1.9867 + 0.2 × ln(2.3216 / 1.9867)) ≈ 2.050 bar.
    for (size_t r = 0; r + 1 < std::size(kRows); ++r)
        if (celsius <= kRows[r + 1][0] || r + 2 == std::size(kRows)) {
            const double share = (celsius - kRows[r][0]) / (kRows[r + 1][0] - kRows[r][0]);
            return std::exp(std::log(kRows[r][1]) + share * (std::log(kRows[r + 1][1]) - std::log(kRows[r][1])));
        }
    return 0;
}

// Standard atmospheric pressure in bar. Subtracting it turns an absolute steam pressure into a
// gauge reading: about 2.050 − 1.013 ≈ 1.036 bar at 121 degrees.
constexpr double kAtmosphere = 1.01325;

}  // namespace

TEST(Archive_Gen_Tool, refuses_a_folder_that_holds_settings_or_cycle_files_unless_forced) {
    struct Case {
        const char* name;
        bool settings;           // a QUENVAR.INI of the installation is there
        const char* cycle_file;  // a cycle file is there
        bool force;
    } cases[] = {
        {"an empty folder", false, nullptr, false},
        {"settings", true, nullptr, false},
        {"a cycle file in the folder", false, "C0100001.VRK", false},
        {"a cycle file deep in the archive", false, "archive/2025/old/c0100001.lav", false},
        {"settings, forced", true, nullptr, true},
        {"a cycle file in the archive, forced", false, "archive/C0100001.QD", true},
    };
    // Each case builds its own Temp_App_Dir, so modules are reset and the folder starts empty
    // apart from what the case writes.
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        if (c.settings) dir.Write(QStringLiteral("QUENVAR.INI"), kMine);
        if (c.cycle_file) dir.Write(QLatin1String(c.cycle_file), "kept");
        // Snapshot taken before the run, so a refusal can be shown to leave every file byte for
        // byte as it was.
        const QMap<QString, QByteArray> before = Files_Under(dir.Path(QString()));
        // Two files with no sub-folders keep the run small. The end line's two counts must add up
        // to exactly this 2.
        QStringList options{"--files", "2", "--sub-folders", "0"};
        if (c.force) options << "--force";
        const Tool_Run run = Generate(dir.Path(QString()), options);
        // A run is refused only when it is not forced and either settings or a cycle file are
        // present. The empty folder is therefore the one unforced case that must succeed.
        const bool refused = !c.force && (c.settings || c.cycle_file);
        if (refused) {
            EXPECT_EQ(run.Exit, 1) << c.name;
            EXPECT_TRUE(run.Err.startsWith("vorandel-archive-gen: ")) << c.name << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains("--force")) << c.name << run.Err.toStdString();
            EXPECT_EQ(Files_Under(dir.Path(QString())), before) << c.name;
            continue;
        }
        EXPECT_EQ(run.Exit, 0) << c.name << run.Err.toStdString();
        // No count into a pipe; the end line names the files, the bytes and the time taken.
        EXPECT_TRUE(run.Err.isEmpty()) << c.name << run.Err.toStdString();
        static const QRegularExpression end_line(
            QStringLiteral(R"(^\S.*: (\d+) sterilizer and (\d+) washer files, [1-9]\d* bytes in \d+\.\d s\n)"));
        const QRegularExpressionMatch end = end_line.match(run.Out);
        ASSERT_TRUE(end.hasMatch()) << c.name << run.Out.toStdString();
        EXPECT_EQ(end.captured(1).toInt() + end.captured(2).toInt(), 2) << c.name;
        // Every successful run, forced or not, leaves settings that hold a machines section. In
        // the forced case these replace the installation's own bytes.
        EXPECT_TRUE(dir.Read(QStringLiteral("QUENVAR.INI")).contains("[Machines Configuration]")) << c.name;
        // Forcing lets the generator write, but a cycle file that was already there keeps its
        // bytes.
        if (c.cycle_file) { EXPECT_EQ(dir.Read(QLatin1String(c.cycle_file)), "kept") << c.name; }
    }
}

TEST(Archive_Gen_Tool, a_plant_s_archive_that_holds_cycles_is_refused_unless_forced) {
    Temp_App_Dir dir;
    // This first, ordinary run gives the archive two cycle files, which the plant runs below must
    // respect.
    const Tool_Run plant = Generate(dir.Path(QString()), {"--files", "2", "--sub-folders", "0"});
    ASSERT_EQ(plant.Exit, 0) << plant.Err.toStdString();
    const QString archive = dir.Path(QStringLiteral("archive"));
    const QMap<QString, QByteArray> before = Files_Under(archive);
    ASSERT_EQ(before.size(), 2);

    const QStringList options{"--plant", "--days", "1", "--until", "2026-12-15"};
    const Tool_Run refused = Generate(dir.Path(QString()), options);
    EXPECT_EQ(refused.Exit, 1);
    // The refusal names the archive folder with native separators and asks for --force.
    EXPECT_TRUE(refused.Err.startsWith("vorandel-archive-gen: the archive " + QDir::toNativeSeparators(archive) +
                                       " already holds work-order or cycle files"))
        << refused.Err.toStdString();
    EXPECT_TRUE(refused.Err.contains("--force")) << refused.Err.toStdString();
    EXPECT_EQ(Files_Under(archive), before);

    const Tool_Run forced = Generate(dir.Path(QString()), options + QStringList{"--force"});
    EXPECT_EQ(forced.Exit, 0) << forced.Err.toStdString();
    const QMap<QString, QByteArray> after = Files_Under(archive);
    EXPECT_GT(after.size(), before.size());
    // Forcing only adds files. Each file from before must keep exactly its bytes.
    for (auto file = before.cbegin(); file != before.cend(); ++file) EXPECT_EQ(after.value(file.key()), file.value());
}

TEST(Archive_Gen_Tool, a_plant_s_archive_of_work_order_files_without_a_cycle_is_refused_as_such) {
    Temp_App_Dir dir;
    const QString archive = dir.Path(QStringLiteral("archive"));
    QDir().mkpath(archive);
    // Tool_Settings gives settings that name this archive, so the work-orders tool writes its one
    // file there.
    dir.Write(QStringLiteral("QUENVAR.INI"), Tool_Settings("INGLESE", archive));
    const Tool_Run order = Run_Tool(QStringLiteral(VORANDEL_WORK_ORDERS),
                                    {dir.Path(QString()), QStringLiteral("--code"), QStringLiteral("W0000001")});
    ASSERT_EQ(order.Exit, 0) << order.Err.toStdString();
    const QMap<QString, QByteArray> before = Files_Under(archive);
    ASSERT_EQ(before.size(), 1);

    const Tool_Run refused = Generate(dir.Path(QString()), {"--plant", "--days", "1", "--until", "2026-12-15"});
    EXPECT_EQ(refused.Exit, 1);
    // The file holds a work order and no cycle yet: it is not called a cycle file.
    EXPECT_TRUE(refused.Err.startsWith("vorandel-archive-gen: the archive " + QDir::toNativeSeparators(archive) +
                                       " already holds work-order or cycle files (" +
                                       QDir::toNativeSeparators(QDir(archive).filePath(before.firstKey()))))
        << refused.Err.toStdString() << " " << before.firstKey().toStdString();
    EXPECT_EQ(Files_Under(archive), before);
}

TEST(Archive_Gen_Tool, every_generated_cycle_reads_as_generated_in_the_viewers_and_the_statistics) {
    Temp_App_Dir dir;
    // The iterator below does not descend, so every one of the sixteen files must sit directly in
    // the archive folder.
    const Tool_Run generated = Generate(dir.Path(QString()), {"--files", "16", "--sub-folders", "0"});
    ASSERT_EQ(generated.Exit, 0) << generated.Err.toStdString();
    QMap<QString, int> kinds;  // files read by kind
    qsizetype sterilizer_files = 0;
    for (QDirIterator it(dir.Path(QStringLiteral("archive")), QDir::Files); it.hasNext();) {
        const QString path = it.next();
        // The tool is asked for English texts, whatever the settings say.
        const Tool_Run read = Run_Tool(QStringLiteral(VORANDEL_CYCLE), {path, QStringLiteral("--language"), QStringLiteral("1")});
        ASSERT_EQ(read.Exit, 0) << path.toStdString() << read.Err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(read.Out.toUtf8()).object();
        // A sterilizer yields e.g. "sterilizer" + "2" = "sterilizer2". A washer's JSON has no
        // File_Kind, so the empty value leaves its key as just "washer", as the expected list
        // shows.
        const QString kind = json.value(QStringLiteral("kind")).toString() + json.value(QStringLiteral("File_Kind")).toVariant().toString();
        ++kinds[kind];
        // Every file without the .LAV extension is counted as a sterilizer file, for comparison
        // with the statistics below.
        if (!path.endsWith(QLatin1String(".LAV"))) ++sterilizer_files;
        const QString operator_name = json.value(QStringLiteral("header")).toObject().value(QStringLiteral("Cycle_Operator")).toString();
        // A PCD's texts lose their blanks: "GENERATEDRossi".
        EXPECT_TRUE(operator_name.startsWith(QLatin1String("GENERATED"))) << path.toStdString() << " " << operator_name.toStdString();
        // When a report record is printed, its operator must match the header's.
        if (json.contains(QStringLiteral("report"))) {
            EXPECT_EQ(json.value(QStringLiteral("report")).toObject().value(QStringLiteral("Operator")).toString(), operator_name);
        }
    }
    // The PCD, panel and network-attached sterilizers' files and the washers'.
    EXPECT_EQ(kinds.keys(), (QStringList{"sterilizer1", "sterilizer2", "sterilizer3", "washer"})) << kinds.size();

    // An operator search of the statistics finds every sterilizer cycle.
    const auto Jobs = [&](const QStringList& criteria) {
        const Tool_Run stats =
            Run_Tool(QStringLiteral(VORANDEL_STATS), QStringList{"--app-dir", dir.Path(QString())} + criteria);
        EXPECT_EQ(stats.Exit, 0) << stats.Err.toStdString();
        // The statistics print one line per job starting with "J" and a tab. Multiline mode
        // anchors ^ at every line, so the count is the number of jobs.
        return stats.Out.count(QRegularExpression(QStringLiteral("^J\t"), QRegularExpression::MultilineOption));
    };
    const qsizetype all = Jobs({});
    // There is at least one job for each sterilizer file, and the search with no criteria counts
    // them all.
    EXPECT_GE(all, sterilizer_files);
    EXPECT_GT(sterilizer_files, 0);
    // The lower-case criterion must find the same number of jobs as no criterion at all.
    EXPECT_EQ(Jobs({"--operator", "generated"}), all);
}

TEST(Archive_Gen_Tool, a_demo_plant_s_history_holds_each_program_s_plateau_in_saturated_steam) {
    Temp_App_Dir dir;
    // The demo settings template holds a placeholder that is replaced with this folder's path in
    // local 8-bit bytes. The generated history then goes into this folder's archive.
    QFile demo(QStringLiteral(VORANDEL_TEST_DATA "/../../demo/QUENVAR.INI.in"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    dir.Write(QStringLiteral("QUENVAR.INI"), demo.readAll().replace("@DEMO_DIR@", dir.Path(QString()).toLocal8Bit()));
    const Tool_Run run = Generate(dir.Path(QString()), {"--plant", "--days", "2", "--until", "2026-12-15"});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();

    std::set<std::pair<int, QString>> programs;  // File_Kind and program seen
    int ok = 0, failed = 0;
    // Only sterilizer files are read, at the archive's top level.
    for (QDirIterator it(dir.Path(QStringLiteral("archive")), {"*.VRK", "*.QD"}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        Cycle_Request request;
        request.Source = 1;
        request.Filename = path;
        Sterilizer_Cycle_State cycle;
        // Source 1 with a file name asks the viewers' reader to read that file directly. Each file
        // must come back fully read.
        ASSERT_EQ(Read_Sterilizer_Cycle(request, cycle), Read_Outcome::Read) << path.toStdString();
        const std::string name = path.toStdString() + " " + cycle.Cycle_Description.toStdString();
        // Every demo program names its sterilizing temperature last ("Rubber 121", "PROGRAM 2 121C").
        static const QRegularExpression kNamed(QStringLiteral("(1[23][14])C?$"));
        const QRegularExpressionMatch named = kNamed.match(cycle.Cycle_Description);
        ASSERT_TRUE(named.hasMatch()) << name;
        const float temperature = named.captured(1).toFloat();
        // The sterilizing temperature stored in the cycle must equal the number read from the
        // program's name.
        EXPECT_EQ(cycle.Steril_Temperature, temperature) << name;
        programs.insert({cycle.File_Kind, cycle.Cycle_Description});

        const Plateau_Result plateau = Find_Sterilization_Plateau(cycle);
        ASSERT_GT(plateau.Plateau_Start, 0) << name;
        // The plateau may overshoot the program's temperature by at most one degree.
        EXPECT_LE(plateau.Plateau_Tc_Max, temperature + 1) << name;
        // Pressures on the plateau are those of saturated steam at its temperatures, read on the
        // gauge's zero (network-attached machines read against vacuum).
        const double zero = cycle.File_Kind == 3 ? 0 : kAtmosphere;
        // Only kinds other than 1 carry a recorder's Pr and Tr channels alongside the
        // controller's.
        const bool recorder = cycle.File_Kind != 1;
        // The loop covers indices Plateau_Start − 1 through Plateau_Stop − 1, one for each plateau
        // sample.
        for (int k = plateau.Plateau_Start - 1; k < plateau.Plateau_Stop; ++k) {
            const size_t at = static_cast<size_t>(k);
            // The tolerance is 0.05 bar. A gauge sample at 121 degrees must therefore read between
            // about 0.99 and 1.09 bar.
            ASSERT_NEAR(cycle.Pc_Values[at], Steam_Table_Bar(cycle.Tc_Values[at]) - zero, 0.05) << name << " sample " << k;
            if (recorder) {
                ASSERT_NEAR(cycle.Pr_Values[at], Steam_Table_Bar(cycle.Tr_Values[at]) - zero, 0.05)
                    << name << " sample " << k;
            }
        }
        // A failed cycle loses its steam on the plateau: the plateau stops well short of the
        // sterilization time of a good one, and the chamber stays cold for the rest of it.
        const int samples = cycle.Stored_Samples();
        if (cycle.Cycle_Result == 1) {
            ++ok;
            // With 400 stored samples, a good plateau must last more than 100 samples and a failed
            // one fewer than 80. That leaves a clear gap between the two.
            EXPECT_GT(plateau.Plateau_Duration, samples / 4) << name;
        } else {
            ++failed;
            EXPECT_LT(plateau.Plateau_Duration, samples / 5) << name;
            // The check looks one twentieth of the samples past the plateau's end, e.g. 20 samples
            // on from 400.
            const size_t after = static_cast<size_t>(plateau.Plateau_Stop + samples / 20);
            EXPECT_LT(cycle.Tc_Values[after], temperature - 3) << name;
        }
    }
    // The two days must include at least one good cycle and at least one failed cycle.
    EXPECT_GT(ok, 0);
    EXPECT_GT(failed, 0);
    // Each kind of sterilizer ran each program the plant's cycles take.
    for (int kind = 1; kind <= 3; ++kind) {
        int seen = 0;
        // The set holds distinct pairs of kind and description, so this counts the different
        // programs seen on each kind.
        for (const auto& program : programs) seen += program.first == kind ? 1 : 0;
        EXPECT_EQ(seen, 3) << "File_Kind " << kind;
    }
}

namespace {

// A folder holding the demo plant's settings, pointed at itself.
void Write_Demo_Settings(const Temp_App_Dir& dir) {
    // This is the same setup as the plateau test: the demo template with its placeholder replaced
    // by this folder. ASSERT_TRUE here ends only this helper, not the caller.
    QFile demo(QStringLiteral(VORANDEL_TEST_DATA "/../../demo/QUENVAR.INI.in"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    dir.Write(QStringLiteral("QUENVAR.INI"), demo.readAll().replace("@DEMO_DIR@", dir.Path(QString()).toLocal8Bit()));
}

}  // namespace

TEST(Archive_Gen_Tool, a_plant_s_pcd_history_names_each_station_by_its_own_address) {
    Temp_App_Dir dir;
    Write_Demo_Settings(dir);
    const Tool_Run run = Generate(dir.Path(QString()), {"--plant", "--days", "1", "--until", "2026-12-15"});
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    QMap<QString, QSet<QString>> addresses;  // by factory number
    for (QDirIterator it(dir.Path(QStringLiteral("archive")), {"*.VRK"}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        QStringList lines;
        QString error;
        ASSERT_TRUE(Read_Archive_Lines(path, lines, error)) << error.toStdString();
        const auto cycle = First_Cycle(lines, kSterilizer_Data_Sections);
        ASSERT_TRUE(cycle) << path.toStdString();
        // Files whose first cycle's data section is not number 50 are skipped.
        if (cycle->Data.Number != 50) continue;  // the panels' files
        // The factory number comes from header value 1 and the station address from header value
        // 2. A missing value is collected as "?", which would break the expected map.
        addresses[Header_Value(cycle->Data, 1).value_or("?")].insert(Header_Value(cycle->Data, 2).value_or("?"));
    }
    // The demo's PCD line: Autoclave 1 at station 1, Autoclave 2 at station 2.
    const QMap<QString, QSet<QString>> expected{{"PCD-0101", {"1"}}, {"PCD-0102", {"2"}}};
    EXPECT_EQ(addresses, expected);
}

TEST(Archive_Gen_Tool, until_reads_a_date_as_dd_mm_yyyy_and_as_yyyy_mm_dd_alike) {
    Temp_App_Dir day_first, year_first;
    Write_Demo_Settings(day_first);
    Write_Demo_Settings(year_first);
    // The same plant is generated twice, in separate folders, with the end date written in each of
    // its two accepted forms.
    const Tool_Run one = Generate(day_first.Path(QString()), {"--plant", "--days", "1", "--until", "15/12/2026"});
    const Tool_Run other = Generate(year_first.Path(QString()), {"--plant", "--days", "1", "--until", "2026-12-15"});
    ASSERT_EQ(one.Exit, 0) << one.Err.toStdString();
    ASSERT_EQ(other.Exit, 0) << other.Err.toStdString();
    const QMap<QString, QByteArray> files = Files_Under(day_first.Path(QStringLiteral("archive")));
    EXPECT_FALSE(files.isEmpty());
    // Equal file names show that both spellings produced the same history.
    EXPECT_EQ(files.keys(), Files_Under(year_first.Path(QStringLiteral("archive"))).keys());
    // The cycles run on the days before the 15th of December.
    for (const QString& name : files.keys()) {
        // Only sterilizer files are checked, and of those only the panels' data sections (number
        // 50).
        if (!name.endsWith(QLatin1String(".VRK"))) continue;
        QStringList lines;
        QString error;
        ASSERT_TRUE(Read_Archive_Lines(day_first.Path(QStringLiteral("archive/") + name), lines, error));
        const auto cycle = First_Cycle(lines, kSterilizer_Data_Sections);
        ASSERT_TRUE(cycle) << name.toStdString();
        if (cycle->Data.Number == 50) {
            // Header value 3 must be the same fixed string in every panel cycle. With --days 1,
            // all of them fall on one day.
            EXPECT_EQ(Header_Value(cycle->Data, 3).value_or("?"), "141226") << name.toStdString();
        }
    }
}

}  // namespace archive_gen_tool_test
