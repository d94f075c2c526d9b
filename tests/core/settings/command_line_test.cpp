/*
 * Checks the command-line helpers with case tables: picking the language word, finding cycle files
 * by extension, making relative cycle paths absolute before they are handed to the running
 * instance, and spotting unknown options.
 */
#include <gtest/gtest.h>

#include "core/settings/command_line.h"

namespace command_line_test {

// Case does not matter, and neither does position: "Olandese Inglese" and "Inglese Olandese" both
// give 4. A word inside a quoted path counts too. "English" is not one of the words.
TEST(CommandLine, the_last_language_word_of_the_list_wins_wherever_it_stands) {
    struct Case {
        const char* line;
        std::optional<uint8_t> language;
    } cases[] = {
        {"", std::nullopt},          {"Inglese", 1},           {"inglese", 1},
        {"Olandese Inglese", 4},     {"Inglese Olandese", 4},  {"\"/data/Greco/a.VRK\"", 4},
        {"Greco Inglese", 4},        {"UNGHERESE", 3},         {"Francese Italiano", 2},
        {"English", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Language_From_Command_Line(QString::fromUtf8(c.line)), c.language) << c.line;
}

// The extension matches in any case and the surrounding quotes are dropped. A name that only
// contains ".VRK", as in ".VRK.bak", is not a cycle file.
TEST(CommandLine, cycle_files_are_the_arguments_ending_in_their_extension) {
    struct Case {
        QStringList arguments;
        QString sterilizer;
        QString washer;
    } cases[] = {
        {{}, "", ""},
        {{"\"/arch/AB12.VRK\""}, "/arch/AB12.VRK", ""},
        {{"/arch/AB12.VRK"}, "/arch/AB12.VRK", ""},
        {{"Inglese", "/arch/w 1.lav"}, "", "/arch/w 1.lav"},
        {{"\"/arch/a.vrk\"", "\"/arch/b.LAV\""}, "/arch/a.vrk", "/arch/b.LAV"},
        {{"Inglese"}, "", ""},
        {{"/arch/AB12.VRK.bak"}, "", ""},
    };
    for (const Case& c : cases) {
        const Cycle_Files files = Cycle_Files_From_Arguments(c.arguments);
        EXPECT_EQ(files.Sterilizer, c.sterilizer) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(files.Washer, c.washer) << c.arguments.join(' ').toStdString();
    }
}

// Relative cycle files are resolved against the given folder, with "./" and "../" folded away.
// Quoted absolute paths and words that are not cycle files pass unchanged, quotes included.
TEST(CommandLine, a_cycle_file_handed_over_by_a_relative_path_is_named_from_the_later_instance_folder) {
    struct Case {
        QStringList arguments;
        QStringList handed;
    } cases[] = {
        {{"AB12.VRK"}, {"/home/op/arch/AB12.VRK"}},
        {{"\"../w 1.lav\"", "Inglese"}, {"/home/op/w 1.lav", "Inglese"}},
        {{"./sub/AB12.VRK", "MM1.LAV"}, {"/home/op/arch/sub/AB12.VRK", "/home/op/arch/MM1.LAV"}},
        {{"\"/arch/AB12.VRK\""}, {"\"/arch/AB12.VRK\""}},
        {{"Inglese", "notes.txt"}, {"Inglese", "notes.txt"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const QStringList handed = Hand_Over_Arguments(c.arguments, "/home/op/arch");
        EXPECT_EQ(handed, c.handed) << c.arguments.join(' ').toStdString();
        // What the running instance opens from them.
        const Cycle_Files files = Cycle_Files_From_Arguments(handed);
        for (const QString& path : {files.Sterilizer, files.Washer})
            EXPECT_TRUE(path.isEmpty() || path.startsWith(u'/')) << path.toStdString();
    }
}

// "-h" and "--help" are accepted, but "--HELP" is not, because the match is exact. A lone "-" is
// unknown. The first unknown word is returned.
TEST(CommandLine, only_a_word_starting_with_a_dash_other_than_help_is_an_unknown_option) {
    struct Case {
        QStringList arguments;
        std::optional<QString> unknown;
    } cases[] = {
        {{}, std::nullopt},
        {{"Inglese", "\"/data/C 1.VRK\"", "W.LAV"}, std::nullopt},
        {{"--help"}, std::nullopt},
        {{"-h", "Inglese"}, std::nullopt},
        {{"--bogus"}, QStringLiteral("--bogus")},
        {{"Inglese", "-x", "--y"}, QStringLiteral("-x")},
        {{"-"}, QStringLiteral("-")},
        {{"--HELP"}, QStringLiteral("--HELP")},
    };
    for (const Case& c : cases) EXPECT_EQ(Unknown_Program_Option(c.arguments), c.unknown) << c.arguments.join(u' ').toStdString();
}

}  // namespace command_line_test
