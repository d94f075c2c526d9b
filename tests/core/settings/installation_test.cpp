// INSTALLATION.INI is named in the start-up notice as QUENVAR.INI is: a file that exists and cannot
// be read, and each line that gives the program no value as written. A missing file keeps the
// defaults without a word, and the trace log says which it was where the file could serve.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "support/temp_app_dir.h"

namespace installation_test {

namespace {

// Tail of each notice line that sets the whole file aside: a file that cannot be read, a NUL byte,
// a file past 16 MB or a line before the first section. Lines the reader only skips, such as an
// unclosed section or a key it does not read, lack it, and the rest of the file is still used.
constexpr char kNot_Used[] =
    "INSTALLATION.INI is not used: the serial ports keep their /dev/ttyS devices and there is no default share "
    "credential";

// The settings file of an installation whose archive folder is there, with `extra` lines.
void Write_Settings(const Temp_App_Dir& dir, const QStringList& extra = {}) {
    // The archive folder is made before it is named, so QUENVAR.INI itself names no line and every
    // line of the notice belongs to INSTALLATION.INI.
    QDir().mkpath(dir.Path("archive"));
    dir.Write_Lines("QUENVAR.INI", QStringList{"[Language]", "INGLESE", "[Commesse Directory]", dir.Path("archive")} +
                                       extra);
}

// The notice of the last load, a line each.
QStringList Notice_Lines() {
    // The notice is built from the lines the last load named, joined with "\n" so that splitting
    // on it gives back one entry per line.
    const QString notice = Named_Lines_Notice(App_Dir + "QUENVAR.INI", Named_Settings_Lines(), "\n");
    // QString::split of an empty string gives one empty entry, so an empty notice becomes an empty
    // list to compare with the cases that name nothing.
    return notice.isEmpty() ? QStringList{} : notice.split(u'\n');
}

}  // namespace

TEST(Installation, a_file_that_cannot_be_read_or_has_unusable_lines_is_named_and_the_defaults_stand) {
    enum class Make { Lines, Fifo, Folder, No_Permission, Missing };
    // Worked through: '[Serial Ports' loses its last character as if it were the ']' and is read
    // as [Serial Port], so its COM1 line is not read and COM1 keeps /dev/ttyS0; 'COM10=/dev/pts/4'
    // is taken as COM1's line and does set it. Only the "as meant" case, with a ';' comment line
    // and spaces around '=', names nothing and sets both values.
    struct Case {
        const char* name;
        Make make;
        QStringList lines;
        QStringList named;  // after the heading naming INSTALLATION.INI; none: no notice at all
        QString com1;       // the device COM1 opens
        QString credential;
    } cases[] = {
        {"unclosed section", Make::Lines, {"[Serial Ports", "COM1=/dev/pts/4"},
         {"[Serial Port], line 1: '[Serial Ports' - a section line without its closing ']': read as [Serial Port]; a "
          "section the program does not read; the nearest section it reads: [Serial Ports]"},
         "/dev/ttyS0", ""},
        {"lower-case key", Make::Lines, {"[Serial Ports]", "com1=/dev/pts/4"},
         {"[Serial Ports], line 2: 'com1=/dev/pts/4' - a key the program does not read (keys are read exactly as "
          "written, case included); the nearest key it reads: COM1; COM1 takes its default /dev/ttyS0"},
         "/dev/ttyS0", ""},
        {"key without '='", Make::Lines, {"[Serial Ports]", "COM1 /dev/pts/4"},
         {"[Serial Ports], line 2: 'COM1 /dev/pts/4' - a line without '='; COM1 takes its default /dev/ttyS0; as the "
          "program reads it: 'COM1=/dev/pts/4'"},
         "/dev/ttyS0", ""},
        {"a longer key read as COM1", Make::Lines, {"[Serial Ports]", "COM10=/dev/pts/4"},
         {"[Serial Ports], line 2: 'COM10=/dev/pts/4' - read as the line of COM1"}, "/dev/pts/4", ""},
        {"second line for a port", Make::Lines, {"[Serial Ports]", "COM1=/dev/pts/4", "COM1=/dev/pts/5"},
         {"[Serial Ports], line 3: 'COM1=/dev/pts/5' - a second line for COM1: the first one is used"}, "/dev/pts/4",
         ""},
        {"unclosed credential section", Make::Lines, {"[Default Share Credential", "plant"},
         {"[Default Share Credentia], line 1: '[Default Share Credential' - a section line without its closing ']': "
          "read as [Default Share Credentia]; a section the program does not read; the nearest section it reads: "
          "[Default Share Credential]"},
         "/dev/ttyS0", ""},
        {"line before the first section", Make::Lines, {"COM1=/dev/pts/4", "[Serial Ports]", "COM1=/dev/pts/4"},
         {QStringLiteral("line 1: 'COM1=/dev/pts/4' - a line before the first section; ") + kNot_Used}, "/dev/ttyS0",
         ""},
        {"FIFO", Make::Fifo, {},
         {QStringLiteral("the file cannot be read: Not a regular file; ") + kNot_Used}, "/dev/ttyS0", ""},
        {"folder", Make::Folder, {},
         {QStringLiteral("the file cannot be read: Is a directory; ") + kNot_Used}, "/dev/ttyS0", ""},
        {"no permission", Make::No_Permission, {"[Serial Ports]", "COM1=/dev/pts/4"},
         {QStringLiteral("the file cannot be read: Permission denied; ") + kNot_Used}, "/dev/ttyS0", ""},
        {"missing", Make::Missing, {}, {}, "/dev/ttyS0", ""},
        {"as meant", Make::Lines,
         {"; the plant's adapter", "[Serial Ports]", "COM1 = /dev/pts/4", "COM2=/dev/pts/5", "[Default Share Credential]",
          "plant"},
         {}, "/dev/pts/4", "plant"},
    };
    // Each case gets its own folder, so no file, FIFO or folder of the previous case is left at
    // the path.
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        Write_Settings(dir);
        // An absolute path, encoded with QFile::encodeName, is what the POSIX calls below take.
        const QString path = QFileInfo(dir.Path("INSTALLATION.INI")).absoluteFilePath();
        switch (c.make) {
            case Make::Lines: dir.Write_Lines("INSTALLATION.INI", c.lines); break;
            // A named pipe exists but is not a regular file, and is named as such; reading a FIFO
            // that has no writer would block.
            case Make::Fifo: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
            case Make::Folder: QDir().mkpath(path); break;
            case Make::No_Permission:
                dir.Write_Lines("INSTALLATION.INI", c.lines);
                // Mode 0 takes away every permission, so opening the file for reading fails with
                // 'Permission denied' for any user but the superuser.
                chmod(QFile::encodeName(path).constData(), 0);
                // The superuser reads it all the same: nothing to name then.
                if (access(QFile::encodeName(path).constData(), R_OK) == 0) continue;
                break;
            case Make::Missing: break;
        }
        // The language is set again before each load so that the texts come out in the English the
        // cases are written in.
        Language = 1;
        // A faulty INSTALLATION.INI never refuses the settings: the load returns 0 in every case.
        ASSERT_EQ(Load_Settings(), 0) << c.name;
        QStringList expected;
        // The heading naming INSTALLATION.INI comes only when a line follows it; "missing" and "as
        // meant" expect no notice at all.
        if (!c.named.isEmpty()) expected << "Line not valid in the settings file: " + App_Dir + "INSTALLATION.INI";
        expected += c.named;
        EXPECT_EQ(Notice_Lines(), expected) << c.name;
        // Index 0 is COM1; it reads /dev/pts/4 only where the file's COM1 line was taken.
        EXPECT_EQ(Serial_Device_Of(0), c.com1) << c.name;
        EXPECT_EQ(QD_Share_User, c.credential) << c.name;
    }
}

