// The start-up notice of the settings lines the program cannot use as written: the load goes on as
// it always has, and the notice names each such line with its section, number, text and reason.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ctime>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/paired_timing.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace settings_notice_test {

namespace {

// Loads a settings file of `lines` in English and gives the notice's lines after its heading.
QStringList Named_After_Load(const Temp_App_Dir& dir, const QStringList& lines, int expected_result = 0) {
    // Language 1 makes the notice come out in English, which every expected text is written in.
    dir.Write_Lines("QUENVAR.INI", lines);
    Language = 1;
    // expected_result is 0 where the load goes on and 1 where a line refuses the settings.
    EXPECT_EQ(Load_Settings(), expected_result) << lines.join(" | ").toStdString();
    const QString notice = Named_Lines_Notice(App_Dir + "QUENVAR.INI", Named_Settings_Lines(), "\n");
    if (notice.isEmpty()) return {};
    QStringList named = notice.split(u'\n');
    // The heading naming QUENVAR.INI is checked and taken off, so callers compare only the named
    // lines.
    EXPECT_EQ(named.takeFirst(), "Line not valid in the settings file: " + App_Dir + "QUENVAR.INI");
    return named;
}

// The archive folder's two lines (the folder is there), then `extra`.
QStringList With_Archive(const Temp_App_Dir& dir, const QStringList& extra) {
    QDir().mkpath(dir.Path("archive"));
    return QStringList{"[Commesse Directory]", dir.Path("archive")} + extra;
}

}  // namespace

TEST(SettingsNotice, section_lines_that_load_as_sections_nothing_reads_are_named_with_the_nearest_one_read) {
    const QString unclosed = QStringLiteral("a section line without its closing ']': read as ");
    const QString not_read = QStringLiteral("a section the program does not read");
    // Worked through: an unclosed section is read without its last character, so '[Debug] ' gives
    // [Debug]] and '[Debugx' gives [Debug], which the program reads, so only the missing ']' is
    // named; '[X' gives an empty name and is named with no section before it. '[Machine Cycle]' is
    // near [Machine Cycles], '[Plant Notes]' near nothing; the second '[Plant Notes]' is named as
    // a second section, and nothing is named for '[000 Old' or '[000 Old]'.
    struct Case {
        QStringList extra;  // from file line 3
        QStringList named;
    } cases[] = {
        {{"[Washing Machines Configuration", "W,1,127.0.0.41,1,F,K,0.1"},
         {"[Washing Machines Configuratio], line 3: '[Washing Machines Configuration' - " + unclosed +
          "[Washing Machines Configuratio]; " + not_read +
          "; the nearest section it reads: [Washing Machines Configuration]"}},
        {{"[Machines configuration]", "COM1,9600", "P,1,5,1,F"},
         {"[Machines configuration], line 3: '[Machines configuration]' - " + not_read +
          "; the nearest section it reads: [Machines Configuration]"}},
        {{"[Debug] ", "1"},
         {"[Debug]], line 3: '[Debug] ' - " + unclosed + "[Debug]]; " + not_read +
          "; the nearest section it reads: [Debug]"}},
        {{"[Debugx", "1"}, {"[Debug], line 3: '[Debugx' - " + unclosed + "[Debug]"}},
        {{"[Machine Cycle]", "1,1,X,1"},
         {"[Machine Cycle], line 3: '[Machine Cycle]' - " + not_read +
          "; the nearest section it reads: [Machine Cycles]"}},
        {{"[Plant Notes]", "x"}, {"[Plant Notes], line 3: '[Plant Notes]' - " + not_read}},
        {{"[X", "x"}, {"line 3: '[X' - " + unclosed + "[]; " + not_read}},
        {{"[Plant Notes]", "[Plant Notes]"},
         {"[Plant Notes], line 3: '[Plant Notes]' - " + not_read,
          "[Plant Notes], line 4: '[Plant Notes]' - a second section of this name: the first one is used"}},
        {{"[000 Old", "x", "[000 Old]"}, {}},
        {{"[Language]", "INGLESE", "[Graph Header]", "G", "[Machines Polling Time]", "5", "[QD Shared Folder]", "\\D"},
         {}},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        EXPECT_EQ(Named_After_Load(dir, With_Archive(dir, c.extra)), c.named) << c.extra.join(" | ").toStdString();
    }

    // The load itself is as it always was: the machines under a misnamed section are not read.
    Temp_App_Dir dir;
    // The first, second and fourth cases together: the washer under the unclosed section and the P
    // machine under the lower-case one are not loaded, while '[Debugx' still sets Debug.
    Named_After_Load(dir, With_Archive(dir, cases[0].extra + cases[1].extra + cases[3].extra));
    EXPECT_EQ(Washer_Count, 0);
    EXPECT_EQ(Sterilizer_Count, 0);
    EXPECT_TRUE(Debug);
}

