/*
 * Tests for the settings loader, the preferences loader and the INI table writer. Each test makes
 * a fresh Temp_App_Dir, writes QUENVAR.INI, PREFERENCES.INI or INSTALLATION.INI into it, sets
 * Language, queues on Scripted_Prompts the messages it expects, then calls the loader.
 * Load_Settings returns 0 when the file loads and 1 when it does not. After the call the tests
 * check the globals it fills: sterilizers, washers, ports, share folder, print switches. Lines
 * that load but are read differently from what they seem to mean are gathered and shown only by
 * Show_Named_Settings_Lines. Done() confirms that every queued message was shown.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/common/texts.h"
#include "core/settings/ini_table.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace settings_test {

namespace {

// A settings file with the mandatory archive folder (there) and the given extra lines.
void Write_Settings(const Temp_App_Dir& dir, const QStringList& extra) {
    QDir().mkpath(dir.Path("archive"));
    QStringList lines{"[Commesse Directory]", dir.Path("archive")};
    lines += extra;
    dir.Write_Lines("QUENVAR.INI", lines);
}

}  // namespace

// No file has been written yet, so the load fails with the open error alone.
TEST(LoadSettings, an_unreadable_settings_file_is_reported_with_its_path) {
    Temp_App_Dir dir;
    // Language 1 gives the English texts the expected messages are written in.
    Language = 1;
    Scripted_Prompts operator_script;
    // Messages are queued before the call that shows them. The second argument, 1, is passed as it
    // stands.
    operator_script.Expect_Message("Errors on opening file " + App_Dir + "QUENVAR.INI", 1);
    EXPECT_EQ(Load_Settings(), 1);

    // A file the settings table cannot read (a value before the first section) is reported alike,
    // after the notice naming the line.
    dir.Write_Lines("QUENVAR.INI", {"stray", "[Commesse Directory]", "/tmp"});
    operator_script.Expect_Message("Line not valid in the settings file: " + App_Dir +
                                       "QUENVAR.INI\r\nline 1: 'stray' - a line before the first section; the "
                                       "settings do not load with this line",
                                   1);
    operator_script.Expect_Message("Errors on opening file " + App_Dir + "QUENVAR.INI", 1);
    EXPECT_EQ(Load_Settings(), 1);
}

// The file reads cleanly but lacks the Commesse Directory section, so only the key-not-found
// message appears.
TEST(LoadSettings, a_missing_archive_folder_is_reported) {
    Temp_App_Dir dir;
    dir.Write_Lines("QUENVAR.INI", {"[Language]", "INGLESE"});
    Scripted_Prompts operator_script;
    operator_script.Expect_Message("Key not found on INI file: 'Commesse Directory'", 1);
    EXPECT_EQ(Load_Settings(), 1);
}

TEST(LoadSettings, a_line_that_cannot_be_taken_is_named_with_its_section_number_text_and_reason) {
    const QStringList eleven = [] {
        QStringList lines{"[Machines Configuration]", "COM1,9600"};
        for (int i = 1; i <= 11; ++i) lines << QStringLiteral("S%1,%1,%1,1,F%1").arg(i);
        return lines;
    }();
    // The settings file begins with the archive folder's two lines; the line counted is the file's.
    struct Case {
        QStringList extra;
        const char* section;
        int file_line;
        const char* text;
        const char* reason;
    } cases[] = {
        {{"[Machines Configuration]", "COM1,9600", "A,1,5,1"}, "Machines Configuration", 5, "A,1,5,1",
         "5 fields separated by commas are needed"},
        {{"[Washing Machines Configuration]", "Washer 1,1,127.0.0.40,1,W9,TUNNEL,0.1",
          "Washer 2,2,127.0.0.41,1,W9,TUNNEL"},
         "Washing Machines Configuration", 5, "Washer 2,2,127.0.0.41,1,W9,TUNNEL",
         "7 fields separated by commas are needed"},
        {{"[Machines Configuration]", "COM1,9600", "; a comment", "", "A,40000,5,1,F"}, "Machines Configuration", 7,
         "A,40000,5,1,F", "'40000' is a number outside -32768 to 32767"},
        {{"[Machines Configuration]", "COM1,9600", "A,1,40000,1,F"}, "Machines Configuration", 5, "A,1,40000,1,F",
         "'40000' is a number outside -32768 to 32767"},
        {{"[Machines Polling Time]", "40000"}, "Machines Polling Time", 4, "40000",
         "'40000' is a number outside -32768 to 32767"},
        {{"[Machine Cycles]", "70000,1,X,1"}, "Machine Cycles", 4, "70000,1,X,1",
         "'70000' is a number outside -32768 to 32767"},
        {{"[Machine Cycles]", "1,99999,X,1"}, "Machine Cycles", 4, "1,99999,X,1",
         "'99999' is a number outside -32768 to 32767"},
        {eleven, "Machines Configuration", 15, "S11,11,11,1,F11", "one machine too many: at most 10 are read"},
    };
    // Each case gets its own directory, but Language and the loaded globals are process-wide, so
    // Language is set again each time.
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        Write_Settings(dir, c.extra);
        Language = 1;
        Scripted_Prompts operator_script;
        // A refused line is reported as path, CRLF, "[section], line N: 'text' - reason" and a
        // closing clause, with Icon_Critical.
        operator_script.Expect_Message(
            QStringLiteral("Line not valid in the settings file: %1QUENVAR.INI\r\n[%2], line %3: '%4' - %5; the "
                           "settings do not load with this line")
                .arg(App_Dir, c.section)
                .arg(c.file_line)
                .arg(c.text, c.reason),
            Icon_Critical);
        // The joined extra lines are streamed so a failure names its case.
        EXPECT_EQ(Load_Settings(), 1) << c.extra.join(" | ").toStdString();
        EXPECT_TRUE(operator_script.Done()) << c.extra.join(" | ").toStdString();
    }
}

TEST(LoadSettings, lines_taken_otherwise_than_meant_are_named_in_one_notice_and_the_load_goes_on) {
    const QString washers = QStringLiteral("[Washing Machines Configuration]");
    const QString machines = QStringLiteral("[Machines Configuration]");
    // The notice's line for file line 4 (the first after the archive folder's and the section's lines).
    const auto washer_line = [](const char* text) {
        return QStringLiteral("[Washing Machines Configuration], line 4: '%1' - the temperature factor is not a "
                              "number greater than 0")
            .arg(QLatin1String(text));
    };
    // The baud is only checked when a PCD-kind machine line follows. The case with only Hakko and
    // unlinked lines keeps "fast" and is not named.
    const auto serial_line = [](const char* text) {
        return QStringLiteral("[Machines Configuration], line 4: '%1' - not a speed the serial port can be set to: "
                              "the PCD line opens at 110 baud")
            .arg(QLatin1String(text));
    };
    // The suffix for a repeated section; the repeat is named but not used.
    const QString twice = QStringLiteral(" - a second section of this name: the first one is used");
    // The settings file begins with the archive folder's two lines; the lines counted are the file's.
    struct Case {
        QStringList extra;
        // The factor column traces the last field. "0,1" and " 1,5 " load as 0.1 and 1.5, so a
        // comma there acts as a decimal point. "0", "x0.1" and "" give 0, and "-0,1" gives -0.1.
        // Each is named, yet its value is still stored.
        QStringList named;  // none: no notice
        std::optional<double> factor;
        // The baud text is kept exactly as written, leading space included (" 9600"). An empty
        // value comes from a port line with no comma.
        std::optional<QString> baud;
    } cases[] = {
        {{washers, "W,1,127.0.0.40,1,F,K,0,1"}, {}, 0.1, {}},
        {{washers, "W,1,127.0.0.40,1,F,K, 1,5 "}, {}, 1.5, {}},
        {{washers, "W,1,127.0.0.40,1,F,K,0.1"}, {}, 0.1, {}},
        {{washers, "W,1,127.0.0.40,1,F,K,0"}, {washer_line("W,1,127.0.0.40,1,F,K,0")}, 0, {}},
        {{washers, "W,1,127.0.0.40,1,F,K,x0.1"}, {washer_line("W,1,127.0.0.40,1,F,K,x0.1")}, 0, {}},
        {{washers, "W,1,127.0.0.40,1,F,K,-0,1"}, {washer_line("W,1,127.0.0.40,1,F,K,-0,1")}, -0.1, {}},
        {{washers, "W,1,127.0.0.40,1,F,K,"}, {washer_line("W,1,127.0.0.40,1,F,K,")}, 0, {}},
        {{machines, "COM1,fast", "P,1,5,1,F"}, {serial_line("COM1,fast")}, {}, "fast"},
        {{machines, "COM1, 9600", "P,1,5,1,F"}, {serial_line("COM1, 9600")}, {}, " 9600"},
        {{machines, "COM1,57600", "P,1,5,1,F"}, {serial_line("COM1,57600")}, {}, "57600"},
        {{machines, "COM1", "P,1,5,1,F"}, {serial_line("COM1")}, {}, ""},
        {{machines, "COM2,19200", "P,1,5,1,F"}, {}, {}, "19200"},
        {{machines, "COM1,fast", "H,3,127.0.0.3,1,F,STANDARD", "S,150,0,0,F"}, {}, {}, "fast"},  // no PCD line
        {{"[Debug]", "1", "[Graph Header]", "G", "[Debug]", "0"}, {"[Debug], line 7: '[Debug]'" + twice}, {}, {}},
        {{machines, "COM1,fast", "P,1,5,1,F", washers, "W,1,127.0.0.40,1,F,K,0", machines},
         {serial_line("COM1,fast"),
          washer_line("W,1,127.0.0.40,1,F,K,0").replace(QStringLiteral("line 4"), QStringLiteral("line 7")),
          "[Machines Configuration], line 8: '[Machines Configuration]'" + twice},
         0, "fast"},
    };
    // All cases here load with 0. The named lines only produce one Icon_Exclamation notice, joined
    // with CRLF in file order.
    for (const Case& c : cases) {
        const std::string name = c.extra.join(" | ").toStdString();
        Temp_App_Dir dir;
        Write_Settings(dir, c.extra);
        Language = 1;
        // Com_Baud is cleared so a value left by an earlier case cannot meet an empty expectation.
        Com_Baud.clear();
        Scripted_Prompts operator_script;
        if (!c.named.isEmpty())
            operator_script.Expect_Message("Line not valid in the settings file: " + App_Dir + "QUENVAR.INI\r\n" +
                                               c.named.join("\r\n"),
                                           Icon_Exclamation);
        EXPECT_EQ(Load_Settings(), 0) << name;
        // The notice is expected to be shown by this call. Done is checked after it, so the
        // messages must have been shown by the time it returns.
        Show_Named_Settings_Lines();
        EXPECT_TRUE(operator_script.Done()) << name;
        // The count of gathered lines must match, so cases with no notice must gather nothing.
        EXPECT_EQ(Named_Settings_Lines().Count(), c.named.size()) << name;
        if (c.factor) {
            ASSERT_EQ(Washer_Count, 1) << name;
            EXPECT_DOUBLE_EQ(Washers[1].Temperature_Factor, *c.factor) << name;
        }
        if (c.baud) {
            EXPECT_EQ(Com_Baud, *c.baud) << name;
            // At least one sterilizer must have loaded, which shows the machine lines after the
            // port line were still read.
            EXPECT_GE(Sterilizer_Count, 1) << name;
        }
    }
    // The first of two sections of a name is the one used.
    Temp_App_Dir dir;
    // The first [Debug] says 1 and the second says 0. Debug true shows the earlier section wins.
    Write_Settings(dir, {"[Debug]", "1", "[Debug]", "0"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_TRUE(Debug);
}

// A refused load still applies the file's [Language] section before its messages are shown, and
// Language keeps that value afterwards.
TEST(LoadSettings, lines_that_fail_the_load_are_named_before_its_message_in_the_files_language) {
    // Each "@" in an expected text is replaced by App_Dir + "QUENVAR.INI" before it is queued.
    const QString path_marker = QStringLiteral("@");
    struct Case {
        QStringList lines;  // the whole file
        uint8_t command_line;
        QStringList shown;  // "@" stands for the settings file's path
        uint8_t language;
    } cases[] = {
        {{"stray", "[Language]", "INGLESE", "[Commesse Directory]", "/tmp"}, 0,
         {"Line not valid in the settings file: @\r\nline 1: 'stray' - a line before the first section; the settings "
          "do not load with this line",
          "Errors on opening file @"}, 1},
        {{"stray", "[Language]", "ITALIANO", "[Commesse Directory]", "/tmp"}, 1,
         {"Riga non valida nel file delle impostazioni: @\r\nriga 1: 'stray' - una riga prima della prima sezione; "
          "con questa riga le impostazioni non si caricano",
          "Errore in apertura file @"}, 0},
        {{"stray", "[Commesse Directory]", "/tmp"}, 0,
         {"Riga non valida nel file delle impostazioni: @\r\nriga 1: 'stray' - una riga prima della prima sezione; "
          "con questa riga le impostazioni non si caricano",
          "Errore in apertura file @"}, 0},
        {{"[Commesse Directory]", "/tmp", "[", "[Language]", "inglese"}, 0,
         {"Line not valid in the settings file: @\r\n[Commesse Directory], line 3: '[' - an incomplete section line; "
          "the settings do not load with this line",
          "Errors on opening file @"}, 1},
        // What refuses the load leads, whatever stands before it.
        {{"[Language]", "INGLESE", "[Language]", "FRANCESE", "["}, 0,
         {"Line not valid in the settings file: @\r\n"
          "[Language], line 5: '[' - an incomplete section line; the settings do not load with this line\r\n"
          "[Language], line 3: '[Language]' - a second section of this name: the first one is used",
          "Errors on opening file @"}, 1},
        {{"[Language]", "INGLESE", "[Debug]", "1", "[Debug]", "0"}, 0,
         {"Line not valid in the settings file: @\r\n"
          "[Debug], line 5: '[Debug]' - a second section of this name: the first one is used",
          "Key not found on INI file: 'Commesse Directory'"}, 1},
        {{"[Language]", "INGLESE", "[Commesse Directory]", "/tmp", "[Washing Machines Configuration]",
          "W,1,127.0.0.40,1,F,K,0", "W,2,127.0.0.41,1,F,K"}, 0,
         {"Line not valid in the settings file: @\r\n"
          "[Washing Machines Configuration], line 7: 'W,2,127.0.0.41,1,F,K' - 7 fields separated by commas are "
          "needed; the settings do not load with this line\r\n"
          "[Washing Machines Configuration], line 6: 'W,1,127.0.0.40,1,F,K,0' - the temperature factor is not a "
          "number greater than 0"}, 1},
    };
    // Unlike the earlier test, this writes the whole file, so the archive folder is not created
    // and lines number from 1.
    for (const Case& c : cases) {
        const std::string name = c.lines.join(" | ").toStdString();
        Temp_App_Dir dir;
        dir.Write_Lines("QUENVAR.INI", c.lines);
        Language = c.command_line;
        Scripted_Prompts operator_script;
        for (const QString& text : c.shown)
            operator_script.Expect_Message(QString(text).replace(path_marker, App_Dir + "QUENVAR.INI"), Icon_Critical);
        EXPECT_EQ(Load_Settings(), 1) << name;
        EXPECT_TRUE(operator_script.Done()) << name;
        EXPECT_EQ(Language, c.language) << name;
    }
}

// Traced mapping: inglese gives 1, Francese 2, ungherese 3 and OLANDESE 4, matched regardless of
// case. "English" and an empty line give 0, and a missing section keeps the command-line value.
TEST(LoadSettings, language_section_overrides_the_command_line) {
    struct Case {
        std::optional<QString> line;
        uint8_t command_line;
        uint8_t result;
    } cases[] = {
        {"inglese", 0, 1}, {"English", 1, 0}, {std::nullopt, 1, 1}, {"OLANDESE", 0, 4},
        {"Francese", 0, 2}, {"ungherese", 0, 3}, {"", 3, 0},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        // An empty list writes only the archive folder, leaving the section absent.
        Write_Settings(dir, c.line ? QStringList{"[Language]", *c.line} : QStringList{});
        Language = c.command_line;
        ASSERT_EQ(Load_Settings(), 0);
        EXPECT_EQ(Language, c.result) << c.line.value_or("(missing)").toStdString();
    }
}

TEST(LoadSettings, share_folder_credentials_and_file_name_formats) {
    struct Folder {
        std::optional<QString> line;
        QString result;
    } folders[] = {{"Data", "\\Data"}, {"", "\\"}, {"\\Share", "\\Share"}, {"D:\\QD", "D:\\QD"},
                   {std::nullopt, "\\Data"}, {"/srv/qd", "/srv/qd"}};
    for (const Folder& f : folders) {
        Temp_App_Dir dir;
        Write_Settings(dir, f.line ? QStringList{"[QD Shared Folder]", *f.line} : QStringList{});
        ASSERT_EQ(Load_Settings(), 0);
        EXPECT_EQ(QD_Shared_Folder, f.result);
    }

    Temp_App_Dir dir;
    // A credentials section with one line sets that user and an empty password. Filename formats
    // are key = value pairs with spaces trimmed. An empty value gives "Report0", and the unlisted
    // tag and archive directory come out as "ReportData" and empty.
    Write_Settings(dir, {"[QD Shared Credentials]", "tech", "[QD Filenames Format]", "AI_Filename_Format = AI1",
                         "Report_Filename_Format="});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(QD_Share_User, QStringLiteral("tech"));
    EXPECT_EQ(QD_Share_Password, QString());
    EXPECT_EQ(AI_Filename_Format, QStringLiteral("AI1"));
    EXPECT_EQ(Report_Filename_Format, QStringLiteral("Report0"));
    EXPECT_EQ(ReportData_Tag_Name, QStringLiteral("ReportData"));
    EXPECT_EQ(QD_Archive_Directory, QString());
}

// With no installation file the user stays empty. The same directory is reused, so the second load
// also reads the INSTALLATION.INI written next.
TEST(LoadSettings, the_default_share_credential_comes_from_the_installation) {
    Temp_App_Dir dir;
    Write_Settings(dir, {});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(QD_Share_User, QString());

    // The one line in [Default Share Credential] becomes both the user and the password.
    dir.Write_Lines("INSTALLATION.INI", {"[Default Share Credential]", "plant-share"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(QD_Share_User, QStringLiteral("plant-share"));
    EXPECT_EQ(QD_Share_Password, QStringLiteral("plant-share"));
}

TEST(LoadSettings, sterilizer_kinds_follow_address_number_and_kind_word) {
    Temp_App_Dir dir;
    // Traced kinds: a non-address third field gives PCD (Pcd, 10). Number 150 gives Unlinked. An
    // address with "standard" or "STANDARD" gives Hakko, matched regardless of case. An address
    // with QD or no kind word gives QD, and so does "1.5". Number 100 with an address is still
    // Hakko.
    Write_Settings(dir, {"[Machines Configuration]", "COM2, 9600",
                         "Pcd,5,10,1,F1",
                         "Store,150,10,0,F2",
                         "Panel,6,127.168.1.20,1,F3,standard",
                         "Qd,7,127.168.1.21,1,F4,QD",
                         "Qd2,8,127.168.1.22,0,F5",
                         "Odd,9,1.5,1,F6",
                         "Big,100,127.168.1.23,1,F7,STANDARD"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Com_Port, QStringLiteral("COM2"));
    EXPECT_EQ(Com_Baud, QStringLiteral(" 9600"));
    ASSERT_EQ(Sterilizer_Count, 7);
    const int32_t kinds[] = {Kind_PCD, Kind_Unlinked, Kind_Hakko, Kind_QD, Kind_QD, Kind_QD, Kind_Hakko};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(Sterilizers[i].Kind, kinds[i - 1]) << Sterilizers[i].Name.toStdString();
    // Only the serial-linked machine keeps its third field as a station address; the address-based
    // one has 0.
    EXPECT_EQ(Sterilizers[1].Station_Address, 10);
    EXPECT_FALSE(Sterilizers[1].Enabled);  // set when the serial link opens
    EXPECT_TRUE(Sterilizers[2].Enabled);
    EXPECT_TRUE(Sterilizers[7].Enabled);
    EXPECT_EQ(Sterilizers[3].IP_Address, QStringLiteral("127.168.1.20"));
    EXPECT_EQ(Sterilizers[3].Station_Address, 0);
    // The fourth field 1 turns the handshake on, and 0 leaves it off.
    EXPECT_TRUE(Sterilizers[1].Handshake_Enabled);
    EXPECT_FALSE(Sterilizers[2].Handshake_Enabled);
    EXPECT_EQ(Sterilizers[4].Factory_Number, QStringLiteral("F4"));
    EXPECT_TRUE(Has_Sterilizers && Has_PCD_Sterilizers && Has_Hakko_Sterilizers && Has_QD_Sterilizers &&
                Has_Unlinked_Sterilizers);
    EXPECT_FALSE(Has_Washers);
    for (int i = 1; i <= 7; ++i)
        for (const Cycle_Definition& cycle : Sterilizers[i].Cycles) {
            EXPECT_EQ(cycle.Name, QStringLiteral("???"));
            EXPECT_EQ(cycle.Sterilizing_Temperature, 0);
        }
}

TEST(LoadSettings, sterilizer_lines_as_the_technician_writes_them) {
    struct Case {
        QStringList lines;
        int count;
        int32_t kind_of_last;
    } cases[] = {
        {{"Autoclave 1, 3 ,127.168.0.30, 1 ,A123"}, 1, Kind_QD},
        {{"P,1,127.168.0.29,1,X,standard", "Autoclave 1, 3 ,127.168.0.30, 1 ,A123"}, 2, Kind_Hakko},
        {{"Autoclave 2,4,12,2,B7"}, 1, Kind_PCD},
        {{"Store,150,0,0,S1"}, 1, Kind_Unlinked},
        {{"A,1,1,1,F", "B,2,2,1,F", "   ", "C,3,3,1,F"}, 2, Kind_PCD},
        {{"A,1,127.168.0.2,1,F,x,y"}, 1, Kind_QD},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        Write_Settings(dir, QStringList{"[Machines Configuration]", "COM1,9600"} + c.lines);
        ASSERT_EQ(Load_Settings(), 0) << c.lines.join(" | ").toStdString();
        ASSERT_EQ(Sterilizer_Count, c.count) << c.lines.join(" | ").toStdString();
        EXPECT_EQ(Sterilizers[c.count].Kind, c.kind_of_last) << c.lines.join(" | ").toStdString();
    }
    Temp_App_Dir dir;
    // The same directory is reused; each Write_Settings rewrites QUENVAR.INI.
    Write_Settings(dir, {"[Machines Configuration]", "COM1", "Autoclave 1, 3 ,127.168.0.30, 1 ,A123"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Sterilizers[1].Name, QStringLiteral("Autoclave 1"));
    EXPECT_EQ(Sterilizers[1].Number, 3);
    EXPECT_TRUE(Sterilizers[1].Handshake_Enabled);
    EXPECT_EQ(Com_Port, QString());  // no comma: the port keeps its value
    // A handshake field of 2 leaves the handshake off, and the third field 12 becomes the station
    // address.
    Write_Settings(dir, {"[Machines Configuration]", "COM1", "Autoclave 2,4,12,2,B7"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_FALSE(Sterilizers[1].Handshake_Enabled);
    EXPECT_EQ(Sterilizers[1].Station_Address, 12);
}

TEST(LoadSettings, washer_lines) {
    Temp_App_Dir dir;
    // Fields are trimmed as for sterilizers. An empty kind field is accepted and a trailing empty
    // line adds no washer.
    Write_Settings(dir, {"[Washing Machines Configuration]", " Washer 1 ,1, 127.168.0.40 ,1, W9 ,TUNNEL,0.1",
                         "Washer 2,2,127.168.0.41,0,W10,,1.5", ""});
    ASSERT_EQ(Load_Settings(), 0);
    ASSERT_EQ(Washer_Count, 2);
    EXPECT_TRUE(Has_Washers);
    EXPECT_EQ(Washers[1].Name, QStringLiteral("Washer 1"));
    EXPECT_EQ(Washers[1].IP_Address, QStringLiteral("127.168.0.40"));
    EXPECT_EQ(Washers[1].Factory_Number, QStringLiteral("W9"));
    EXPECT_DOUBLE_EQ(Washers[1].Temperature_Factor, 0.1);
    EXPECT_TRUE(Washers[1].Handshake_Enabled);
    EXPECT_FALSE(Washers[2].Handshake_Enabled);
    // A loaded washer starts disabled with its programs neither loaded nor abandoned.
    EXPECT_FALSE(Washers[1].Enabled);
    EXPECT_FALSE(Washers[1].Programs_Loaded || Washers[1].Programs_Abandoned);
    for (const Washer_Program& program : Washers[2].Programs) EXPECT_EQ(program.Name, QStringLiteral("???"));
}

TEST(LoadSettings, machine_cycles_name_the_programs_of_the_first_matching_sterilizer) {
    Temp_App_Dir dir;
    // Both A and B have number 3. Only A, the first match, gets program 5.
    QStringList lines{"[Machines Configuration]", "COM1,9600", "A,3,1,1,F", "B,3,2,1,F", "C,4,3,1,F",
                      "[Machine Cycles]", "3,5,Prion 134,134", "3,31,X,1", "3,-1,X,1", "4,2,Bowie Dick , 134.5",
                      "4,3,Drop", "4,3", "nothing", "99,1,Nobody,1", "4,4,Flash,121", "4,4,Flash 2,122"};
    // Enough further lines for all machines' programs: nothing is cut.
    for (int i = 0; i < 31; ++i) lines << QStringLiteral("4,%1,Tail %1,121").arg(i < 10 ? i + 10 : (i % 10) + 20);
    lines << QStringLiteral("4,30,Last,136");
    Write_Settings(dir, lines);
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Sterilizers[1].Cycles[5].Name, QStringLiteral("Prion 134"));
    EXPECT_EQ(Sterilizers[1].Cycles[5].Sterilizing_Temperature, 134.0f);
    EXPECT_EQ(Sterilizers[2].Cycles[5].Name, QStringLiteral("???"));
    EXPECT_EQ(Sterilizers[3].Cycles[2].Name, QStringLiteral("Bowie Dick"));
    EXPECT_EQ(Sterilizers[3].Cycles[2].Sterilizing_Temperature, 134.5f);
    EXPECT_EQ(Sterilizers[3].Cycles[3].Name, QStringLiteral("???"));
    EXPECT_EQ(Sterilizers[3].Cycles[4].Name, QStringLiteral("Flash 2"));
    EXPECT_EQ(Sterilizers[3].Cycles[30].Name, QStringLiteral("Last"));
    EXPECT_EQ(Sterilizers[3].Cycles[30].Sterilizing_Temperature, 136.0f);

    // "3,5,X" resets the entry a line before named.
    Write_Settings(dir, {"[Machines Configuration]", "COM1,9600", "A,3,1,1,F", "[Machine Cycles]",
                         "3,5,Prion 134,134", "3,5,X", "", "3,6,After the gap,1"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Sterilizers[1].Cycles[5].Name, QStringLiteral("???"));
    EXPECT_EQ(Sterilizers[1].Cycles[5].Sterilizing_Temperature, 0.0f);
}

TEST(LoadSettings, polling_time_print_switches_and_debug) {
    struct Case {
        std::optional<QString> line;
        int16_t result;
    } polling[] = {{"2.5", 2}, {"3.5", 4}, {"", 10}, {"abc", 0}, {std::nullopt, 10}, {" 7", 7}};
    for (const Case& c : polling) {
        Temp_App_Dir dir;
        Write_Settings(dir, c.line ? QStringList{"[Machines Polling Time]", *c.line} : QStringList{});
        ASSERT_EQ(Load_Settings(), 0);
        EXPECT_EQ(Polling_Time, c.result) << c.line.value_or("(missing)").toStdString();
    }

    Temp_App_Dir dir;
    // Steril graph takes 2 but wash graph maps 2 to 0. Events and Debug become true only for "1",
    // so "yes" gives false.
    Write_Settings(dir, {"[Auto Print Steril Graph]", "2", "[Auto Print Wash Graph]", "2", "[Auto Print Steril Events]",
                         "1", "[Auto Print Wash Events]", "yes", "[Graph Header]", "Hospital X", "[Debug]", "1"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Auto_Print_Steril_Graph, 2);
    EXPECT_EQ(Auto_Print_Wash_Graph, 0);
    EXPECT_TRUE(Auto_Print_Steril_Events);
    EXPECT_FALSE(Auto_Print_Wash_Events);
    EXPECT_EQ(Graph_Header, QStringLiteral("Hospital X"));
    EXPECT_TRUE(Debug);
    EXPECT_EQ(Commesse_Directory, dir.Path("archive"));

    // " 2" with a leading space gives 0 for the steril graph, unlike the polling time's " 7". The
    // wash graph takes 1.
    Write_Settings(dir, {"[Auto Print Steril Graph]", " 2", "[Auto Print Wash Graph]", "1", "[Debug]", "yes"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Auto_Print_Steril_Graph, 0);
    EXPECT_EQ(Auto_Print_Wash_Graph, 1);
    EXPECT_FALSE(Debug);
}

TEST(LoadSettings, no_machine_sections_leave_empty_tables) {
    Temp_App_Dir dir;
    Write_Settings(dir, {});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Sterilizer_Count, 0);
    EXPECT_EQ(Washer_Count, 0);
    EXPECT_FALSE(Has_Sterilizers || Has_PCD_Sterilizers || Has_Hakko_Sterilizers || Has_QD_Sterilizers ||
                 Has_Unlinked_Sterilizers || Has_Washers);
}

TEST(LoadPreferences, reads_the_printers_and_skips_the_label_layouts) {
    Temp_App_Dir dir;
    Language = 1;
    {
        Scripted_Prompts operator_script;
        // A missing PREFERENCES.INI is reported with its path and returns 1; an empty one loads
        // with 0.
        operator_script.Expect_Message("Errors on opening file " + App_Dir + "PREFERENCES.INI", 1);
        EXPECT_EQ(Load_Preferences(), 1);
    }
    dir.Write("PREFERENCES.INI", "");
    EXPECT_EQ(Load_Preferences(), 0);
    EXPECT_EQ(Text_Printer, QString());

    Init_Fixed_Texts();
    // The "050 Layout" section sits between the two printer sections without disturbing them.
    dir.Write_Lines("PREFERENCES.INI", {"[Text Printer]", "Office", "[Small BarCode Printer]", "Zebra S",
                                        "[050 Layout]", "x", "[Large BarCode Printer]", "Zebra L"});
    EXPECT_EQ(Load_Preferences(), 0);
    EXPECT_EQ(Text_Printer, QStringLiteral("Office"));
    EXPECT_EQ(Small_BarCode_Printer, QStringLiteral("Zebra S"));
    EXPECT_EQ(Large_BarCode_Printer, QStringLiteral("Zebra L"));
    // Get_Ini_Section is called on the layout section after the preferences load and is expected
    // to return 1.
    Ini_Section layout;
    layout.Name = "050 Layout";
    EXPECT_EQ(Get_Ini_Section(layout), 1);

    // A missing section keeps the name already known.
    dir.Write_Lines("PREFERENCES.INI", {"[Text Printer]", "Ward"});
    EXPECT_EQ(Load_Preferences(), 0);
    EXPECT_EQ(Text_Printer, QStringLiteral("Ward"));
    EXPECT_EQ(Small_BarCode_Printer, QStringLiteral("Zebra S"));
}

TEST(SaveIniFile, a_failed_rewrite_leaves_the_preferences_file_intact) {
    Temp_App_Dir dir;
    // The expected bytes use CRLF line ends and a trailing blank line, and are compared byte for
    // byte at the end.
    const QByteArray before("[Text Printer]\r\nOffice\r\n\r\n");
    dir.Write("PREFERENCES.INI", before);
    ASSERT_EQ(Load_Ini_File(dir.Path("PREFERENCES.INI")), 0);
    Ini_Section printer;
    printer.Name = "Text Printer";
    printer.Lines = {QString(200, u'x')};
    // Two hundred characters are enough to pass the 16-byte limit set below.
    ASSERT_EQ(Put_Ini_Section(printer), 0);
    QString error;
    {
        // The limit holds only inside this scope, so the save fails while the later read is
        // unaffected.
        File_Size_Limit limit(16);
        EXPECT_EQ(Save_Ini_File(dir.Path("PREFERENCES.INI"), error), 1);
    }
    EXPECT_FALSE(error.isEmpty());
    // After the failed save the file still holds its earlier bytes and the error text is filled
    // in.
    EXPECT_EQ(dir.Read("PREFERENCES.INI"), before);
}

}  // namespace settings_test