TEST(Installation, a_nul_byte_or_a_file_past_16_mb_is_named_and_no_value_of_the_file_is_used) {
    // A comment line of 16 MiB of 'x' takes the file past the 16 MB limit; being a comment, it
    // would give no value if read, so only the size is named.
    const QByteArray big_tail = "; " + QByteArray(16 * 1024 * 1024, 'x') + "\r\n";
    // The byte arrays with a NUL are made with an explicit length, since one made from a C string
    // would end at the NUL.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList named;  // after the heading naming INSTALLATION.INI
    } cases[] = {
        // The device's name would end at the NUL: the port would open another device than written.
        {"NUL in a device", QByteArray("[Serial Ports]\r\nCOM1=/dev/pts/4\0USB0\r\n", 38),
         {QStringLiteral("[Serial Ports], line 2: 'COM1=/dev/pts/4\\0USB0' - a NUL byte in the line, which would cut "
                         "its value; ") +
          kNot_Used}},
        {"NUL in a section line", QByteArray("[Serial\0Ports]\r\nCOM1=/dev/pts/4\r\n", 33),
         {QStringLiteral("line 1: '[Serial\\0Ports]' - a NUL byte in the line, which would cut its value; ") + kNot_Used,
          "[Serial\\0Ports], line 1: '[Serial\\0Ports]' - a section the program does not read; the nearest section it "
          "reads: [Serial Ports]"}},
        {"past 16 MB", "[Serial Ports]\r\nCOM1=/dev/pts/4\r\n" + big_tail,
         {QStringLiteral("the file cannot be read: larger than 16 MB: it is not read; ") + kNot_Used}},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        Write_Settings(dir);
        dir.Write("INSTALLATION.INI", c.bytes);
        Language = 1;
        ASSERT_EQ(Load_Settings(), 0) << c.name;
        // One NUL byte or the size sets the whole file aside with kNot_Used, although its COM1
        // line is well formed; a NUL in a section line also names that section, shown with '\0',
        // as one the program does not read.
        EXPECT_EQ(Notice_Lines(), QStringList{"Line not valid in the settings file: " + App_Dir + "INSTALLATION.INI"} + c.named)
            << c.name << "\n" << Notice_Lines().join(u'\n').toStdString();
        EXPECT_EQ(Serial_Device_Of(0), QStringLiteral("/dev/ttyS0")) << c.name;
    }
}