TEST(SettingsNotice, a_networked_machine_whose_address_is_no_ipv4_address_is_named_and_still_loaded) {
    // The expected line for a machine named for its address; the section follows from the line's
    // first letter, W for washers.
    const auto named = [](int file_line, const QString& line, const QString& address) {
        const QString section = line.startsWith(u'W') ? "Washing Machines Configuration" : "Machines Configuration";
        return QStringLiteral("[%1], line %2: '%3' - '%4' is not an IPv4 address: the machine cannot be reached")
            .arg(section, QString::number(file_line), line, address);
    };
    // Addresses named: a last part of 310, too few parts, a leading zero, an empty field and a
    // name; spaces around an address are not named, and the P and S lines name nothing.
    struct Case {
        QString line;
        std::optional<QString> address;  // named with this address
    } cases[] = {
        {"H,3,127.0.0.310,1,F,STANDARD", "127.0.0.310"},
        {"Q,5,1.5,1,F,QD", "1.5"},
        {"Q,5,127.0.0.05,1,F,QD", "127.0.0.05"},
        {"H,3, 127.0.0.31 ,1,F,STANDARD", std::nullopt},
        {"Q,5,127.0.0.5,1,F,QD", std::nullopt},
        {"P,1,5,1,F", std::nullopt},
        {"S,150,0,0,F", std::nullopt},
        {"W,1,127.0.0.410,1,F,K,0.1", "127.0.0.410"},
        {"W,1,,1,F,K,0.1", ""},
        {"W,1,washer-1,1,F,K,0.1", "washer-1"},
        {"W,1,127.0.0.41,1,F,K,0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        const bool washer = c.line.startsWith(u'W');
        const QStringList extra = washer ? QStringList{"[Washing Machines Configuration]", c.line}
                                         : QStringList{"[Machines Configuration]", "COM1,9600", c.line};
        const int file_line = washer ? 4 : 5;
        const QStringList expected = c.address ? QStringList{named(file_line, c.line, *c.address)} : QStringList{};
        EXPECT_EQ(Named_After_Load(dir, With_Archive(dir, extra)), expected) << c.line.toStdString();
        // A named machine is still loaded: each case counts one.
        EXPECT_EQ(washer ? Washer_Count : Sterilizer_Count, 1) << c.line.toStdString();
    }
    Temp_App_Dir dir;
    Named_After_Load(dir, With_Archive(dir, {"[Machines Configuration]", "COM1,9600", cases[0].line}));
    // The H line loads as Kind_Hakko with its address kept as written, although no machine can be
    // reached at it.
    EXPECT_EQ(Sterilizers[1].Kind, Kind_Hakko);
    EXPECT_EQ(Sterilizers[1].IP_Address, QStringLiteral("127.0.0.310"));
}

TEST(SettingsNotice, an_archive_folder_that_is_not_there_or_no_folder_is_named) {
    enum class Make { Folder, Nothing, File, Link_To_Folder, Dangling_Link };
    struct Case {
        const char* section;
        Make make;
        const char* reason;  // "" when nothing is named
    } cases[] = {
        {"Commesse Directory", Make::Folder, ""},
        {"Commesse Directory", Make::Nothing, "no such folder"},
        {"Commesse Directory", Make::File, "not a folder"},
        {"Commesse Directory", Make::Link_To_Folder, ""},
        {"Commesse Directory", Make::Dangling_Link, "no such folder"},
        {"QD Archive Directory", Make::Folder, ""},
        {"QD Archive Directory", Make::Nothing, "no such folder"},
        {"QD Archive Directory", Make::File, "not a folder"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        const QString path = dir.Path("store");
        switch (c.make) {
            case Make::Folder: QDir().mkpath(path); break;
            case Make::Nothing: break;
            // A plain file at the path is named as not a folder.
            case Make::File: dir.Write("store", "x"); break;
            // Links are followed: one to a folder names nothing, a dangling one is named as no
            // such folder.
            case Make::Link_To_Folder:
                QDir().mkpath(dir.Path("real"));
                QFile::link(dir.Path("real"), path);
                break;
            case Make::Dangling_Link: QFile::link(dir.Path("gone"), path); break;
        }
        const bool archive = QLatin1String(c.section) == QLatin1String("Commesse Directory");
        const QStringList lines = archive ? QStringList{"[Commesse Directory]", path}
                                          : With_Archive(dir, {"[QD Archive Directory]", path});
        const int file_line = archive ? 2 : 4;
        const QStringList expected =
            *c.reason ? QStringList{QStringLiteral("[%1], line %2: '%3' - %4")
                                        .arg(QLatin1String(c.section), QString::number(file_line), path,
                                             QLatin1String(c.reason))}
                      : QStringList{};
        // The enum's number names the case in a failure message.
        const std::string name = std::string(c.section) + " " + std::to_string(static_cast<int>(c.make));
        EXPECT_EQ(Named_After_Load(dir, lines), expected) << name;
        // The path is kept as written even where it is named.
        EXPECT_EQ(archive ? Commesse_Directory : QD_Archive_Directory, path) << name;
    }

    // A section without a line names no folder: its section line is named.
    Temp_App_Dir dir;
    // An empty line after the section is named on the section line itself, and the folder is left
    // empty.
    EXPECT_EQ(Named_After_Load(dir, {"[Commesse Directory]", "", "[Debug]", "0"}),
              QStringList{"[Commesse Directory], line 1: '[Commesse Directory]' - no such folder"});
    EXPECT_EQ(Commesse_Directory, QString());
}

TEST(SettingsNotice, a_pcd_port_that_is_not_opened_as_written_is_named_with_the_port_and_device_opened) {
    const QString ports = QStringLiteral(": its ports are COM1 to COM4, written exactly and followed by a comma");
    const QString slow = QStringLiteral(" - not a speed the serial port can be set to: the PCD line opens at 110 baud");
    // Worked through: 'COM5,9600', 'com2,9600' and ' COM2,9600' open COM1 at /dev/ttyS0, as the
    // port must be written exactly; 'COM2' without a comma opens COM1 and at 110 baud, and 'COM1'
    // alone only at 110 baud. Where INSTALLATION.INI maps COM1 to an adapter, that adapter is the
    // device named. An H line without a P line names the serial line not at all.
    struct Case {
        QString serial;            // line 1 of "Machines Configuration", file line 4
        QStringList installation;  // "@" stands for the installation folder
        QString machine;
        QStringList named;  // after "[Machines Configuration], line 4: '<serial>'"
    } cases[] = {
        {"COM5,9600", {}, "P,1,5,1,F", {" - the PCD line opens COM1 (/dev/ttyS0), not 'COM5'" + ports}},
        {"com2,9600", {}, "P,1,5,1,F", {" - the PCD line opens COM1 (/dev/ttyS0), not 'com2'" + ports}},
        {" COM2,9600", {}, "P,1,5,1,F", {" - the PCD line opens COM1 (/dev/ttyS0), not ' COM2'" + ports}},
        {"COM2", {}, "P,1,5,1,F", {" - the PCD line opens COM1 (/dev/ttyS0), not 'COM2'" + ports, slow}},
        {"COM1", {}, "P,1,5,1,F", {slow}},
        {"COM5,9600",
         {"[Serial Ports]", "COM1=@/adapter", "COM5=@/other"},
         "P,1,5,1,F",
         {" - the PCD line opens COM1 (@/adapter), not 'COM5'" + ports}},
        {"COM2,9600", {}, "P,1,5,1,F", {}},
        {"COM4,19200", {"[Serial Ports]", "COM4=@/adapter"}, "P,1,5,1,F", {}},
        {"COM5,9600", {}, "H,3,127.0.0.31,1,F,STANDARD", {}},  // no PCD line
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        // The folder holding the temporary files, put in for '@' in the installation lines and the
        // expected text.
        const QString folder = QFileInfo(dir.Path("x")).absolutePath();
        if (!c.installation.isEmpty())
            dir.Write_Lines("INSTALLATION.INI", QStringList(c.installation).replaceInStrings("@", folder));
        QStringList expected;
        for (const QString& reason : c.named)
            expected << "[Machines Configuration], line 4: '" + c.serial + "'" + QString(reason).replace("@", folder);
        // A port INSTALLATION.INI maps that the program has not is named in that file.
        if (c.installation.contains("COM5=@/other"))
            expected << "Line not valid in the settings file: " + folder + "/INSTALLATION.INI"
                     << "[Serial Ports], line 3: 'COM5=" + folder + "/other' - a key the program does not read (keys "
                        "are read exactly as written, case included)";
        EXPECT_EQ(Named_After_Load(dir, With_Archive(dir, {"[Machines Configuration]", c.serial, c.machine})), expected)
            << c.serial.toStdString();
    }
}

TEST(SettingsNotice, the_first_lines_in_file_order_are_named_and_the_rest_counted) {
    // The washer line is found after the section lines below it; the notice keeps the file's order.
    Temp_App_Dir dir;
    QStringList extra{"[Washing Machines Configuration]", "W,1,127.0.0.410,1,F,K,0.1"};
    for (int i = 1; i <= 25; ++i) extra << QStringLiteral("[Note %1]").arg(i);
    const QStringList named = Named_After_Load(dir, With_Archive(dir, extra));
    // Only kNamed_Lines_Shown lines are shown and the rest counted in one last line; with 26 named
    // and 6 counted, the test holds only with kNamed_Lines_Shown at 20.
    ASSERT_EQ(named.size(), kNamed_Lines_Shown + 1);
    EXPECT_TRUE(named[0].startsWith("[Washing Machines Configuration], line 4: ")) << named[0].toStdString();
    // Note i is file line i + 4.
    for (int i = 1; i < kNamed_Lines_Shown; ++i)
        EXPECT_EQ(named[i], QStringLiteral("[Note %1], line %2: '[Note %1]' - a section the program does not read")
                                .arg(i)
                                .arg(i + 4));
    EXPECT_EQ(named.last(), QStringLiteral("... and 6 more lines"));
    // Count gives every named line, not only those shown.
    EXPECT_EQ(Named_Settings_Lines().Count(), 26);
    // The washer named for its address is still loaded.
    EXPECT_EQ(Washer_Count, 1);
}

TEST(SettingsNotice, a_million_faulty_lines_make_a_short_notice_quickly) {
    Temp_App_Dir dir;
    constexpr int kLines = 1000000;
    QByteArray bytes;
    // About 12 bytes a line is reserved up front so the million appends do not keep growing the
    // array; the exact size does not matter.
    bytes.reserve(kLines * 12);
    for (int i = 0; i < kLines; ++i) bytes += "stray " + QByteArray::number(i) + "\r\n";
    // An archive section comes last; the stray first line still refuses the load, so the result is
    // 1.
    bytes += "[Commesse Directory]\r\n/tmp\r\n";
    dir.Write("QUENVAR.INI", bytes);
    Language = 1;
    // The load shows two critical messages, the notice and the error on opening the file; the
    // script expects both and records their text.
    Scripted_Prompts operator_script;
    operator_script.Expect_Message_Starting("Line not valid in the settings file: ", Icon_Critical);
    operator_script.Expect_Message("Errors on opening file " + App_Dir + "QUENVAR.INI", Icon_Critical);
    // CPU time, not the clock: a loaded machine makes the wait longer, not the work.
    const double cpu_ms = paired_timing::Cpu_Ms([] { EXPECT_EQ(Load_Settings(), 1); });
    // A bound of a minute of CPU time for a million lines.
    EXPECT_LT(cpu_ms, 60000);
    ASSERT_TRUE(operator_script.Done());
    const QString notice = operator_script.Log().first();
    EXPECT_LT(notice.size(), 4000) << notice.left(400).toStdString();
    // The message shown to the operator joins its lines with "\r\n", not "\n" as Named_After_Load
    // does.
    const QStringList named = notice.split(QStringLiteral("\r\n"));
    // The heading, kNamed_Lines_Shown lines and the count line: a million faulty lines still make
    // a notice of 22 lines.
    ASSERT_EQ(named.size(), 1 + kNamed_Lines_Shown + 1);
    // The refusing line comes first, and its reason says the settings do not load with it.
    EXPECT_TRUE(named[1].endsWith("line 1: 'stray 0' - a line before the first section; the settings do not load with "
                                  "this line"))
        << named[1].toStdString();
    EXPECT_TRUE(named.last().endsWith(QStringLiteral("... and %1 more lines").arg(kLines - kNamed_Lines_Shown)))
        << named.last().toStdString();
    // Every faulty line is counted, though only a few are shown.
    EXPECT_EQ(Named_Settings_Lines().Count(), kLines);
}

TEST(SettingsNotice, settings_still_taken_silently_are_named_and_still_taken) {
    struct Case {
        QStringList extra;  // from file line 3
        QStringList named;
    } cases[] = {
        {{"[Machines Configuration]", "COM2,9600", "P,1,254,1,F", "Q,2,-1,1,F", "R,3,253,1,F", "S,4,0,1,F",
          "U,150,400,0,F"},
         {"[Machines Configuration], line 5: 'P,1,254,1,F' - station address 254 is outside 0 to 253: no PCD answers "
          "to it",
          "[Machines Configuration], line 6: 'Q,2,-1,1,F' - station address -1 is outside 0 to 253: no PCD answers "
          "to it"}},
        {{"[Machines Configuration]", "COM2,9600", "H1,1,127.0.0.31,1,F,STANDARD", "H2,2, 127.0.0.31,1,F,STANDARD",
          "Q1,3,127.0.0.31,1,F,QD"},
         {"[Machines Configuration], line 6: 'H2,2, 127.0.0.31,1,F,STANDARD' - the panel at 127.0.0.31 is also that "
          "of 'H1' (line 5): both show the same panel"}},
        {{"[Washing Machines Configuration]", "W1,1,127.0.0.41,1,F,K,0.1", "[Machines Configuration]", "COM2,9600",
          "H1,2,127.0.0.41,1,F,STANDARD"},
         {"[Machines Configuration], line 7: 'H1,2,127.0.0.41,1,F,STANDARD' - the panel at 127.0.0.41 is also that of "
          "'W1' (line 4): both show the same panel"}},
        {{"[Machines Configuration]", "COM2,9600", "A,3,1,1,F", "B,3,2,1,F", "[Washing Machines Configuration]",
          "W1,1,127.0.0.41,1,F,K,0.1", "W2,1,127.0.0.42,1,F,K,0.1", "W3,3,127.0.0.43,1,F,K,0.1"},
         {"[Machines Configuration], line 6: 'B,3,2,1,F' - the number 3 is also that of 'A' (line 5)",
          "[Washing Machines Configuration], line 9: 'W2,1,127.0.0.42,1,F,K,0.1' - the number 1 is also that of 'W1' "
          "(line 8)"}},
        {{"[QD Filenames Format]", "AI_Filename_Format AX0", "Report_Filename_Format=", "reportdata_tag_name=Data",
          "ReportData_Tag_Name=Values"},
         {"[QD Filenames Format], line 4: 'AI_Filename_Format AX0' - a line without '='; AI_Filename_Format takes its "
          "default AI0; as the program reads it: 'AI_Filename_Format=AX0'",
          "[QD Filenames Format], line 5: 'Report_Filename_Format=' - no value after '='; Report_Filename_Format takes "
          "its default Report0",
          "[QD Filenames Format], line 6: 'reportdata_tag_name=Data' - a key the program does not read (keys are read "
          "exactly as written, case included); the nearest key it reads: ReportData_Tag_Name"}},
        {{"[Machines Configuration]", "COM2,9600", "A,3,1,1,F", "[Machine Cycles]", "3,1,Fast,134", "4,1,Ghost,121",
          "nothing"},
         {"[Machine Cycles], line 8: '4,1,Ghost,121' - no sterilizer has the number 4: the line is not used"}},
        {{"[Machines Configuration]", "COM2,9600", "P,1,253,1,F", "H,2,127.0.0.31,1,F,STANDARD",
          "Q,3,127.0.0.32,1,F,QD", "[Washing Machines Configuration]", "W,1,127.0.0.41,1,F,K,0.1",
          "[QD Filenames Format]", "AI_Filename_Format = AI1", "[Machine Cycles]", "1,1,Fast,134"},
         {}},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        EXPECT_EQ(Named_After_Load(dir, With_Archive(dir, c.extra)), c.named) << c.extra.join(" | ").toStdString();
    }

    // Nothing accepted before is refused: each is taken as it always was.
    Temp_App_Dir dir;
    // Each line named above is still taken: the five sterilizers load, with station addresses 254
    // and -1 as written.
    Named_After_Load(dir, With_Archive(dir, cases[0].extra));
    ASSERT_EQ(Sterilizer_Count, 5);
    EXPECT_EQ(Sterilizers[1].Station_Address, 254);
    EXPECT_EQ(Sterilizers[2].Station_Address, -1);
    Named_After_Load(dir, With_Archive(dir, cases[3].extra));
    // The machines whose numbers repeat are all loaded.
    EXPECT_EQ(Sterilizer_Count, 2);
    EXPECT_EQ(Washer_Count, 3);
    Named_After_Load(dir, With_Archive(dir, cases[4].extra));
    // AI_Filename_Format keeps its default though the notice shows how the line without '=' would
    // be read; ReportData_Tag_Name takes the line whose key is written exactly.
    EXPECT_EQ(AI_Filename_Format, QStringLiteral("AI0"));
    EXPECT_EQ(Report_Filename_Format, QStringLiteral("Report0"));
    EXPECT_EQ(ReportData_Tag_Name, QStringLiteral("Values"));
    Named_After_Load(dir, With_Archive(dir, cases[5].extra));
    // The cycle line for sterilizer 3 is stored with the first sterilizer loaded, 'A,3'.
    EXPECT_EQ(Sterilizers[1].Cycles[1].Name, QStringLiteral("Fast"));
}

TEST(SettingsNotice, the_line_that_refuses_the_load_leads_the_notice_whatever_stands_before_it) {
    struct Case {
        QStringList refusing;  // after 25 sections nothing reads, from file line 28
        QString named;
    } cases[] = {
        {{"[Machines Polling Time]", "40000"},
         "[Machines Polling Time], line 29: '40000' - '40000' is a number outside -32768 to 32767; the settings do "
         "not load with this line"},
        {{"["}, "[Note 25], line 28: '[' - an incomplete section line; the settings do not load with this line"},
        {{"[Machines Configuration]", "COM1,9600", "A,1,5"},
         "[Machines Configuration], line 30: 'A,1,5' - 5 fields separated by commas are needed; the settings do not "
         "load with this line"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        QStringList extra;
        for (int i = 1; i <= 25; ++i) extra << QStringLiteral("[Note %1]").arg(i);
        // The load is refused, and the refusing line is named first although it comes last in the
        // file.
        const QStringList named = Named_After_Load(dir, With_Archive(dir, extra + c.refusing), 1);
        // 26 named lines, the refusing one and the 25 notes, so 6 are counted rather than shown.
        ASSERT_EQ(named.size(), kNamed_Lines_Shown + 1) << c.named.toStdString();
        EXPECT_EQ(named.first(), c.named);
        // After the refusing line the notes follow in file order.
        EXPECT_EQ(named[1], "[Note 1], line 3: '[Note 1]' - a section the program does not read");
        EXPECT_EQ(named.last(), "... and 6 more lines");
    }

    // One section too many after 25 sections nothing reads: the 1001st section line leads.
    Temp_App_Dir dir;
    QStringList lines{"[Commesse Directory]", "/tmp"};
    for (int i = 1; i <= 25; ++i) lines << QStringLiteral("[Note %1]").arg(i);
    // One archive section, 25 notes and 974 [Graph Header] sections make 1000, so the [Debug] line
    // added next is the 1001st.
    for (int i = 27; i <= 1000; ++i) lines << QStringLiteral("[Graph Header]") << QStringLiteral("G");
    lines << "[Debug]";
    const QStringList named = Named_After_Load(dir, lines, 1);
    ASSERT_FALSE(named.isEmpty());
    // The [Debug] line is the last of the file, so its line number is the list's size.
    EXPECT_EQ(named.first(), QStringLiteral("[Debug], line %1: '[Debug]' - one section too many: at most 1000 are "
                                            "read; the settings do not load with this line")
                                 .arg(lines.size()));
}

TEST(SettingsNotice, a_single_faulty_line_of_15_mb_is_quoted_cut_and_costs_the_load_under_a_second_of_cpu) {
    // Just under the size of a settings file that is read at all.
    constexpr qsizetype kSize = 15 * 1024 * 1024;
    const QString cut = QStringLiteral("... (cut)");
    // Worked through: the quoted line is the 15 MiB of 'x' alone; after '[' it is one character
    // longer; between 'W,1,' and ',1,F,K,0.1' it is 14 longer. Only the stray line before any
    // section refuses the load; the unclosed section and the washer address are named and the load
    // goes on.
    struct Case {
        const char* name;
        QByteArray before;  // the 15 MB of 'x' follow, then `after`
        QByteArray after;
        int result;
        QString named;  // the start of the first line named, then its cut quote
        qsizetype quoted;  // characters of the line itself
    } cases[] = {
        {"stray line", "", "\r\n[Commesse Directory]\r\n/tmp\r\n", 1, "line 1: '", kSize},
        {"unclosed section line", "[Commesse Directory]\r\n/tmp\r\n[", "\r\n", 0, "[", kSize + 1},
        {"washer address", "[Commesse Directory]\r\n/tmp\r\n[Washing Machines Configuration]\r\nW,1,", ",1,F,K,0.1\r\n",
         0, "[Washing Machines Configuration], line 4: 'W,1,", kSize + 14},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        dir.Write("QUENVAR.INI", c.before + QByteArray(kSize, 'x') + c.after);
        Language = 1;
        // Thread CPU time is taken around both the load and the building of the notice.
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        {
            // The script expects the two critical messages only where the load is refused;
            // otherwise it is given none.
            Scripted_Prompts operator_script;
            if (c.result != 0) {
                operator_script.Expect_Message_Starting("Line not valid in the settings file: ", Icon_Critical);
                operator_script.Expect_Message_Starting("Errors on opening file ", Icon_Critical);
            }
            EXPECT_EQ(Load_Settings(), c.result) << c.name;
        }
        const QString notice = Named_Lines_Notice(App_Dir + "QUENVAR.INI", Named_Settings_Lines(), "\r\n");
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // Seconds and nanoseconds are subtracted apart and summed, which stays right when the
        // end's nanoseconds are fewer than the start's.
        const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        EXPECT_LT(seconds, 1.0) << c.name;
        EXPECT_LT(notice.size(), 2000) << c.name;
        // A line this long is read as its first and last 32768 characters, and the notice says so.
        EXPECT_TRUE(notice.contains("a line of more than 65536 characters: only its first and last 32768 are read"))
            << c.name;
        // Nothing taken before is refused: the washer is there, with an address nothing reaches.
        if (c.result == 0 && c.before.contains("Washing")) {
            EXPECT_EQ(Washer_Count, 1) << c.name;
        }
        const QStringList named = notice.split(QStringLiteral("\r\n"));
        ASSERT_GE(named.size(), 2) << c.name;
        EXPECT_TRUE(named[1].startsWith(c.named)) << c.name << named[1].left(300).toStdString();
        // 200 characters of the line, then the mark of how long it was.
        const QString quote = named[1].mid(named[1].indexOf(u'\'') + 1);
        // The faulty line's own start: what `before` holds after its last newline, such as 'W,1,'
        // for the washer.
        const QString line_start = QString::fromLatin1(c.before.mid(c.before.lastIndexOf('\n') + 1));
        // The quote is kQuoted_Most characters of the line, its own start then 'x', followed by
        // the cut mark and the closing apostrophe; for the washer that is 'W,1,' and kQuoted_Most
        // - 4 'x'.
        EXPECT_TRUE(quote.startsWith(line_start + QString(kQuoted_Most - line_start.size(), u'x') + cut +
                                     u'\''))
            << c.name << quote.left(300).toStdString();
    }
}

}  // namespace settings_notice_test

namespace settings_notice_test {

TEST(SettingsNotice, a_nul_byte_or_a_file_past_16_mb_refuses_the_settings_and_is_named_with_its_file) {
    // The explicit byte lengths keep the NUL bytes in. 16 MiB of '\n' after the settings' own
    // lines, or 16 MiB and one '\r' alone in PREFERENCES.INI, take a file past 16 MB.
    struct Case {
        const char* name;
        const char* file;  // the file made faulty; the other one is as meant
        QByteArray tail;   // after the file's own lines
        QString named;     // the line after the heading naming the file
    } cases[] = {
        // The value would end at the NUL, and so would the notice that quotes it.
        {"NUL in a value", "QUENVAR.INI", QByteArray("[Graph Header]\r\nSterile\0 ward\r\n", 30),
         "[Graph Header], line 6: 'Sterile\\0 ward' - a NUL byte in the line, which would cut its value; the settings "
         "do not load with this line"},
        {"QUENVAR.INI past 16 MB", "QUENVAR.INI", QByteArray(16 * 1024 * 1024, '\n'),
         "the file cannot be read: larger than 16 MB: it is not read"},
        {"NUL in a printer", "PREFERENCES.INI", QByteArray("[Text Printer]\r\nplant\0queue\r\n", 28),
         "[Text Printer], line 2: 'plant\\0queue' - a NUL byte in the line, which would cut its value; the settings "
         "do not load with this line"},
        {"PREFERENCES.INI past 16 MB", "PREFERENCES.INI", QByteArray(16 * 1024 * 1024 + 1, '\r'),
         "the file cannot be read: larger than 16 MB: it is not read"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        QDir().mkpath(dir.Path("archive"));
        QByteArray settings = "[Language]\r\nINGLESE\r\n[Commesse Directory]\r\n" + dir.Path("archive").toUtf8() + "\r\n";
        QByteArray preferences;
        (QByteArray(c.file) == "QUENVAR.INI" ? settings : preferences) += c.tail;
        dir.Write("QUENVAR.INI", settings);
        dir.Write("PREFERENCES.INI", preferences);
        Language = 1;
        const QString path = App_Dir + QLatin1String(c.file);
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        {
            Scripted_Prompts operator_script;
            // The whole message is expected exactly: the heading with the file's path, then one
            // named line.
            operator_script.Expect_Message("Line not valid in the settings file: " + path + "\r\n" + c.named,
                                           Icon_Critical);
            operator_script.Expect_Message("Errors on opening file " + path, Icon_Critical);
            // A faulty QUENVAR.INI refuses the settings; a faulty PREFERENCES.INI leaves them
            // loaded and refuses the preferences.
            if (QByteArray(c.file) == "QUENVAR.INI") {
                EXPECT_EQ(Load_Settings(), 1) << c.name;
            } else {
                ASSERT_EQ(Load_Settings(), 0) << c.name;
                EXPECT_EQ(Load_Preferences(), 1) << c.name;
            }
        }
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // Refused before it is read: a damaged file costs the start-up nothing to speak of.
        const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        // Under one second of CPU, even for a file past 16 MB.
        EXPECT_LT(seconds, 1.0) << c.name;
    }
}

}  // namespace settings_notice_test