TEST(Installation, why_the_file_cannot_be_read_is_said_in_the_language_of_the_settings) {
    for (const auto& [word, not_regular] : {std::pair{"INGLESE", "Not a regular file"},
                                             std::pair{"FRANCESE", "Ce n'est pas un fichier ordinaire"}}) {
        Temp_App_Dir dir;
        QDir().mkpath(dir.Path("archive"));
        dir.Write_Lines("QUENVAR.INI", {"[Language]", word, "[Commesse Directory]", dir.Path("archive")});
        // A FIFO makes the file unreadable, with a reason whose words depend on the language.
        ASSERT_EQ(mkfifo(QFile::encodeName(dir.Path("INSTALLATION.INI")).constData(), 0600), 0);
        // As at start-up: the language is the settings' own only once they are read.
        Language = 0;
        ASSERT_EQ(Load_Settings(), 0) << word;
        const QStringList lines = Notice_Lines();
        ASSERT_EQ(lines.size(), 2) << word;
        // The reason is the one the pair gives, set into the text Get_Text gives for 655.5, and
        // followed by '; '.
        EXPECT_TRUE(lines[1].startsWith(Get_Text(655.5).arg(QString::fromUtf8(not_regular)) + "; ")) << lines[1].toStdString();
        // Neither expected reason contains 'regolare'; finding it would mean the reason came out
        // in other words than those of the settings' language.
        EXPECT_FALSE(lines[1].contains(QStringLiteral("regolare"))) << lines[1].toStdString();
    }
}

TEST(Installation, the_file_is_read_once_a_start_and_not_again_at_each_use) {
    Temp_App_Dir dir;
    Write_Settings(dir);
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM1=/dev/pts/4", "[Default Share Credential]", "plant"});
    // The first load reads the file and keeps its values in memory.
    ASSERT_EQ(Load_Settings(), 0);
    // Changed, or gone, while the program runs: every port opened again keeps what the start read.
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM1=/dev/pts/9"});
    EXPECT_EQ(Serial_Device_Of(0), QStringLiteral("/dev/pts/4"));
    QFile::remove(dir.Path("INSTALLATION.INI"));
    EXPECT_EQ(Serial_Device_Of(0), QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(Default_Share_Credential(), QStringLiteral("plant"));
    // The next start reads it again.
    dir.Write_Lines("INSTALLATION.INI", {"[Serial Ports]", "COM1=/dev/pts/9"});
    ASSERT_EQ(Load_Settings(), 0);
    EXPECT_EQ(Serial_Device_Of(0), QStringLiteral("/dev/pts/9"));
}

TEST(Installation, with_debug_on_the_trace_log_says_whether_the_file_was_missing_unreadable_or_read) {
    struct Case {
        const char* name;
        std::optional<QStringList> lines;  // none: missing; {"@folder"}: a folder
        const char* logged;
    } cases[] = {
        {"missing", std::nullopt,
         "INSTALLATION.INI is missing: the serial ports keep their /dev/ttyS devices and there is no default share "
         "credential"},
        {"folder", QStringList{"@folder"},
         "INSTALLATION.INI cannot be read (Is a directory): the serial ports keep their /dev/ttyS devices"},
        {"faulty", QStringList{"stray", "[Serial Ports]"}, "INSTALLATION.INI has a line that fails it"},
        {"read", QStringList{"[Serial Ports]", "COM1=/dev/pts/4"}, "INSTALLATION.INI is read"},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        // [Debug] 1 turns the trace on, and the COM1 line with a P machine gives a machine the
        // file could serve.
        Write_Settings(dir, {"[Debug]", "1", "[Machines Configuration]", "COM1,9600", "P,1,5,1,F"});
        // "@folder" is a marker, not a line: it makes a folder at the file's path.
        if (c.lines && c.lines->first() == "@folder")
            QDir().mkpath(dir.Path("INSTALLATION.INI"));
        else if (c.lines)
            dir.Write_Lines("INSTALLATION.INI", *c.lines);
        ASSERT_EQ(Load_Settings(), 0) << c.name;
        // The load alone writes nothing: a tool reads the settings without the program's start.
        EXPECT_FALSE(QFileInfo::exists(dir.Path("QUENVAR.LOG"))) << c.name;
        // The trace is written by this separate call, not by the load; each log line carries the
        // file's full path under App_Dir.
        Log_Installation_State();
        const QString log = QString::fromUtf8(dir.Read("QUENVAR.LOG"));
        EXPECT_TRUE(log.contains(App_Dir + QLatin1String(c.logged))) << c.name << log.toStdString();
    }
    // Without the debug switch nothing is written, nor without a machine the file could serve.
    for (const QStringList& extra : {QStringList{"[Machines Configuration]", "COM1,9600", "P,1,5,1,F"},
                                     QStringList{"[Debug]", "1"}}) {
        Temp_App_Dir dir;
        // Each settings file lacks either the debug switch or the machine, so QUENVAR.LOG is never
        // made.
        Write_Settings(dir, extra);
        ASSERT_EQ(Load_Settings(), 0);
        Log_Installation_State();
        EXPECT_FALSE(QFileInfo::exists(dir.Path("QUENVAR.LOG"))) << extra.join(" | ").toStdString();
    }
    // A network-attached sterilizer without a credential of its own takes the installation's.
    Temp_App_Dir dir;
    // A Q machine with an address and QD: the file could serve it the default credential, so the
    // trace is written.
    Write_Settings(dir, {"[Debug]", "1", "[Machines Configuration]", "COM1,9600", "Q,1,127.0.0.5,1,F,QD"});
    ASSERT_EQ(Load_Settings(), 0);
    Log_Installation_State();
    EXPECT_TRUE(QString::fromUtf8(dir.Read("QUENVAR.LOG")).contains(App_Dir + "INSTALLATION.INI is missing"));
}

}  // namespace installation_test
